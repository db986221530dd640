/*
 * Tests the process-wide NSNotificationCenter. Observers are called for each post in the order
 * they were added, and only for their own name. Removing, adding and posting are all allowed from
 * inside an observer. The fixture keeps every token it hands out and removes them in TearDown,
 * since the default center outlives each case. The string-label overload of observe logs the label
 * plus the posted NSString's text, if there is one.
 */
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The default center lives for the whole process; each case uses names of its own and removes
// what it added.
class NSNotificationCenterTest : public testing::Test {
protected:
    void TearDown() override
    {
        // Tokens a test already removed are removed again here, and the tests show a repeated
        // removal has no effect.
        for (auto token : m_tokens)
            center().removeObserver(token);
    }

    static NSNotificationCenter& center() { return NSNotificationCenter::defaultCenter(); }

    NSNotificationCenter::Token observe(const std::string& name, std::string label)
    {
        // The observer captures this, so it must be removed before the fixture goes away, which
        // TearDown does.
        auto token = center().addObserver(name, [this, label](NSObject* object) {
            // A null or non-string object logs the label alone.
            auto* string = dynamic_cast<NSString*>(object);
            log.push_back(label + (string ? " " + string->utf8() : ""));
        });
        m_tokens.push_back(token);
        return token;
    }

    NSNotificationCenter::Token observe(const std::string& name, NSNotificationCenter::Observer observer)
    {
        auto token = center().addObserver(name, std::move(observer));
        m_tokens.push_back(token);
        return token;
    }

    std::vector<std::string> log;

private:
    std::vector<NSNotificationCenter::Token> m_tokens;
};

TEST_F(NSNotificationCenterTest, TheDefaultCenterIsOneObject)
{
    EXPECT_EQ(&NSNotificationCenter::defaultCenter(), &NSNotificationCenter::defaultCenter());
}

TEST_F(NSNotificationCenterTest, ObserversOfTheNameHearEachPostInTheOrderAdded)
{
    observe("QMOrder", "first");
    observe("QMOrder", "second");
    observe("QMOther", "other");
    observe("QMOrder", "third");
    Ref<NSString> object = NSString::create("payload");
    center().postNotificationName("QMOrder", object.ptr());
    center().postNotificationName("QMOrder");
    EXPECT_EQ(log,
        (std::vector<std::string> { "first payload", "second payload", "third payload", "first", "second", "third" }));
}

TEST_F(NSNotificationCenterTest, APostThatNoOneObservesIsHarmless)
{
    observe("QMHeard", "heard");
    center().postNotificationName("QMUnheard");
    // Names must match exactly; a prefix does not count.
    center().postNotificationName("QMHear");
    EXPECT_TRUE(log.empty());
}

TEST_F(NSNotificationCenterTest, ARemovedObserverHearsNoFurtherPosts)
{
    observe("QMRemoval", "kept 1");
    auto removed = observe("QMRemoval", "removed");
    observe("QMRemoval", "kept 2");
    center().postNotificationName("QMRemoval");
    center().removeObserver(removed);
    center().postNotificationName("QMRemoval");
    // Removing an already removed token, or the token 0, has no effect on later posts.
    center().removeObserver(removed);
    center().removeObserver(0);
    center().postNotificationName("QMRemoval");
    EXPECT_EQ(
        log, (std::vector<std::string> { "kept 1", "removed", "kept 2", "kept 1", "kept 2", "kept 1", "kept 2" }));
}

TEST_F(NSNotificationCenterTest, AnObserverRemovedDuringAPostIsNotCalledByIt)
{
    NSNotificationCenter::Token later = 0;
    observe("QMRemoveDuring", [&](NSObject*) {
        log.push_back("remover");
        // Removing the observer that has not yet been called during this post stops it from
        // running in that same post.
        center().removeObserver(later);
    });
    // later is assigned after the first observer was added but before any post, so the lambda
    // reads the real token.
    later = observe("QMRemoveDuring", "removed");
    center().postNotificationName("QMRemoveDuring");
    center().postNotificationName("QMRemoveDuring");
    EXPECT_EQ(log, (std::vector<std::string> { "remover", "remover" }));
}

TEST_F(NSNotificationCenterTest, AnObserverMayRemoveItselfWhileItRuns)
{
    NSNotificationCenter::Token self = 0;
    self = observe("QMRemoveSelf", [&](NSObject*) {
        log.push_back("once");
        // Removing itself while running still lets the rest of that post's observers run.
        center().removeObserver(self);
    });
    observe("QMRemoveSelf", "after");
    center().postNotificationName("QMRemoveSelf");
    center().postNotificationName("QMRemoveSelf");
    EXPECT_EQ(log, (std::vector<std::string> { "once", "after", "after" }));
}

TEST_F(NSNotificationCenterTest, AnObserverAddedDuringAPostHearsFromTheNextPost)
{
    bool added = false;
    observe("QMAddDuring", [&](NSObject*) {
        log.push_back("adder");
        if (!added) {
            added = true;
            // The added observer misses the current post and hears only the second one, as the log
            // shows.
            observe("QMAddDuring", "added");
        }
    });
    center().postNotificationName("QMAddDuring");
    center().postNotificationName("QMAddDuring");
    EXPECT_EQ(log, (std::vector<std::string> { "adder", "adder", "added" }));
}

TEST_F(NSNotificationCenterTest, AnObserverMayPostAnotherNotification)
{
    observe("QMOuter", [&](NSObject*) {
        log.push_back("outer");
        // The nested post runs synchronously inside the outer observer, so "inner" lands right
        // after "outer".
        center().postNotificationName("QMInner");
    });
    observe("QMInner", "inner");
    center().postNotificationName("QMOuter");
    EXPECT_EQ(log, (std::vector<std::string> { "outer", "inner" }));
}

} // namespace
