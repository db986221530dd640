#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include <JavaScriptCore/JavaScript.h>

typedef struct _GMainContext GMainContext;

// The floor under the script host's round trip: the engine alone, with the least a promise method
// needs. A JavaScript thread of its own runs one context whose global `work(latitude, longitude)`
// answers a deferred promise and hands the two numbers to a worker thread; the worker posts the
// answer ("Europe/Paris") back, and the JavaScript thread settles the promise. `done(ok, message)`
// ends a run.
//
// Every engine call happens on the JavaScript thread, which makes its GLib main context the
// thread default before its first engine call and serves it whenever its task queue is empty (the
// engine's timers live there). Promises wait, protected, in a table under a number; the worker sees
// only the number and plain values. run() is for any other thread, one run at a time. The
// destructor stops the worker first, so that nothing posts to the JavaScript thread once it has
// released its context.
class FloorEngine {
public:
    FloorEngine();
    ~FloorEngine();
    FloorEngine(const FloorEngine&) = delete;
    FloorEngine& operator=(const FloorEngine&) = delete;

    // Evaluates `script` on the JavaScript thread and waits until it calls done(); answers whether
    // the run went well, and otherwise why not in `failure`.
    bool run(const std::string& script, std::string& failure);

private:
    using Task = std::function<void()>;

    struct Work {
        uint64_t promiseID;
        double latitude;
        double longitude;
    };

    struct PendingPromise {
        JSObjectRef resolve;
        JSObjectRef reject;
    };

    // Any thread.
    void post(Task);
    void finishRun(bool ok, std::string failure);

    // JavaScript thread.
    void runJavaScriptThread();
    void createContext();
    void releaseContext();
    void settle(uint64_t promiseID, const char* answer);
    static JSValueRef work(JSContextRef, JSObjectRef function, JSObjectRef thisObject, size_t argumentCount,
        const JSValueRef arguments[], JSValueRef* exception);
    static JSValueRef done(JSContextRef, JSObjectRef function, JSObjectRef thisObject, size_t argumentCount,
        const JSValueRef arguments[], JSValueRef* exception);

    // Worker thread.
    void runWorker();

    GMainContext* const m_mainContext;

    std::mutex m_tasksLock;
    std::deque<Task> m_tasks; // Guarded by m_tasksLock.
    bool m_isStopping = false; // Guarded by m_tasksLock.

    std::mutex m_workLock;
    std::condition_variable m_workArrived;
    std::deque<Work> m_work; // Guarded by m_workLock.
    bool m_workerIsStopping = false; // Guarded by m_workLock.

    std::mutex m_runLock;
    std::condition_variable m_runEnded;
    bool m_runHasEnded = false; // Guarded by m_runLock.
    bool m_runWentWell = false; // Guarded by m_runLock.
    std::string m_runFailure; // Guarded by m_runLock.

    // JavaScript thread only.
    JSGlobalContextRef m_context = nullptr;
    std::unordered_map<uint64_t, PendingPromise> m_pendingPromises;
    uint64_t m_nextPromiseID = 1;

    std::thread m_worker;
    std::thread m_javaScriptThread;
};
