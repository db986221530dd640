/*
 * Checks that an NSUserActivity reports the type string and the optional web-page URL it was
 * created with.
 */
#include "foundation/NSUserActivity.h"

#include <gtest/gtest.h>

namespace {

TEST(NSUserActivity, CarriesItsTypeAndWebPage)
{
    RefPtr<NSURL> page = NSURL::URLWithString("https://quillmarsh.example/timezone?lat=1&lon=2");
    ASSERT_TRUE(page);
    // The browsing-web type constant must read back as the text of its own name.
    Ref<NSUserActivity> activity = NSUserActivity::create(NSUserActivityTypeBrowsingWeb, page.get());
    EXPECT_EQ(activity->activityType().utf8(), "NSUserActivityTypeBrowsingWeb");
    EXPECT_EQ(activity->webpageURL(), page.get());
    // A count of 2 means the test's RefPtr plus one taken by the activity.
    EXPECT_EQ(page->retainCount(), 2) << "the activity keeps its own reference to the page";
}

TEST(NSUserActivity, MayHaveNoWebPage)
{
    Ref<NSUserActivity> activity = NSUserActivity::create("com.quillmarsh.handoff");
    EXPECT_EQ(activity->activityType().utf8(), "com.quillmarsh.handoff");
    // Created without a URL, the activity answers a null webpageURL rather than an empty URL.
    EXPECT_EQ(activity->webpageURL(), nullptr);
}

} // namespace
