#pragma once

#include <cstdint>

// Counts the calls of the global operator new and operator delete, which this program replaces
// (AllocationCounter.cpp), while counting is on. Every thread of the process is counted: the
// script host's JavaScript thread, the module's queue and the main queue each do part of a round
// trip. Each thread counts in a slot of its own (one of many, on cache lines of their own), so that
// counting adds next to no contention between them.
//
// Only the C++ allocator is seen: the engine's own heap (garbage-collected cells, its malloc
// replacement) and GLib's allocations do not go through operator new.
//
// start() and stop() are for the benchmark's thread; other threads only count.
class AllocationCounter {
public:
    struct Counts {
        uint64_t allocations = 0;
        uint64_t deallocations = 0;
    };

    // Zeroes the counts and turns counting on.
    static void start();
    // Turns counting off and answers the counts since start().
    static Counts stop();
};
