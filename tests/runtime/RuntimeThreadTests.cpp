/*
 * Stress tests of the runtime under threads: reference counts under racing retains and releases,
 * the thread on which destruction runs, first registration of a class, per-thread autorelease
 * scopes, the shared journal, and exceptions that escape a thread. onThreadsAtOnce holds all
 * threads at a latch before running the body, so the racing parts overlap. Cases either check
 * exact counts after joining or record thread ids in destruction observers and compare them with
 * the thread that dropped the last reference.
 */
#include "Probe.h"

#include "foundation/NSObjCRuntime.h"
#include "foundation/NSObject.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/Block.h"
#include "runtime/Class.h"
#include "runtime/NSException.h"
#include "runtime/PlatformJournal.h"
#include "runtime/RefPtr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int threadCount = 8;

// Runs `body(index)` on `count` threads that all start together, and joins them.
template <typename Body> void onThreadsAtOnce(int count, Body body)
{
    // Each thread arrives once; no thread starts its body until all count threads have arrived.
    std::latch start(count);
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        // body and start are captured by reference, which stays valid because every thread is
        // joined before this function returns.
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            body(i);
        });
    }
    for (auto& thread : threads)
        thread.join();
}

TEST(RefCountingThreads, ManyThreadsRetainingAndReleasingOneObjectKeepTheCountExact)
{
    std::atomic<int> destroyed { 0 };
    Ref<Probe> probe = Probe::create("shared");
    probe->addDestructionObserverForTesting([&] { ++destroyed; });

    onThreadsAtOnce(threadCount, [&](int) {
        // Each iteration makes two retains (copy, pointer) and releases both at the end of the
        // loop body; the move adds none. With 8 threads doing 20000 iterations, one lost update
        // would show as a count other than 1.
        for (int i = 0; i < 20000; ++i) {
            Ref<Probe> copy = probe;
            RefPtr<Probe> pointer = copy;
            Ref<Probe> moved = std::move(copy);
        }
    });

    EXPECT_EQ(probe->retainCount(), 1);
    EXPECT_EQ(destroyed.load(), 0);
}

TEST(RefCountingThreads, TheLastOfManyRacingReleasesDestroysExactlyOnceOnItsOwnThread)
{
    for (int round = 0; round < 20; ++round) {
        // thread_local gives each worker its own flag, set only on the thread that runs the
        // observer; being static, the lambdas can use it without capturing it.
        static thread_local bool destroyedHere = false;
        std::atomic<int> destroyed { 0 };
        std::atomic<int> threadsThatSawDestruction { 0 };
        std::vector<RefPtr<Probe>> references;
        {
            Ref<Probe> probe = Probe::create();
            probe->addDestructionObserverForTesting([&] {
                ++destroyed;
                destroyedHere = true;
            });
            // Each of the 8 RefPtrs takes a reference; leaving the block drops probe's own, so the
            // workers' releases are the only ones left and the last of them must destroy.
            for (int i = 0; i < threadCount; ++i)
                references.emplace_back(probe);
        }
        onThreadsAtOnce(threadCount, [&](int index) {
            destroyedHere = false;
            references[index] = nullptr;
            // The observer ran inside this thread's release, or not at all on this thread.
            if (destroyedHere)
                ++threadsThatSawDestruction;
        });
        // ASSERT stops the rounds at the first failure instead of repeating it in every later
        // round.
        ASSERT_EQ(destroyed.load(), 1);
        ASSERT_EQ(threadsThatSawDestruction.load(), 1);
    }
}

TEST(RefCountingThreads, AReferenceHandedToAnotherThreadIsDestroyedThere)
{
    std::thread::id destroyedOn;
    Ref<Probe> probe = Probe::create();
    probe->addDestructionObserverForTesting([&] { destroyedOn = std::this_thread::get_id(); });
    std::thread::id releasingThread;
    // The only reference moves into the lambda's capture, so the main thread keeps none.
    std::thread thread([reference = std::move(probe), &releasingThread]() mutable {
        releasingThread = std::this_thread::get_id();
        // Moving out of the capture makes the final release happen here, inside the thread body.
        Ref<Probe> last = std::move(reference);
    });
    thread.join();
    EXPECT_EQ(destroyedOn, releasingThread);
    EXPECT_NE(destroyedOn, std::this_thread::get_id());
}

TEST(BlockThreads, CapturedStateIsDestroyedOnTheThreadOfTheLastRelease)
{
    std::thread::id destroyedOn;
    RefPtr<Block<void()>> block;
    {
        Ref<Probe> captured = Probe::create();
        captured->addDestructionObserverForTesting([&] { destroyedOn = std::this_thread::get_id(); });
        // The lambda copies captured, so once this scope ends the block's state is what keeps the
        // Probe alive.
        block = Block<void()>::create([captured] {});
    }
    std::latch copied(1);
    std::latch lentReferenceDropped(1);
    std::thread::id workerId;
    std::thread worker([&] {
        workerId = std::this_thread::get_id();
        // The worker takes its own reference to the block before the main thread drops its, which
        // is what keeps the captures alive after block = nullptr.
        Ref<Block<void()>> own = block->copy();
        copied.count_down();
        // Waits until the main thread has dropped its reference, so the worker's release is the
        // last one.
        lentReferenceDropped.wait();
        (*own)();
        // Leaving the scope drops the last reference, here.
    });
    // The main thread clears block only after the worker has copied it; clearing earlier could
    // leave the worker dereferencing null.
    copied.wait();
    block = nullptr;
    EXPECT_EQ(destroyedOn, std::thread::id()) << "the worker's copy keeps the captures alive";
    lentReferenceDropped.count_down();
    worker.join();
    EXPECT_EQ(destroyedOn, workerId);
}

// Obtained for the first time by racing threads.
class RacedClass final : public NSObject {
public:
    static const Class& classObject()
    {
        // A function-local static is initialized once even when threads race to it, so
        // registerClass runs once and later callers get the same reference.
        static const Class& cls = ClassBuilder<RacedClass>("RacedClass", &NSObject::classObject(), [] {
            return initialize(adoptRef(*new RacedClass));
        }).registerClass();
        return cls;
    }

private:
    RacedClass() = default;
};

TEST(ClassTableThreads, AClassEntersTheTableOnceWhenManyThreadsFirstObtainIt)
{
    // The class table is process-wide and classObject keeps its result, so a second run in the
    // same process would find the class already registered.
    ASSERT_EQ(Class::lookup("RacedClass"), nullptr) << "a class is first obtained once a process; run this case once";
    std::mutex lock;
    std::set<const Class*> obtained;
    std::atomic<int> lookupsThatFoundAnother { 0 };
    onThreadsAtOnce(2 * threadCount, [&](int index) {
        // Odd indices read the table while even ones obtain the class, so lookups race the
        // insertion.
        if (index % 2) {
            // Readers of the table while it is written: absent, or the one class.
            const Class* found = Class::lookup("RacedClass");
            const Class* again = Class::lookup("RacedClass");
            // Counts a lookup that found a class under another name, or two lookups by one thread
            // that disagree.
            if ((found && found->name() != "RacedClass") || (found && again != found))
                ++lookupsThatFoundAnother;
            return;
        }
        const Class& cls = RacedClass::classObject();
        // The set is shared by all writer threads; it must end with a single address.
        std::lock_guard guard(lock);
        obtained.insert(&cls);
    });
    ASSERT_EQ(obtained.size(), 1u);
    EXPECT_EQ(lookupsThatFoundAnother.load(), 0);
    EXPECT_EQ(Class::lookup("RacedClass"), *obtained.begin());
    EXPECT_EQ(NSClassFromString(NSString::create("RacedClass").ptr()), *obtained.begin());
    // makeInstance runs the factory given to ClassBuilder, so the instance should be a RacedClass.
    Ref<RTObject> instance = (*obtained.begin())->makeInstance();
    EXPECT_NE(dynamic_cast<RacedClass*>(instance.ptr()), nullptr);
}

TEST(AutoreleasePoolThreads, EachThreadHasScopesOfItsOwn)
{
    std::vector<std::string> log;
    std::mutex logLock;
    auto note = [&](std::string line) {
        std::lock_guard guard(logLock);
        log.push_back(std::move(line));
    };
    AutoreleasePool mainScope;
    std::thread worker([&] {
        // mainScope is open on the main thread, yet the worker starts at depth 0.
        EXPECT_EQ(AutoreleasePool::depth(), 0u);
        {
            AutoreleasePool workerScope;
            Ref<Probe> probe = Probe::create();
            std::thread::id self = std::this_thread::get_id();
            probe->addDestructionObserverForTesting([&, self] {
                note(std::this_thread::get_id() == self ? "released on the worker" : "released elsewhere");
            });
            // The pool takes over the only reference; closing workerScope releases it, on the
            // worker, before the note after the block.
            AutoreleasePool::autorelease(std::move(probe));
        }
        note("worker scope closed");
    });
    worker.join();
    EXPECT_EQ(log, (std::vector<std::string> { "released on the worker", "worker scope closed" }));
}

TEST(PlatformJournalThreads, LinesFromManyThreadsAreAllKeptEachThreadInItsOrder)
{
    PlatformJournal::clear();
    constexpr int linesPerThread = 500;
    onThreadsAtOnce(threadCount, [&](int index) {
        for (int line = 0; line < linesPerThread; ++line)
            PlatformJournal::record(std::to_string(index) + " " + std::to_string(line));
    });
    std::vector<std::string> entries = PlatformJournal::entries();
    PlatformJournal::clear();
    ASSERT_EQ(entries.size(), static_cast<size_t>(threadCount * linesPerThread));
    // Maps a thread index to its next expected line; operator[] starts a missing key at 0.
    std::map<int, int> nextLine;
    for (const std::string& entry : entries) {
        // Each entry is the thread index, a blank, then the line number, for example "3 41".
        size_t blank = entry.find(' ');
        int thread = std::stoi(entry.substr(0, blank));
        int line = std::stoi(entry.substr(blank + 1));
        // Threads' lines may interleave, but each thread's own lines must appear as 0, 1, 2 and so
        // on; with the size check above, no line may be lost.
        ASSERT_EQ(line, nextLine[thread]) << "thread " << thread << " out of order";
        ++nextLine[thread];
    }
}

TEST(NSExceptionThreadsDeathTest, AnExceptionThatEscapesAnyThreadEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exception raised on the spawned thread is not caught; the process must exit with code 1
    // and print this message.
    EXPECT_EXIT(
        {
            std::thread thread([] { NSException::raise("Name", "Why"); });
            thread.join();
        },
        testing::ExitedWithCode(1), "Terminating app due to uncaught exception 'Name', reason: 'Why'");
}

} // namespace
