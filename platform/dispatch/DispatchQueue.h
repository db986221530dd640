#pragma once

#include "foundation/NSObject.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A dispatch queue. A serial queue runs its tasks one at a time, in FIFO order, on a thread of
// its own. A concurrent queue runs ordinary tasks side by side on a few threads, and an
// exclusive (barrier) task alone: after every task queued before it has finished and before any
// queued after it starts. Each task runs inside an autorelease scope of its own.
//
// The main queue is served on the main thread: by the main loop (UIApplicationMain), or in tests
// by runMainQueueUntil(). Any thread may queue work on any queue. A queue shuts down when its last
// reference goes: tasks already queued still run, then its threads are joined.
class DispatchQueue final : public NSObject {
public:
    using Task = std::function<void()>;

    static const Class& classObject();
    static Ref<DispatchQueue> createSerial(std::string label);
    static Ref<DispatchQueue> createConcurrent(std::string label, size_t width = 4);
    static DispatchQueue& main();

    // The queue whose task is running on the calling thread, if any (the main queue on the main
    // thread while it runs main-queue work).
    static DispatchQueue* current();

    const std::string& label() const { return m_label; }
    bool isSerial() const { return m_width == 1; }
    bool isCurrent() const { return current() == this; }

    void async(Task);
    // Runs the task on the queue and waits for it. Called from a task of this same queue it would
    // wait for itself forever; that raises an NSInternalInconsistencyException instead.
    void sync(Task);
    void barrierAsync(Task);
    void barrierSync(Task);

    // No task queued or running.
    bool isIdle() const;

    // Every queue of the process (the main queue included) is idle.
    static bool allQueuesIdle();
    // Every queue is idle and no platform activity is outstanding, seen at one moment.
    static bool allWorkFinished();

    // Main thread only: serves the main queue until the condition holds (checked after each
    // task, and whenever platform state changes) or the timeout passes. Answers whether the
    // condition held.
    static bool runMainQueueUntil(
        const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(60));
    // Main thread only: runs the main-queue tasks queued by now (and any they queue), answers
    // how many ran.
    static size_t drainMainQueue();
    // Main thread only: runs one main-queue task, waiting until `deadline` for one to come, or
    // until notifyStateChanged() is called. Answers whether a task ran.
    static bool runOneMainQueueTask(std::chrono::steady_clock::time_point deadline);

    // Wakes whoever waits in the main loop to re-check the platform's state (a queue went idle,
    // an outstanding request ended).
    static void notifyStateChanged();

    ~DispatchQueue() override;

    // The queue's internals, shared with its worker threads.
    struct State;

private:
    DispatchQueue(std::string label, size_t width, bool isMain);

    void enqueue(Task, bool exclusive);
    void syncImpl(Task, bool exclusive);
    static void workerLoop(const std::shared_ptr<State>&);

    std::string m_label;
    size_t m_width;
    bool m_isMain;
    // Shared with the worker threads, so that a worker whose task released the queue's last
    // reference can finish the queued tasks after the queue object is gone.
    std::shared_ptr<State> m_state;
    std::vector<std::thread> m_threads;
};
