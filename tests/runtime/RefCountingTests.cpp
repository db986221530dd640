#include "foundation/NSString.h"
#include "runtime/Block.h"
#include "runtime/Ref.h"
#include "runtime/RefPtr.h"

#include <gtest/gtest.h>

TEST(RefCounting, SmokeCountsAndDestroys)
{
    bool destroyed = false;
    {
        Ref<NSString> string = NSString::create("a");
        string->addDestructionObserverForTesting([&] { destroyed = true; });
        EXPECT_EQ(string->retainCount(), 1);
        RefPtr<NSString> other = string;
        EXPECT_EQ(string->retainCount(), 2);
    }
    EXPECT_TRUE(destroyed);
}
