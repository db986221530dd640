#pragma once

#include "dispatch/DispatchQueue.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <iterator>
#include <mutex>

// A one-shot event that any thread may set and any thread may wait for. A wait gives up after a
// generous time so that a fault shows as a failed expectation rather than a hung run.
class Event {
public:
    void set()
    {
        {
            std::lock_guard lock(m_lock);
            m_isSet = true;
        }
        m_condition.notify_all();
    }

    [[nodiscard]] bool wait(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock lock(m_lock);
        return m_condition.wait_for(lock, timeout, [this] { return m_isSet; });
    }

    bool isSet()
    {
        std::lock_guard lock(m_lock);
        return m_isSet;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_condition;
    bool m_isSet = false;
};

// How many threads the process has now.
inline size_t processThreadCount()
{
    auto tasks = std::filesystem::directory_iterator("/proc/self/task");
    return static_cast<size_t>(std::distance(begin(tasks), end(tasks)));
}

// Serves the main queue until the process is back to `count` threads. A thread that has been
// joined may still be leaving the kernel's list for a moment, so this waits rather than checks.
[[nodiscard]] inline bool waitForProcessThreadCount(size_t count)
{
    return DispatchQueue::runMainQueueUntil(
        [count] { return processThreadCount() == count; }, std::chrono::seconds(10));
}

// Serves the main queue until every queue of the process is idle.
[[nodiscard]] inline bool waitForAllQueuesIdle()
{
    return DispatchQueue::runMainQueueUntil([] { return DispatchQueue::allQueuesIdle(); }, std::chrono::seconds(10));
}
