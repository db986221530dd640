/*
 * Tests the main queue: a single serial queue whose tasks run on the main thread, but only while
 * that thread serves it through drainMainQueue or runMainQueueUntil. The fixture checks that each
 * case runs on the main thread and drains anything left before it, then expects nothing queued
 * after it. The cases cover order across producer threads, waiting for tasks queued later by
 * workers, the time limit, notifyStateChanged waking the waiter, tasks queued during a drain, and
 * a worker syncing onto the main queue.
 */
#include "DispatchTestSupport.h"

#include "dispatch/DispatchQueue.h"
#include "runtime/MainThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Each case starts and ends with nothing left on the main queue.
class MainQueueTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The waits below serve the main queue from this thread, so they need it to be the main
        // thread.
        ASSERT_TRUE(isMainThread());
        DispatchQueue::drainMainQueue();
    }
    // drainMainQueue answers how many tasks it ran; zero means the case left no task behind.
    void TearDown() override { EXPECT_EQ(DispatchQueue::drainMainQueue(), 0u); }
};

TEST_F(MainQueueTest, IsOneSerialQueue)
{
    DispatchQueue& main = DispatchQueue::main();
    EXPECT_EQ(&main, &DispatchQueue::main());
    EXPECT_TRUE(main.isSerial());
    EXPECT_EQ(main.label(), "com.apple.main-thread");
    // The test body runs on the main thread but outside any main-queue task, and current() names a
    // queue only inside one of its tasks.
    EXPECT_FALSE(main.isCurrent()) << "no main-queue task is running";
}

TEST_F(MainQueueTest, TasksQueuedFromOtherThreadsRunOnTheMainThreadInOrder)
{
    std::vector<int> order;
    std::atomic<int> offMainThread { 0 };
    std::atomic<int> notCurrent { 0 };
    std::thread producer([&] {
        for (int i = 0; i < 100; ++i) {
            // One producer's tasks keep their order. order is touched only on the main thread, so
            // it needs no lock.
            DispatchQueue::main().async([&, i] {
                if (!isMainThread())
                    ++offMainThread;
                if (DispatchQueue::current() != &DispatchQueue::main())
                    ++notCurrent;
                order.push_back(i);
            });
        }
    });
    producer.join();
    // The tasks run only while runMainQueueUntil serves the queue on this thread.
    ASSERT_TRUE(DispatchQueue::runMainQueueUntil([&] { return order.size() == 100; }));
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(order[i], i);
    EXPECT_EQ(offMainThread.load(), 0);
    EXPECT_EQ(notCurrent.load(), 0);
    // Once the serving call returns, no queue is current again.
    EXPECT_EQ(DispatchQueue::current(), nullptr);
}

TEST_F(MainQueueTest, RunMainQueueUntilWaitsForTasksThatComeLater)
{
    Ref<DispatchQueue> worker = DispatchQueue::createSerial("com.quillmarsh.test.later");
    bool answered = false;
    // The answer may reach the main queue after runMainQueueUntil has begun, so it must keep
    // waiting for tasks queued later rather than stop on an empty queue.
    worker->async([&] { DispatchQueue::main().async([&] { answered = true; }); });
    EXPECT_TRUE(DispatchQueue::runMainQueueUntil([&] { return answered; }));
}

TEST_F(MainQueueTest, RunMainQueueUntilAnswersFalseWhenTheConditionNeverHolds)
{
    int ran = 0;
    DispatchQueue::main().async([&] { ++ran; });
    // The limit is 30 ms. The queued task still runs during the wait, so the false answer comes
    // from the condition, not from an unserved queue.
    EXPECT_FALSE(DispatchQueue::runMainQueueUntil([] { return false; }, std::chrono::milliseconds(30)));
    EXPECT_EQ(ran, 1) << "it served the queue while it waited";
}

TEST_F(MainQueueTest, RunMainQueueUntilRunsNothingWhenTheConditionAlreadyHolds)
{
    bool ran = false;
    DispatchQueue::main().async([&] { ran = true; });
    // The condition is checked before anything is served, so the task stays queued until the
    // explicit drain, which counts it as 1.
    EXPECT_TRUE(DispatchQueue::runMainQueueUntil([] { return true; }));
    EXPECT_FALSE(ran);
    EXPECT_EQ(DispatchQueue::drainMainQueue(), 1u);
    EXPECT_TRUE(ran);
}

TEST_F(MainQueueTest, RunMainQueueUntilSeesStateThatChangesWithoutAMainQueueTask)
{
    std::atomic<bool> flag { false };
    Ref<DispatchQueue> worker = DispatchQueue::createSerial("com.quillmarsh.test.flag");
    worker->async([&] {
        flag = true;
        // No main-queue task is queued; notifyStateChanged wakes the waiting runMainQueueUntil so
        // that it checks the flag again.
        DispatchQueue::notifyStateChanged();
    });
    EXPECT_TRUE(DispatchQueue::runMainQueueUntil([&] { return flag.load(); }));
}

TEST_F(MainQueueTest, DrainRunsWhatIsQueuedAndWhatThoseTasksQueue)
{
    EXPECT_EQ(DispatchQueue::drainMainQueue(), 0u);
    std::vector<int> order;
    DispatchQueue::main().async([&] {
        order.push_back(1);
        DispatchQueue::main().async([&] { order.push_back(3); });
    });
    DispatchQueue::main().async([&] { order.push_back(2); });
    // The count of 3 includes the task queued from inside the first one: the drain keeps going
    // until the queue is empty. The order 1, 2, 3 shows that the nested task goes behind task 2.
    EXPECT_EQ(DispatchQueue::drainMainQueue(), 3u);
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 }));
}

TEST_F(MainQueueTest, AWorkerMaySyncOntoTheMainQueue)
{
    Ref<DispatchQueue> worker = DispatchQueue::createSerial("com.quillmarsh.test.tomain");
    std::atomic<bool> done { false };
    bool ranOnMain = false;
    bool mainWasCurrent = false;
    bool workerCurrentAfter = false;
    worker->async([&] {
        // The worker blocks here until the main thread, serving inside runMainQueueUntil, has run
        // the block.
        DispatchQueue::main().sync([&] {
            ranOnMain = isMainThread();
            mainWasCurrent = DispatchQueue::main().isCurrent();
        });
        workerCurrentAfter = worker->isCurrent();
        done = true;
    });
    ASSERT_TRUE(DispatchQueue::runMainQueueUntil([&] { return done.load(); }));
    // Waits for the worker's task to return fully before the plain bools it wrote are read.
    worker->sync([] {});
    EXPECT_TRUE(ranOnMain);
    EXPECT_TRUE(mainWasCurrent);
    EXPECT_TRUE(workerCurrentAfter);
}

} // namespace
