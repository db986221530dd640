#include "Probe.h"

#include "runtime/NSException.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(NSException, CarriesANameAndAReason)
{
    NSException exception("QMTestException", "it went wrong");
    EXPECT_EQ(exception.name(), "QMTestException");
    EXPECT_EQ(exception.reason(), "it went wrong");
    EXPECT_STREQ(exception.what(), "QMTestException: it went wrong");
}

TEST(NSException, RaiseThrowsAPlatformExceptionThatIsAStdException)
{
    try {
        NSException::raise(NSInternalInconsistencyException, "bad state");
        FAIL() << "raise returned";
    } catch (const std::exception& caught) {
        auto* exception = dynamic_cast<const NSException*>(&caught);
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(exception->name(), "NSInternalInconsistencyException");
        EXPECT_EQ(exception->reason(), "bad state");
    }
}

TEST(NSException, FramesReleaseWhatTheyHoldAsTheExceptionPasses)
{
    std::vector<std::string> log;
    try {
        Ref<Probe> held = Probe::create();
        held->addDestructionObserverForTesting([&] { log.push_back("released"); });
        NSException::raise(NSGenericException, "unwinding");
    } catch (const NSException&) {
        log.push_back("caught");
    }
    EXPECT_EQ(log, (std::vector<std::string> { "released", "caught" }));
}

// Nothing catches what escapes a noexcept frame: the process's terminate handler takes over.
void raiseUncaught(const char* name, const char* reason) noexcept { NSException::raise(name, reason); }

TEST(NSExceptionDeathTest, AnUncaughtExceptionEndsTheProcessWithItsNameAndReason)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(raiseUncaught("Name", "Why"), testing::ExitedWithCode(1),
        "Terminating app due to uncaught exception 'Name', reason: 'Why'");
}

TEST(NSExceptionDeathTest, TerminateWithUncaughtNamesOtherExceptionsToo)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(NSException::terminateWithUncaught(NSException("QMTestException", "direct")),
        testing::ExitedWithCode(1), "Terminating app due to uncaught exception 'QMTestException', reason: 'direct'");
    EXPECT_EXIT(NSException::terminateWithUncaught(std::runtime_error("not the platform's")),
        testing::ExitedWithCode(1), "Terminating app due to uncaught exception '.*', reason: 'not the platform's'");
}

} // namespace
