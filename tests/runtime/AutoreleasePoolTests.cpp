#include "Probe.h"

#include "runtime/AutoreleasePool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class AutoreleasePoolTest : public testing::Test {
protected:
    // Autoreleases a new probe whose destruction is written to the log.
    Probe& autoreleased(std::string name)
    {
        Ref<Probe> probe = Probe::create(name);
        probe->addDestructionObserverForTesting([this, name] { log.push_back("released " + name); });
        return AutoreleasePool::autorelease(std::move(probe));
    }

    std::vector<std::string> log;
};

TEST_F(AutoreleasePoolTest, ScopesNestPerThread)
{
    const size_t outside = AutoreleasePool::depth();
    {
        AutoreleasePool outer;
        EXPECT_EQ(AutoreleasePool::depth(), outside + 1);
        {
            AutoreleasePool inner;
            EXPECT_EQ(AutoreleasePool::depth(), outside + 2);
        }
        EXPECT_EQ(AutoreleasePool::depth(), outside + 1);
    }
    EXPECT_EQ(AutoreleasePool::depth(), outside);
}

TEST_F(AutoreleasePoolTest, AnAutoreleasedObjectIsLentUntilItsScopeCloses)
{
    {
        AutoreleasePool pool;
        Probe& lent = autoreleased("a");
        EXPECT_EQ(lent.name(), "a");
        EXPECT_EQ(lent.retainCount(), 1);
        EXPECT_TRUE(log.empty());
        log.push_back("closing");
    }
    EXPECT_EQ(log, (std::vector<std::string> { "closing", "released a" }));
}

TEST_F(AutoreleasePoolTest, ScopesCloseInnermostFirstAndReleaseInOrderAdded)
{
    {
        AutoreleasePool outer;
        autoreleased("outer 1");
        {
            AutoreleasePool inner;
            autoreleased("inner 1");
            autoreleased("inner 2");
            autoreleased("inner 3");
        }
        log.push_back("inner closed");
        autoreleased("outer 2");
    }
    EXPECT_EQ(log,
        (std::vector<std::string> { "released inner 1", "released inner 2", "released inner 3", "inner closed",
            "released outer 1", "released outer 2" }));
}

TEST_F(AutoreleasePoolTest, OnlyTheAutoreleasedReferenceIsDropped)
{
    Ref<Probe> kept = Probe::create("kept");
    {
        AutoreleasePool pool;
        AutoreleasePool::autorelease(Ref<Probe>(kept));
        EXPECT_EQ(kept->retainCount(), 2);
    }
    EXPECT_EQ(kept->retainCount(), 1);
}

TEST_F(AutoreleasePoolTest, ObjectsAutoreleasedWhileTheScopeDrainsAreReleasedBeforeItCloses)
{
    {
        AutoreleasePool pool;
        Probe& first = autoreleased("first");
        // The first object's destruction autoreleases another into the scope that is closing.
        first.addDestructionObserverForTesting([this] { autoreleased("second"); });
    }
    log.push_back("closed");
    EXPECT_EQ(log, (std::vector<std::string> { "released first", "released second", "closed" }));
}

TEST_F(AutoreleasePoolTest, AutoreleasingWithNoScopeOpenIsReportedAndLeaks)
{
    ASSERT_EQ(AutoreleasePool::depth(), 0u);
    testing::internal::CaptureStderr();
    Probe& leaked = autoreleased("leaked");
    std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(reported.find("no autorelease scope open"), std::string::npos) << reported;
    EXPECT_EQ(leaked.retainCount(), 1);
    EXPECT_TRUE(log.empty());
    leaked.release(); // The test owns up to the leak so that the leak checker stays quiet.
    EXPECT_EQ(log, (std::vector<std::string> { "released leaked" }));
}

} // namespace
