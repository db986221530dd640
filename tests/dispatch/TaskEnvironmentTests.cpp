/*
 * Tests the surroundings each dispatched task runs in: its own autorelease scope, the thread its
 * captures die on, the idle and all-work-finished reports, activity tokens counted by
 * PlatformActivity, and ending the process when an exception escapes a task. Log collects lines
 * from any thread under a mutex so their order can be compared afterwards. Tests that touch the
 * main queue drain it first so leftovers from earlier tests do not skew counts. Event objects
 * block a queue thread until the test releases it.
 */
#include "DispatchTestSupport.h"

#include "dispatch/DispatchQueue.h"
#include "dispatch/PlatformActivity.h"
#include "foundation/NSObject.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/NSException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// A log that tasks on any thread may write to.
class Log {
public:
    // Takes the line by value and moves it in, so callers can pass temporaries without an extra
    // copy.
    void add(std::string line)
    {
        std::lock_guard lock(m_lock);
        m_lines.push_back(std::move(line));
    }
    // Returns a copy taken under the lock, so the caller can compare it while tasks may still be
    // writing.
    std::vector<std::string> lines()
    {
        std::lock_guard lock(m_lock);
        return m_lines;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

// Autoreleases a fresh object whose destruction logs "released <name>". This lets a test see when
// the enclosing autorelease scope drains relative to its other log lines.
void autoreleaseWatched(Log& log, std::string name)
{
    Ref<NSObject> object = NSObject::create();
    // The observer copies name but holds log by reference, so the log must outlive the pool drain.
    object->addDestructionObserverForTesting([&log, name] { log.add("released " + name); });
    AutoreleasePool::autorelease(std::move(object));
}

TEST(DispatchTask, EachQueueTaskRunsInAnAutoreleaseScopeOfItsOwn)
{
    Ref<DispatchQueue> queue = DispatchQueue::createSerial("com.quillmarsh.test.autorelease");
    Log log;
    size_t depthInTask = 0;
    queue->async([&] {
        // Depth 1 means the queue thread had no pool before the task's own scope was pushed.
        depthInTask = AutoreleasePool::depth();
        autoreleaseWatched(log, "first");
        log.add("first task ends");
    });
    // On the serial queue this sync runs after the async, so its line is written only after the
    // first task has returned.
    queue->sync([&] { log.add("second task"); });
    EXPECT_EQ(depthInTask, 1u);
    // The release falls between the first task's end and the second task, so each task's pool
    // drains as that task returns, not later.
    EXPECT_EQ(log.lines(), (std::vector<std::string> { "first task ends", "released first", "second task" }));
}

TEST(DispatchTask, EachMainQueueTaskRunsInAnAutoreleaseScopeOfItsOwn)
{
    DispatchQueue::drainMainQueue();
    Log log;
    // The main thread may already sit inside pools, so the expectation is relative: one level
    // deeper than here.
    const size_t depthOutside = AutoreleasePool::depth();
    size_t depthInTask = 0;
    DispatchQueue::main().async([&] {
        depthInTask = AutoreleasePool::depth();
        autoreleaseWatched(log, "main");
        log.add("main task ends");
    });
    DispatchQueue::main().async([&] { log.add("next main task"); });
    EXPECT_EQ(DispatchQueue::drainMainQueue(), 2u);
    EXPECT_EQ(depthInTask, depthOutside + 1);
    EXPECT_EQ(log.lines(), (std::vector<std::string> { "main task ends", "released main", "next main task" }));
}

TEST(DispatchTask, WhatATaskCapturedIsDestroyedOnTheQueuesThread)
{
    Ref<DispatchQueue> queue = DispatchQueue::createSerial("com.quillmarsh.test.captures");
    Event destroyed;
    std::thread::id destroyedOn;
    std::thread::id queueThread;
    // Records the queue's worker thread to compare with the thread the capture dies on.
    queue->sync([&] { queueThread = std::this_thread::get_id(); });
    // The queue waits until the test has let go of its own reference, so the task's is the last.
    Event testReleased;
    // This task blocks the serial queue, so the next task cannot run and free its capture before
    // the test's own reference is gone.
    queue->async([&] { (void)testReleased.wait(); });
    {
        Ref<NSObject> captured = NSObject::create();
        captured->addDestructionObserverForTesting([&] {
            destroyedOn = std::this_thread::get_id();
            destroyed.set();
        });
        // The lambda copies captured, adding a reference held by the queued task. Leaving the
        // scope then drops the test's reference.
        queue->async([captured] {});
    }
    // Unblocking now makes the queued task's copy the last reference, so the destructor runs
    // wherever that task is torn down.
    testReleased.set();
    ASSERT_TRUE(destroyed.wait());
    EXPECT_EQ(destroyedOn, queueThread);
}

TEST(AllQueuesIdle, IsFalseWhileAnyQueueHasWorkAndTrueOnceItIsDone)
{
    DispatchQueue::drainMainQueue();
    // Starts from a quiet state so the later false answers come only from this test's own work.
    ASSERT_TRUE(waitForAllQueuesIdle());

    Ref<DispatchQueue> queue = DispatchQueue::createSerial("com.quillmarsh.test.idle");
    EXPECT_TRUE(queue->isIdle());
    Event started;
    Event finish;
    queue->async([&] {
        started.set();
        (void)finish.wait();
    });
    // Waiting for started makes sure the task is running, not merely queued, when idleness is
    // checked.
    ASSERT_TRUE(started.wait());
    EXPECT_FALSE(queue->isIdle());
    EXPECT_FALSE(DispatchQueue::allQueuesIdle()) << "a task is running";
    finish.set();
    EXPECT_TRUE(waitForAllQueuesIdle());
    EXPECT_TRUE(queue->isIdle());

    // An undrained main-queue task counts as work even though no thread is running it yet.
    DispatchQueue::main().async([] {});
    EXPECT_FALSE(DispatchQueue::main().isIdle());
    EXPECT_FALSE(DispatchQueue::allQueuesIdle()) << "a main-queue task is waiting";
    EXPECT_EQ(DispatchQueue::drainMainQueue(), 1u);
    EXPECT_TRUE(DispatchQueue::allQueuesIdle());
}

TEST(PlatformActivity, TokensCountOutstandingActivities)
{
    const size_t before = PlatformActivity::outstanding();
    {
        PlatformActivity::Token first;
        EXPECT_EQ(PlatformActivity::outstanding(), before + 1);
        {
            PlatformActivity::Token second;
            EXPECT_EQ(PlatformActivity::outstanding(), before + 2);
        }
        EXPECT_EQ(PlatformActivity::outstanding(), before + 1);
    }
    EXPECT_EQ(PlatformActivity::outstanding(), before);
}

TEST(PlatformActivity, MovingATokenMovesItsActivity)
{
    const size_t before = PlatformActivity::outstanding();
    {
        PlatformActivity::Token original;
        // Moving does not start a new activity: the pair counts as one.
        PlatformActivity::Token moved(std::move(original));
        EXPECT_EQ(PlatformActivity::outstanding(), before + 1);

        PlatformActivity::Token other;
        EXPECT_EQ(PlatformActivity::outstanding(), before + 2);
        other = std::move(moved); // The activity that `other` held ends.
        EXPECT_EQ(PlatformActivity::outstanding(), before + 1);
        PlatformActivity::Token& self = other;
        // Self-move assignment through a reference must leave the held activity in place.
        other = std::move(self);
        EXPECT_EQ(PlatformActivity::outstanding(), before + 1);
        // Both sides are already moved-from, so this assignment ends nothing and starts nothing.
        moved = std::move(original); // Both hold none.
        EXPECT_EQ(PlatformActivity::outstanding(), before + 1);
    }
    EXPECT_EQ(PlatformActivity::outstanding(), before);
}

TEST(PlatformActivity, TheMainLoopSeesTheLastActivityEndOnAnotherThread)
{
    const size_t before = PlatformActivity::outstanding();
    // Four worker threads release the sixteen tokens away from the main thread.
    Ref<DispatchQueue> queue = DispatchQueue::createConcurrent("com.quillmarsh.test.activity", 4);
    std::vector<std::shared_ptr<PlatformActivity::Token>> tokens;
    for (int i = 0; i < 16; ++i)
        tokens.push_back(std::make_shared<PlatformActivity::Token>());
    EXPECT_EQ(PlatformActivity::outstanding(), before + 16);
    // Each task takes ownership of one shared token through its init-capture. Clearing the vector
    // afterwards leaves the tasks as the only owners.
    for (auto& token : tokens)
        queue->async([token = std::move(token)] {});
    tokens.clear();
    // Running the main queue until the count returns to its starting value shows the main loop
    // sees decrements made on other threads.
    EXPECT_TRUE(DispatchQueue::runMainQueueUntil([&] { return PlatformActivity::outstanding() == before; }));
}

TEST(DispatchTaskDeathTest, AnExceptionThatEscapesAQueueTaskEndsTheProcess)
{
    // The threadsafe style re-executes the test binary for the child, which matters because queue
    // threads already exist in this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child must exit with code 1 and print the exception's name and reason.
    EXPECT_EXIT(
        {
            Ref<DispatchQueue> queue = DispatchQueue::createSerial("com.quillmarsh.test.uncaught");
            queue->sync([] { NSException::raise("Name", "Why"); });
        },
        testing::ExitedWithCode(1), "Terminating app due to uncaught exception 'Name', reason: 'Why'");
}

} // namespace

// Work that passes from queue to queue, and between queues and activity tokens, keeps the process
// from looking finished at every moment of the hand-over.
TEST(AllWorkFinished, NeverSeesAHandOverAsFinished)
{
    DispatchQueue::drainMainQueue();
    ASSERT_TRUE(waitForAllQueuesIdle());
    // A false "finished" during a hand-over can only be detected if the process starts out
    // finished.
    ASSERT_TRUE(DispatchQueue::allWorkFinished());

    Ref<DispatchQueue> first = DispatchQueue::createSerial("com.quillmarsh.test.relay.first");
    Ref<DispatchQueue> second = DispatchQueue::createSerial("com.quillmarsh.test.relay.second");
    std::atomic<bool> done { false };
    std::atomic<bool> sawFinished { false };
    constexpr int rounds = 2000;
    // A relay: each hop queues the next on the other queue, every third hop through a token held
    // by a plain thread.
    std::function<void(int)> hop = [&](int remaining) {
        if (remaining == 0) {
            done = true;
            return;
        }
        // Odd remaining counts go to second and even ones to first, so the relay alternates
        // between the two queues.
        DispatchQueue& next = remaining % 2 ? second.get() : first.get();
        if (remaining % 3 == 0) {
            // The token is created before this hop returns and is moved into the thread, so an
            // activity is outstanding across the gap before next.async runs.
            PlatformActivity::Token token;
            // The detached thread holds the token until its lambda ends, which is after it has
            // queued the next hop.
            std::thread([&next, &hop, remaining, token = std::move(token)]() mutable {
                next.async([&hop, remaining] { hop(remaining - 1); });
            }).detach();
        } else {
            next.async([&hop, remaining] { hop(remaining - 1); });
        }
    };
    first->async([&] { hop(rounds); });
    // The test thread busy-polls, sampling allWorkFinished as often as it can during the 2000
    // hops.
    while (!done) {
        // Finished is right once the last hop has run; only an answer given before then is wrong.
        if (DispatchQueue::allWorkFinished() && !done)
            sawFinished = true;
    }
    EXPECT_FALSE(sawFinished);
    EXPECT_TRUE(waitForAllQueuesIdle());
    // The detached threads end right after their hand-over; their tokens are gone once they have.
    EXPECT_TRUE(DispatchQueue::runMainQueueUntil([] { return DispatchQueue::allWorkFinished(); }));
}
