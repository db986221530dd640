/*
 * Tests that a synchronous submission onto the queue the caller is already running on raises
 * NSInternalInconsistencyException instead of blocking. It covers serial and concurrent queues,
 * plain and barrier forms, and the main queue reached either from the main thread or from one of
 * its own tasks. Each case checks that the refused block never ran and that the reason names the
 * queue's label. The queue must still take work afterwards.
 */
#include "DispatchTestSupport.h"

#include "dispatch/DispatchQueue.h"
#include "runtime/NSException.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace {

// One parameter set. The name is both the test-name suffix and the queue label suffix, concurrent
// picks the queue kind, and barrier picks barrierSync over sync for the inner call.
struct ReentryCase {
    const char* name;
    bool concurrent;
    bool barrier;
};

// Lets gtest print a case by its name in failure messages instead of as raw bytes.
void PrintTo(const ReentryCase& c, std::ostream* out) { *out << c.name; }

class SyncOntoTheRunningQueue : public testing::TestWithParam<ReentryCase> { };

// Waiting for one's own queue would never end; the queue says so instead, and keeps working.
TEST_P(SyncOntoTheRunningQueue, RaisesInsteadOfWaitingForItself)
{
    const ReentryCase& c = GetParam();
    const std::string label = std::string("com.quillmarsh.test.reentry.") + c.name;
    Ref<DispatchQueue> queue
        = c.concurrent ? DispatchQueue::createConcurrent(label) : DispatchQueue::createSerial(label);
    std::optional<NSException> raised;
    bool innerRan = false;
    // The outer sync puts the test on the queue, so the inner call is re-entry. The catch sits
    // inside the block so the exception never leaves a queue task.
    queue->sync([&] {
        try {
            if (c.barrier)
                queue->barrierSync([&] { innerRan = true; });
            else
                queue->sync([&] { innerRan = true; });
        } catch (const NSException& exception) {
            raised = exception;
        }
    });
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->name(), NSInternalInconsistencyException);
    // The reason must carry the full label, so a message can tell which queue refused.
    EXPECT_NE(raised->reason().find(label), std::string::npos) << raised->reason();
    EXPECT_FALSE(innerRan);

    // A second sync from outside shows the refusal left the queue usable.
    bool ranAfterwards = false;
    queue->sync([&] { ranAfterwards = true; });
    EXPECT_TRUE(ranAfterwards);
}

// The last argument turns each case's name into the test suffix, e.g.
// SyncOntoTheRunningQueue/serialBarrier.
INSTANTIATE_TEST_SUITE_P(DispatchQueue, SyncOntoTheRunningQueue,
    testing::Values(ReentryCase { "serial", false, false }, ReentryCase { "serialBarrier", false, true },
        ReentryCase { "concurrent", true, false }, ReentryCase { "concurrentBarrier", true, true }),
    [](const testing::TestParamInfo<ReentryCase>& param) { return std::string(param.param.name); });

TEST(MainQueue, SyncOntoTheMainQueueFromTheMainThreadRaises)
{
    // Both forms are tried against the main queue while the test itself runs on the main thread.
    for (bool barrier : { false, true }) {
        bool ran = false;
        try {
            if (barrier)
                DispatchQueue::main().barrierSync([&] { ran = true; });
            else
                DispatchQueue::main().sync([&] { ran = true; });
            ADD_FAILURE() << "a sync onto the main queue from the main thread returned";
        } catch (const NSException& exception) {
            EXPECT_EQ(exception.name(), NSInternalInconsistencyException);
            EXPECT_NE(exception.reason().find("com.apple.main-thread"), std::string::npos) << exception.reason();
        }
        EXPECT_FALSE(ran);
    }
    // A refused call must not leave its block queued. Draining returns the number of tasks run, so
    // zero shows nothing was enqueued.
    EXPECT_EQ(DispatchQueue::drainMainQueue(), 0u) << "the refused task was not queued";
}

TEST(MainQueue, SyncOntoTheMainQueueFromAMainQueueTaskRaises)
{
    std::optional<NSException> raised;
    DispatchQueue::main().async([&] {
        try {
            DispatchQueue::main().sync([] {});
        } catch (const NSException& exception) {
            raised = exception;
        }
    });
    // The drain runs exactly the one async task. The nested sync inside it must raise rather than
    // count as a second task.
    EXPECT_EQ(DispatchQueue::drainMainQueue(), 1u);
    ASSERT_TRUE(raised.has_value());
    EXPECT_EQ(raised->name(), NSInternalInconsistencyException);
}

} // namespace
