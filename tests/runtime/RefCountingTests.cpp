/*
 * Exercises reference-counted ownership of runtime objects: a Ref holds one reference, a RefPtr
 * holds one or none, copies retain, moves transfer, and the last release runs destruction
 * observers before the object dies. Every case works on Probe objects. The fixture notes the
 * live-object count in SetUp and expects the same count in TearDown, so a leaked or
 * early-destroyed object fails a case even when its own checks pass. Destruction observers write
 * into a vector, which shows when objects die and in what order.
 */
#include "Probe.h"

#include "runtime/Ref.h"
#include "runtime/RefPtr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Counts live objects from the start of each case, so that a case that leaks or destroys too
// early shows up as a count that does not come back.
class RefCountingTest : public testing::Test {
protected:
    void SetUp() override { m_liveAtStart = RTObject::liveObjectCountForTesting(); }
    // Runs after the case body's locals are gone, so every Ref the case made must have been
    // released by then.
    void TearDown() override { EXPECT_EQ(RTObject::liveObjectCountForTesting(), m_liveAtStart); }

    int64_t liveSinceStart() const { return RTObject::liveObjectCountForTesting() - m_liveAtStart; }

    // The observer holds the log by reference, so the log must outlive the watched object; each
    // case that calls watch declares its log before the object for this reason.
    static void watch(const RTObject& object, std::vector<std::string>& log, std::string name)
    {
        object.addDestructionObserverForTesting([&log, name] { log.push_back("destroyed " + name); });
    }

private:
    int64_t m_liveAtStart = 0;
};

TEST_F(RefCountingTest, FactoryAdoptsTheFirstReferenceAndTheLastReleaseDestroys)
{
    std::vector<std::string> log;
    {
        Ref<Probe> probe = Probe::create("a");
        watch(probe, log, "a");
        // create adopts the one reference made by new, so the count starts at 1, not 2.
        EXPECT_EQ(probe->retainCount(), 1);
        EXPECT_EQ(liveSinceStart(), 1);
        // Pushed just before the scope closes; the expected log shows that destruction happens at
        // the closing brace, after this line.
        log.push_back("leaving scope");
    }
    EXPECT_EQ(log, (std::vector<std::string> { "leaving scope", "destroyed a" }));
    EXPECT_EQ(liveSinceStart(), 0);
}

TEST_F(RefCountingTest, CopyTakesAReferenceAndMoveTransfersIt)
{
    Ref<Probe> probe = Probe::create();
    Probe* object = probe.ptr();
    {
        Ref<Probe> copy = probe;
        EXPECT_EQ(object->retainCount(), 2);
        EXPECT_EQ(copy.ptr(), object);

        Ref<Probe> moved = std::move(copy);
        // The move hands copy's reference to moved, so the count stays at 2: probe and moved.
        EXPECT_EQ(object->retainCount(), 2);
        EXPECT_EQ(moved.ptr(), object);
        EXPECT_EQ(copy.ptr(), nullptr); // a moved-from Ref holds nothing.
    }
    // Leaving the block releases moved; copy is already empty and releases nothing, so the count
    // is back to 1.
    EXPECT_EQ(object->retainCount(), 1);
}

TEST_F(RefCountingTest, AssigningARefReleasesTheObjectItHeld)
{
    std::vector<std::string> log;
    Ref<Probe> held = Probe::create("first");
    watch(held, log, "first");
    Ref<Probe> second = Probe::create("second");

    // Assignment releases first's only reference, which destroys it at once, and retains second,
    // which now has 2.
    held = second;
    EXPECT_EQ(log, (std::vector<std::string> { "destroyed first" }));
    EXPECT_EQ(second->retainCount(), 2);

    // The temporary's reference is moved into held, so third has 1, and second drops back to 1
    // when held lets go of it.
    held = Probe::create("third");
    EXPECT_EQ(second->retainCount(), 1);
    EXPECT_EQ(held->name(), "third");
    EXPECT_EQ(held->retainCount(), 1);
}

TEST_F(RefCountingTest, SelfAssignmentKeepsTheCount)
{
    Ref<Probe> probe = Probe::create();
    Ref<Probe>& alias = probe;
    // If assignment released the old object before retaining the new one, self-assignment would
    // destroy an object whose count is 1; the count staying at 1 also shows that no extra retain
    // is left behind.
    probe = alias;
    EXPECT_EQ(probe->retainCount(), 1);
    probe = std::move(alias);
    EXPECT_EQ(probe->retainCount(), 1);

    RefPtr<Probe> pointer = Probe::create();
    RefPtr<Probe>& pointerAlias = pointer;
    pointer = pointerAlias;
    EXPECT_EQ(pointer->retainCount(), 1);
    // Self move-assignment must leave the RefPtr non-null; the ASSERT stops the case before the
    // dereference if it does not.
    pointer = std::move(pointerAlias);
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->retainCount(), 1);
}

TEST_F(RefCountingTest, RefFromABorrowedObjectTakesItsOwnReference)
{
    Ref<Probe> probe = Probe::create();
    Probe& borrowed = probe.get();
    // Building a Ref from a plain reference retains, unlike adoptRef, so two Refs now share the
    // object.
    Ref<Probe> own(borrowed);
    EXPECT_EQ(probe->retainCount(), 2);
}

TEST_F(RefCountingTest, RefToADerivedClassConvertsToItsBase)
{
    Ref<DerivedProbe> derived = DerivedProbe::create();
    Ref<Probe> copied = derived;
    EXPECT_EQ(derived->retainCount(), 2);
    EXPECT_EQ(copied->name(), "derived");

    // The temporary Ref<DerivedProbe> copies derived (count 3) and is then moved into moved, so
    // the count stays at 3.
    Ref<Probe> moved = Ref<DerivedProbe>(derived);
    EXPECT_EQ(derived->retainCount(), 3);

    // Building a RefPtr from a raw pointer retains, giving 4; the conversion to RefPtr<Probe>
    // moves that reference instead of adding another.
    RefPtr<Probe> pointer = RefPtr<DerivedProbe>(derived.ptr());
    EXPECT_EQ(derived->retainCount(), 4);
}

TEST_F(RefCountingTest, LeakRefHandsTheReferenceOverAndAdoptRefTakesItBack)
{
    std::vector<std::string> log;
    Probe* leaked = nullptr;
    {
        Ref<Probe> probe = Probe::create("leaked");
        watch(probe, log, "leaked");
        // leakRef empties probe without releasing, so leaving the scope destroys nothing; the one
        // reference now belongs to whoever holds the raw pointer.
        leaked = probe.leakRef();
    }
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(leaked->retainCount(), 1);
    {
        // adoptRef takes over that reference without retaining, so the count stays at 1 and the
        // end of this scope destroys the object.
        Ref<Probe> adopted = adoptRef(*leaked);
        EXPECT_EQ(adopted->retainCount(), 1);
    }
    EXPECT_EQ(log, (std::vector<std::string> { "destroyed leaked" }));
}

TEST_F(RefCountingTest, RefPtrIsAbsentOrOwnsOneReference)
{
    RefPtr<Probe> absent;
    EXPECT_FALSE(absent);
    EXPECT_EQ(absent.get(), nullptr);
    EXPECT_TRUE(absent == nullptr);
    RefPtr<Probe> fromNull(static_cast<Probe*>(nullptr));
    EXPECT_FALSE(fromNull);

    Ref<Probe> probe = Probe::create();
    RefPtr<Probe> copy = probe;
    EXPECT_EQ(probe->retainCount(), 2);
    RefPtr<Probe> copyOfCopy = copy;
    EXPECT_EQ(probe->retainCount(), 3);
    EXPECT_TRUE(copy == copyOfCopy);

    // Moving does not change the count: probe, copyOfCopy and moved hold the 3 references.
    RefPtr<Probe> moved = std::move(copy);
    EXPECT_EQ(probe->retainCount(), 3);
    EXPECT_FALSE(copy); // a moved-from RefPtr is absent.

    // Assigning null releases the held reference, so 3 becomes 2.
    moved = nullptr;
    EXPECT_FALSE(moved);
    EXPECT_EQ(probe->retainCount(), 2);
}

TEST_F(RefCountingTest, RefPtrFromAMovedRefTakesOverItsReference)
{
    Ref<Probe> probe = Probe::create();
    Probe* object = probe.ptr();
    // The Ref's reference moves into the RefPtr, so the count stays at 1 and probe is left empty.
    RefPtr<Probe> pointer = std::move(probe);
    EXPECT_EQ(pointer.get(), object);
    EXPECT_EQ(object->retainCount(), 1);
}

TEST_F(RefCountingTest, ReleaseNonNullTransfersWithoutCounting)
{
    std::vector<std::string> log;
    RefPtr<Probe> pointer = Probe::create("p");
    watch(*pointer, log, "p");
    Probe* object = pointer.get();
    {
        // releaseNonNull moves the reference out as a Ref without touching the count, leaving
        // pointer null.
        Ref<Probe> owned = pointer.releaseNonNull();
        EXPECT_FALSE(pointer);
        EXPECT_EQ(owned.ptr(), object);
        EXPECT_EQ(owned->retainCount(), 1);
    }
    EXPECT_EQ(log, (std::vector<std::string> { "destroyed p" }));
}

TEST_F(RefCountingTest, DestructionObserversRunOnceInOrderWhileTheObjectIsStillAlive)
{
    std::vector<std::string> log;
    int64_t liveDuringObserver = -1;
    {
        Ref<Probe> probe = Probe::create("watched");
        probe->addDestructionObserverForTesting([&] {
            log.push_back("first");
            liveDuringObserver = liveSinceStart();
        });
        probe->addDestructionObserverForTesting([&] { log.push_back("second"); });
        // other first shares probe (count 2) and is then reassigned (back to 1), so no observer
        // may run yet.
        Ref<Probe> other = probe;
        other = Probe::create();
        EXPECT_TRUE(log.empty());
    }
    EXPECT_EQ(log, (std::vector<std::string> { "first", "second" }));
    // Locals die in reverse order, so other's fresh Probe is gone before probe's observers run;
    // the 1 counted is the watched object itself, still alive.
    EXPECT_EQ(liveDuringObserver, 1);
}

TEST_F(RefCountingTest, EqualityComparesIdentity)
{
    Ref<Probe> a = Probe::create("same");
    Ref<Probe> b = Probe::create("same");
    Ref<Probe> alsoA = a;
    EXPECT_TRUE(a == alsoA);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a == a.ptr());
    // Two distinct objects with equal names still compare unequal, because equality compares
    // pointers.
    EXPECT_FALSE(RefPtr<Probe>(a) == RefPtr<Probe>(b));

    // swap exchanges the held objects, so b now holds the one alsoA shares.
    a.swap(b);
    EXPECT_TRUE(b == alsoA);
}

using RefCountingDeathTest = RefCountingTest;

TEST_F(RefCountingDeathTest, RetainingAnObjectBeingDestroyedEndsTheProcess)
{
    // The threadsafe style runs the death statement in a newly started copy of the test binary
    // instead of a plain fork of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Ref<Probe> probe = Probe::create();
            Probe* object = probe.ptr();
            // A destruction observer that resurrects the object would leave a dangling reference.
            probe->addDestructionObserverForTesting([object] { object->retain(); });
        },
        "retain of an object that is being destroyed");
}

} // namespace
