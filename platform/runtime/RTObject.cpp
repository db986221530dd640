/*
 * Implements the atomic reference count, plus a process-wide count of live objects kept by the
 * constructor and destructor. The release that takes the count from one to zero runs the
 * destruction observers and then deletes the object. A retain or release on an object with no
 * reference left aborts.
 */
#include "RTObject.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<int64_t> liveObjects { 0 };
}

RTObject::RTObject() noexcept { liveObjects.fetch_add(1, std::memory_order_relaxed); }

RTObject::~RTObject() { liveObjects.fetch_sub(1, std::memory_order_relaxed); }

void RTObject::retain() const noexcept
{
    int32_t previous = m_retainCount.fetch_add(1, std::memory_order_relaxed);
    if (previous <= 0) {
        std::fputs("RTObject: retain of an object that is being destroyed\n", stderr);
        std::abort();
    }
}

void RTObject::release() const noexcept
{
    // acq_rel makes every earlier write by other holders visible to the thread that goes on to
    // delete.
    int32_t previous = m_retainCount.fetch_sub(1, std::memory_order_acq_rel);
    if (previous > 1)
        return;
    if (previous != 1) {
        std::fputs("RTObject: release of an object with no reference left\n", stderr);
        std::abort();
    }
    std::vector<std::function<void()>> observers;
    {
        std::lock_guard lock(m_observersLock);
        observers.swap(m_destructionObservers);
    }
    for (auto& observer : observers)
        observer();
    delete this;
}

int32_t RTObject::retainCount() const noexcept { return m_retainCount.load(std::memory_order_acquire); }

void RTObject::addDestructionObserverForTesting(std::function<void()> observer) const
{
    std::lock_guard lock(m_observersLock);
    m_destructionObservers.push_back(std::move(observer));
}

int64_t RTObject::liveObjectCountForTesting() noexcept { return liveObjects.load(std::memory_order_acquire); }
