/*
 * Tests for concurrent dispatch queues. They check that tasks run side by side up to the queue's
 * width, and that a barrier waits for earlier tasks, runs alone and holds later ones back. They
 * also check that sync runs a task on a thread of the queue. Tasks are held and awaited through
 * Event, whose timeout turns a hang into a failed assertion. State shared with tasks is atomic,
 * guarded by a mutex, or ordered by a barrier or an Event.
 */
#include "DispatchTestSupport.h"

#include "dispatch/DispatchQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {

// Raises `most` to `value` if it is higher.
void noteMost(std::atomic<int>& most, int value)
{
    int seen = most.load();
    // On failure compare_exchange_weak reloads seen. The loop therefore retries until value is
    // stored or another thread has stored something at least as high; a spurious failure just
    // loops again.
    while (value > seen && !most.compare_exchange_weak(seen, value)) { }
}

TEST(ConcurrentQueue, RunsOrdinaryTasksSideBySide)
{
    constexpr int width = 4;
    Ref<DispatchQueue> queue = DispatchQueue::createConcurrent("com.quillmarsh.test.concurrent", width);
    EXPECT_FALSE(queue->isSerial());
    EXPECT_EQ(queue->label(), "com.quillmarsh.test.concurrent");

    // Each task waits until all of them have started: they finish only if they run together.
    std::mutex lock;
    std::condition_variable condition;
    int arrived = 0;
    std::atomic<int> metTheOthers { 0 };
    Event done;
    for (int i = 0; i < width; ++i) {
        queue->async([&] {
            std::unique_lock held(lock);
            ++arrived;
            condition.notify_all();
            // Each task waits up to 10 s for all width tasks to arrive. If the queue ran fewer
            // than width at once, the wait would time out and metTheOthers would stay below width
            // rather than the test hanging.
            if (condition.wait_for(held, std::chrono::seconds(10), [&] { return arrived == width; }))
                ++metTheOthers;
        });
    }
    // The barrier runs only after all four tasks have finished, so done means metTheOthers is
    // final.
    queue->barrierAsync([&] { done.set(); });
    ASSERT_TRUE(done.wait());
    EXPECT_EQ(metTheOthers.load(), width);
}

TEST(ConcurrentQueue, RunsNoMoreTasksAtOnceThanItsWidth)
{
    constexpr int width = 3;
    Ref<DispatchQueue> queue = DispatchQueue::createConcurrent("com.quillmarsh.test.width", width);
    std::atomic<int> running { 0 };
    std::atomic<int> mostRunning { 0 };
    // Three hundred short tasks give the queue many chances to run more than width at once.
    for (int i = 0; i < 300; ++i) {
        queue->async([&] {
            // ++running answers the count including this task, and noteMost keeps the highest
            // count seen.
            noteMost(mostRunning, ++running);
            --running;
        });
    }
    // The empty barrier returns only after all 300 tasks have finished.
    queue->barrierSync([] {});
    EXPECT_LE(mostRunning.load(), width);
    // Fails if no task ever counted itself as running.
    EXPECT_GE(mostRunning.load(), 1);
}

// Three earlier tasks are held running while a barrier and later tasks queue behind them; the
// queue has a free thread all along, so a barrier that did not wait would start at once.
TEST(ConcurrentQueue, ABarrierWaitsForEarlierTasksRunsAloneAndHoldsLaterTasksBack)
{
    constexpr int earlierCount = 3;
    constexpr int laterCount = 8;
    // A width of 4 with three tasks held leaves one thread free while the barrier waits.
    Ref<DispatchQueue> queue = DispatchQueue::createConcurrent("com.quillmarsh.test.barrier", 4);

    std::atomic<int> running { 0 };
    std::atomic<int> earlierStarted { 0 };
    std::atomic<int> earlierFinished { 0 };
    std::atomic<int> laterStarted { 0 };
    std::atomic<int> laterFinished { 0 };
    std::atomic<bool> barrierFinished { false };
    std::atomic<int> laterTasksStartedBeforeTheBarrierEnded { 0 };
    Event allEarlierStarted;
    Event releaseEarlier;
    Event allLaterFinished;

    // Plain ints written only by the barrier and read after allLaterFinished. The later tasks run
    // after the barrier, and the Event's mutex orders those reads after the writes.
    int runningWhenBarrierStarted = -1;
    int earlierFinishedWhenBarrierStarted = -1;
    int laterStartedWhenBarrierStarted = -1;
    int runningWhenBarrierEnded = -1;

    for (int i = 0; i < earlierCount; ++i) {
        queue->async([&] {
            ++running;
            if (++earlierStarted == earlierCount)
                allEarlierStarted.set();
            (void)releaseEarlier.wait();
            ++earlierFinished;
            --running;
        });
    }
    // All three earlier tasks are running before the barrier is queued.
    ASSERT_TRUE(allEarlierStarted.wait());

    queue->barrierAsync([&] {
        // 1 means the barrier is alone: every earlier task has already decremented running and no
        // later task has started.
        runningWhenBarrierStarted = ++running;
        earlierFinishedWhenBarrierStarted = earlierFinished.load();
        laterStartedWhenBarrierStarted = laterStarted.load();
        runningWhenBarrierEnded = running.load();
        barrierFinished = true;
        --running;
    });
    for (int i = 0; i < laterCount; ++i) {
        queue->async([&] {
            ++laterStarted;
            if (!barrierFinished)
                ++laterTasksStartedBeforeTheBarrierEnded;
            if (++laterFinished == laterCount)
                allLaterFinished.set();
        });
    }
    // Released only once the barrier and the later tasks are queued, so they queue behind tasks
    // that are still running.
    releaseEarlier.set();
    ASSERT_TRUE(allLaterFinished.wait());

    EXPECT_EQ(runningWhenBarrierStarted, 1);
    EXPECT_EQ(earlierFinishedWhenBarrierStarted, earlierCount);
    EXPECT_EQ(laterStartedWhenBarrierStarted, 0);
    EXPECT_EQ(runningWhenBarrierEnded, 1);
    EXPECT_EQ(laterTasksStartedBeforeTheBarrierEnded.load(), 0);
}

TEST(ConcurrentQueue, BarrierSyncReturnsOnceEarlierTasksHaveFinished)
{
    Ref<DispatchQueue> queue = DispatchQueue::createConcurrent("com.quillmarsh.test.barriersync", 4);
    std::atomic<int> finished { 0 };
    for (int i = 0; i < 40; ++i)
        queue->async([&] { ++finished; });
    int finishedAtBarrier = -1;
    // The barrier must see all 40 earlier tasks counted. Because barrierSync returns only after
    // the barrier has run, the test thread's own read agrees.
    queue->barrierSync([&] { finishedAtBarrier = finished.load(); });
    EXPECT_EQ(finishedAtBarrier, 40);
    EXPECT_EQ(finished.load(), 40);
}

TEST(ConcurrentQueue, SyncRunsTheTaskOnTheQueue)
{
    Ref<DispatchQueue> queue = DispatchQueue::createConcurrent("com.quillmarsh.test.concurrentsync");
    bool wasCurrent = false;
    std::thread::id ranOn;
    queue->sync([&] {
        wasCurrent = queue->isCurrent();
        ranOn = std::this_thread::get_id();
    });
    EXPECT_TRUE(wasCurrent);
    // The task ran on a thread of the queue, not on the calling thread.
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

} // namespace
