#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// The reference-counted root of every platform object.
//
// Counts are atomic: an object may be retained on one thread and released on another, and the
// release that brings the count to zero destroys the object on that thread. A new object starts
// with one reference, which its factory adopts into a Ref<T> (see Ref.h). Tests read the count with
// retainCount() and see the moment of destruction through addDestructionObserverForTesting().
class RTObject {
public:
    RTObject(const RTObject&) = delete;
    RTObject& operator=(const RTObject&) = delete;

    void retain() const noexcept;
    void release() const noexcept;
    [[nodiscard]] int32_t retainCount() const noexcept;

    // The observer runs once, on the thread of the last release, before any member is destroyed.
    void addDestructionObserverForTesting(std::function<void()> observer) const;

    // How many platform objects are alive in the process; a test compares it before and after.
    [[nodiscard]] static int64_t liveObjectCountForTesting() noexcept;

protected:
    RTObject() noexcept;
    virtual ~RTObject();

private:
    mutable std::atomic<int32_t> m_retainCount { 1 };
    mutable std::mutex m_observersLock;
    mutable std::vector<std::function<void()>> m_destructionObservers;
};
