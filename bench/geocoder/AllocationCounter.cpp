/*
 * Counts the process's global allocations by replacing every form of operator new and delete with
 * malloc, aligned_alloc and free. Each call is tallied in a per-thread slot only while isCounting
 * is set. start() zeroes all slots before it sets the flag, and stop() clears the flag before it
 * sums the slots.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Threads past this count share slots. The counters stay atomic, so sums stay exact and only
// contention grows.
constexpr size_t slotCount = 64;

// Each slot gets its own 64-byte-aligned block, so two threads' counters never share one.
struct alignas(64) Slot {
    std::atomic<uint64_t> allocations { 0 };
    std::atomic<uint64_t> deallocations { 0 };
};

// Plain static storage: operator new runs before any dynamic initializer, and after the last
// destructor.
Slot slots[slotCount];
std::atomic<bool> isCounting { false };
std::atomic<size_t> nextSlot { 0 };
// A constant initializer, so reading it needs no thread-local set-up (which could allocate).
thread_local size_t threadSlot = slotCount;

Slot& slotOfThisThread()
{
    // The first use on a thread takes the next slot round-robin. For example, the 65th thread gets
    // 64 % 64 = 0 and shares slot 0.
    if (threadSlot == slotCount)
        threadSlot = nextSlot.fetch_add(1, std::memory_order_relaxed) % slotCount;
    return slots[threadSlot];
}

void countAllocation()
{
    // Allocations made before start() or after stop() are not tallied.
    if (isCounting.load(std::memory_order_relaxed))
        slotOfThisThread().allocations.fetch_add(1, std::memory_order_relaxed);
}

void countDeallocation()
{
    if (isCounting.load(std::memory_order_relaxed))
        slotOfThisThread().deallocations.fetch_add(1, std::memory_order_relaxed);
}

void* allocate(size_t size)
{
    countAllocation();
    // A zero-size new asks malloc for 1 byte.
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void* allocateAligned(size_t size, std::align_val_t alignment)
{
    countAllocation();
    auto align = static_cast<size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    size_t rounded = ((size ? size : 1) + align - 1) / align * align;
    if (void* memory = std::aligned_alloc(align, rounded))
        return memory;
    throw std::bad_alloc();
}

void deallocate(void* memory) noexcept
{
    // Deleting null is neither counted nor freed.
    if (!memory)
        return;
    countDeallocation();
    std::free(memory);
}

} // namespace

void AllocationCounter::start()
{
    for (auto& slot : slots) {
        slot.allocations.store(0, std::memory_order_relaxed);
        slot.deallocations.store(0, std::memory_order_relaxed);
    }
    // Set only after every slot is zeroed.
    isCounting.store(true, std::memory_order_release);
}

AllocationCounter::Counts AllocationCounter::stop()
{
    isCounting.store(false, std::memory_order_release);
    // Sums every slot, so the result covers all threads together.
    Counts counts;
    for (auto& slot : slots) {
        counts.allocations += slot.allocations.load(std::memory_order_relaxed);
        counts.deallocations += slot.deallocations.load(std::memory_order_relaxed);
    }
    return counts;
}

// The replaceable global allocation functions, every form of them.

void* operator new(size_t size) { return allocate(size); }
void* operator new[](size_t size) { return allocate(size); }
void* operator new(size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }
void* operator new[](size_t size, std::align_val_t alignment) { return allocateAligned(size, alignment); }

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms turn bad_alloc into null. The attempt was counted before malloc ran, so a
    // failed one still counts.
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The array nothrow form forwards to the scalar one, so it is counted once.
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }

void* operator new(size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return allocateAligned(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void* operator new[](size_t size, std::align_val_t alignment, const std::nothrow_t& tag) noexcept
{
    return operator new(size, alignment, tag);
}

// Every delete form ends in free. Sizes and alignments are ignored, since free releases memory
// from both malloc and aligned_alloc.
void operator delete(void* memory) noexcept { deallocate(memory); }
void operator delete[](void* memory) noexcept { deallocate(memory); }
void operator delete(void* memory, size_t) noexcept { deallocate(memory); }
void operator delete[](void* memory, size_t) noexcept { deallocate(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { deallocate(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { deallocate(memory); }
void operator delete(void* memory, size_t, std::align_val_t) noexcept { deallocate(memory); }
void operator delete[](void* memory, size_t, std::align_val_t) noexcept { deallocate(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { deallocate(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { deallocate(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { deallocate(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { deallocate(memory); }
