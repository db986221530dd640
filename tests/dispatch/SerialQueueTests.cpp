/*
 * Tests serial dispatch queues. A labelled queue must run its tasks one at a time, in each
 * producer's order, on one thread that is neither the caller's nor a producer's. Two serial queues
 * must run side by side. sync must run after earlier async tasks on the queue's thread, and a task
 * may sync onto another queue while current() follows along. Completion is awaited through Event
 * or an empty sync, so the plain variables that tasks wrote can be read afterwards.
 */
#include "DispatchTestSupport.h"

#include "dispatch/DispatchQueue.h"
#include "runtime/MainThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(SerialQueue, IsLabelledAndSerial)
{
    Ref<DispatchQueue> queue = DispatchQueue::createSerial("com.quillmarsh.test.label");
    EXPECT_EQ(queue->label(), "com.quillmarsh.test.label");
    EXPECT_TRUE(queue->isSerial());
    EXPECT_FALSE(queue->isCurrent());
    // No task is running on this thread, so no queue is current.
    EXPECT_EQ(DispatchQueue::current(), nullptr);
}

// Producers on several threads queue at once; the queue must keep each producer's order and run
// one task at a time. The tasks share plain containers without a lock, so that a queue that ran
// two at once also shows up as a data race under the thread sanitizer.
TEST(SerialQueue, RunsTasksOneAtATimeInFIFOOrderOnAThreadOfItsOwn)
{
    constexpr int producerCount = 4;
    constexpr int tasksPerProducer = 200;
    Ref<DispatchQueue> queue = DispatchQueue::createSerial("com.quillmarsh.test.fifo");

    std::atomic<int> running { 0 };
    std::atomic<int> mostRunning { 0 };
    // Keyed by producer. Each producer's list must come out as 0 to 199 even though the producers
    // interleave.
    std::map<int, std::vector<int>> order;
    std::set<std::thread::id> taskThreads;
    int notCurrent = 0;
    Event done;

    std::vector<std::thread::id> producerIds;
    std::mutex producerIdsLock;
    std::vector<std::thread> producers;
    for (int p = 0; p < producerCount; ++p) {
        producers.emplace_back([&, p] {
            {
                std::lock_guard lock(producerIdsLock);
                producerIds.push_back(std::this_thread::get_id());
            }
            for (int i = 0; i < tasksPerProducer; ++i) {
                queue->async([&, p, i] {
                    int now = ++running;
                    int most = mostRunning.load();
                    // The same compare-exchange loop as in the concurrent tests: it keeps the
                    // highest number of tasks seen running at once.
                    while (now > most && !mostRunning.compare_exchange_weak(most, now)) { }
                    order[p].push_back(i);
                    taskThreads.insert(std::this_thread::get_id());
                    // Inside the queue's tasks, both current() and isCurrent() must name this
                    // queue.
                    if (DispatchQueue::current() != queue.ptr() || !queue->isCurrent())
                        ++notCurrent;
                    --running;
                });
            }
        });
    }
    for (auto& producer : producers)
        producer.join();
    // Queued after every producer has joined, so it runs last and done means every task has run.
    queue->async([&] { done.set(); });
    ASSERT_TRUE(done.wait());

    // Exactly 1: no two tasks ever overlapped.
    EXPECT_EQ(mostRunning.load(), 1);
    EXPECT_EQ(notCurrent, 0);
    for (int p = 0; p < producerCount; ++p) {
        ASSERT_EQ(order[p].size(), static_cast<size_t>(tasksPerProducer));
        for (int i = 0; i < tasksPerProducer; ++i)
            ASSERT_EQ(order[p][i], i) << "producer " << p;
    }
    // One thread ran all 800 tasks, and it must be neither the test thread nor any producer, so
    // async never ran a task on the thread that queued it.
    ASSERT_EQ(taskThreads.size(), 1u);
    const std::thread::id queueThread = *taskThreads.begin();
    EXPECT_NE(queueThread, std::this_thread::get_id());
    for (auto id : producerIds)
        EXPECT_NE(queueThread, id);
}

TEST(SerialQueue, TwoSerialQueuesRunSideBySide)
{
    Ref<DispatchQueue> first = DispatchQueue::createSerial("com.quillmarsh.test.first");
    Ref<DispatchQueue> second = DispatchQueue::createSerial("com.quillmarsh.test.second");
    Event secondRan;
    Event firstSawSecond;
    std::thread::id firstThread;
    std::thread::id secondThread;
    // The first queue's task waits for the second queue's: only threads of their own let both run.
    first->async([&] {
        firstThread = std::this_thread::get_id();
        // If the two queues shared a thread, secondRan could not be set while this task waits, and
        // the wait would time out after 10 s.
        if (secondRan.wait())
            firstSawSecond.set();
    });
    second->async([&] {
        secondThread = std::this_thread::get_id();
        secondRan.set();
    });
    ASSERT_TRUE(firstSawSecond.wait());
    // Waits for the first task to return fully before firstThread is read.
    first->sync([] {});
    EXPECT_NE(firstThread, secondThread);
}

TEST(SerialQueue, SyncRunsTheTaskOnTheQueueAfterThoseQueuedBefore)
{
    Ref<DispatchQueue> queue = DispatchQueue::createSerial("com.quillmarsh.test.sync");
    std::vector<int> order;
    queue->async([&] { order.push_back(1); });
    queue->async([&] { order.push_back(2); });
    std::thread::id ranOn;
    bool wasCurrent = false;
    // sync must let tasks 1 and 2 run first on the queue's thread rather than run task 3 at once
    // on the caller's thread.
    queue->sync([&] {
        order.push_back(3);
        ranOn = std::this_thread::get_id();
        wasCurrent = queue->isCurrent();
    });
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3 }));
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(wasCurrent);
}

TEST(SerialQueue, ATaskMaySyncOntoAnotherQueue)
{
    Ref<DispatchQueue> outer = DispatchQueue::createSerial("com.quillmarsh.test.outer");
    Ref<DispatchQueue> inner = DispatchQueue::createSerial("com.quillmarsh.test.inner");
    bool innerRan = false;
    bool innerWasCurrent = false;
    bool outerCurrentAgain = false;
    outer->sync([&] {
        // Inside the inner sync only inner is current; once it returns, outer is current again, so
        // current() is restored rather than cleared.
        inner->sync([&] {
            innerRan = true;
            innerWasCurrent = inner->isCurrent() && !outer->isCurrent();
        });
        outerCurrentAgain = outer->isCurrent();
    });
    EXPECT_TRUE(innerRan);
    EXPECT_TRUE(innerWasCurrent);
    EXPECT_TRUE(outerCurrentAgain);
}

} // namespace
