/*
 * Checks that NSURL splits a custom-scheme URL into scheme, host and query, and rejects plain
 * text.
 */
#include "foundation/NSURL.h"

#include <gtest/gtest.h>

TEST(NSURL, SmokeParses)
{
    auto url = NSURL::URLWithString("quillmarsh://timezone?lat=1&lon=2");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "quillmarsh");
    EXPECT_EQ(url->host(), "timezone");
    EXPECT_EQ(url->query(), "lat=1&lon=2");
    EXPECT_FALSE(NSURL::URLWithString("not a url"));
}
