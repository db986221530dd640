#include "DispatchTestSupport.h"

#include "dispatch/DispatchQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <string>

namespace {

struct QueueKind {
    const char* name;
    bool concurrent;
};

void PrintTo(const QueueKind& kind, std::ostream* out) { *out << kind.name; }

Ref<DispatchQueue> makeQueue(bool concurrent, const std::string& label)
{
    return concurrent ? DispatchQueue::createConcurrent(label) : DispatchQueue::createSerial(label);
}

// Each case starts with every queue idle and knows how many threads the process had then, to show
// that the queues it makes leave none behind.
template <typename Case> class ThreadCountingTest : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(waitForAllQueuesIdle());
        m_threadsAtStart = processThreadCount();
    }
    size_t threadsAtStart() const { return m_threadsAtStart; }

private:
    size_t m_threadsAtStart = 0;
};

class QueueShutdown : public ThreadCountingTest<QueueKind> { };

TEST_P(QueueShutdown, ReleasingTheLastReferenceRunsEveryTaskQueuedBeforeAndEndsItsThreads)
{
    constexpr int taskCount = 300;
    std::atomic<int> ran { 0 };
    {
        Ref<DispatchQueue> queue = makeQueue(GetParam().concurrent, "com.quillmarsh.test.shutdown");
        EXPECT_GT(processThreadCount(), threadsAtStart());
        for (int i = 0; i < taskCount; ++i)
            queue->async([&] { ++ran; });
    }
    EXPECT_EQ(ran.load(), taskCount) << "the release waited for the queued tasks";
    EXPECT_TRUE(waitForProcessThreadCount(threadsAtStart())) << processThreadCount() << " threads left";
    EXPECT_TRUE(DispatchQueue::allQueuesIdle());
}

INSTANTIATE_TEST_SUITE_P(DispatchQueue, QueueShutdown,
    testing::Values(QueueKind { "serial", false }, QueueKind { "concurrent", true }),
    [](const testing::TestParamInfo<QueueKind>& param) { return std::string(param.param.name); });

// The last reference to a queue goes inside one of its own tasks, with more tasks queued behind
// it. Those tasks still run, and the queue's threads still end.
struct SelfReleaseCase {
    const char* name;
    bool concurrent;
    // The task drops the reference while it runs; otherwise the reference is one of its captures,
    // dropped when the queue lets go of the finished task.
    bool releaseWhileRunning;
    bool releasingTaskIsBarrier;
    bool barrierQueuedAfter;

    // Whether the later tasks can start only once the queue is gone. On a concurrent queue with no
    // barrier in the way they may start beside the releasing task, while the queue still exists.
    bool laterTasksStartAfterTheQueueIsGone() const
    {
        return !concurrent || releasingTaskIsBarrier || barrierQueuedAfter;
    }
};

void PrintTo(const SelfReleaseCase& c, std::ostream* out) { *out << c.name; }

// What the tasks share with the test; held by the tasks too, so a test that gives up early does
// not pull it from under a task still running.
struct SelfReleaseState {
    Event startReleasing;
    Event released;
    Event releaseLaterTasks;
    Event laterDone;
    std::atomic<int> laterRan { 0 };
    std::atomic<int> laterSawTheGoneQueueAsCurrent { 0 };
    std::atomic<DispatchQueue*> gone { nullptr };
};

class QueueSelfRelease : public ThreadCountingTest<SelfReleaseCase> { };

TEST_P(QueueSelfRelease, TasksQueuedBehindStillRunAndNoThreadIsLeft)
{
    const SelfReleaseCase& c = GetParam();
    constexpr int laterCount = 20;
    auto state = std::make_shared<SelfReleaseState>();
    {
        Ref<DispatchQueue> queue = makeQueue(c.concurrent, std::string("com.quillmarsh.test.selfrelease.") + c.name);
        state->gone = queue.ptr();
        queue->addDestructionObserverForTesting([state] { state->released.set(); });

        // Held until the test has let go of its own references, so that the queue's own task
        // holds the last one. A barrier, so that on a concurrent queue nothing runs past it early.
        queue->barrierAsync([state] { (void)state->startReleasing.wait(); });

        DispatchQueue::Task releasing;
        if (c.releaseWhileRunning) {
            auto holder = std::make_shared<RefPtr<DispatchQueue>>(queue);
            releasing = [holder] { *holder = nullptr; };
        } else {
            releasing = [reference = Ref<DispatchQueue>(queue)] {};
        }
        if (c.releasingTaskIsBarrier)
            queue->barrierAsync(std::move(releasing));
        else
            queue->async(std::move(releasing));

        auto later = [state] {
            (void)state->releaseLaterTasks.wait();
            if (DispatchQueue::current() && DispatchQueue::current() == state->gone.load())
                ++state->laterSawTheGoneQueueAsCurrent;
            if (++state->laterRan == laterCount)
                state->laterDone.set();
        };
        if (c.barrierQueuedAfter)
            queue->barrierAsync(later);
        for (int i = c.barrierQueuedAfter ? 1 : 0; i < laterCount; ++i)
            queue->async(later);
    }
    state->startReleasing.set();
    ASSERT_TRUE(state->released.wait()) << "the queue's task did not release it";

    EXPECT_FALSE(DispatchQueue::allQueuesIdle()) << "tasks of the released queue are still waiting to run";
    state->releaseLaterTasks.set();
    ASSERT_TRUE(state->laterDone.wait()) << state->laterRan.load() << " of " << laterCount << " later tasks ran";
    if (c.laterTasksStartAfterTheQueueIsGone()) {
        EXPECT_EQ(state->laterSawTheGoneQueueAsCurrent.load(), 0) << "current() answered a queue that is gone";
    }

    EXPECT_TRUE(waitForProcessThreadCount(threadsAtStart())) << processThreadCount() << " threads left";
    EXPECT_TRUE(waitForAllQueuesIdle());
}

INSTANTIATE_TEST_SUITE_P(DispatchQueue, QueueSelfRelease,
    testing::Values(SelfReleaseCase { "serialWhileRunning", false, true, false, false },
        SelfReleaseCase { "serialWithCaptures", false, false, false, false },
        SelfReleaseCase { "concurrentWhileRunning", true, true, false, false },
        SelfReleaseCase { "concurrentWithCaptures", true, false, false, false },
        SelfReleaseCase { "concurrentBarrierWhileRunning", true, true, true, false },
        SelfReleaseCase { "concurrentBarrierWithCaptures", true, false, true, false },
        SelfReleaseCase { "concurrentThenBarrier", true, true, false, true }),
    [](const testing::TestParamInfo<SelfReleaseCase>& param) { return std::string(param.param.name); });

} // namespace
