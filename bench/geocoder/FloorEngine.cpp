/*
 * Runs FloorEngine on three threads. The caller's thread runs run() and waits, the worker answers
 * work items, and the JavaScript thread loops over posted tasks and otherwise blocks in its GLib
 * main context. A script's work() call makes a deferred promise, keeps its resolve and reject
 * under a fresh number, and queues that number for the worker. The worker posts a settle task
 * back, which resolves the promise on the JavaScript thread. The script's done() call stores the
 * outcome and wakes the waiting run().
 */
#include "FloorEngine.h"

#include <glib.h>

#include <vector>

namespace {

// The engine that the JavaScript thread running now belongs to: the engine's plain function
// callbacks carry no pointer of their own.
thread_local FloorEngine* currentEngine = nullptr;

// Any exception thrown while converting is dropped.
std::string stringOf(JSContextRef context, JSValueRef value)
{
    JSStringRef string = JSValueToStringCopy(context, value, nullptr);
    if (!string)
        return "(no string form)";
    // The buffer is sized for the longest UTF-8 form, terminator included.
    std::vector<char> buffer(JSStringGetMaximumUTF8CStringSize(string));
    JSStringGetUTF8CString(string, buffer.data(), buffer.size());
    JSStringRelease(string);
    return buffer.data();
}

void setFunction(JSContextRef context, const char* name, JSObjectCallAsFunctionCallback callback)
{
    JSStringRef functionName = JSStringCreateWithUTF8CString(name);
    JSObjectRef function = JSObjectMakeFunctionWithCallback(context, functionName, callback);
    JSObjectSetProperty(
        context, JSContextGetGlobalObject(context), functionName, function, kJSPropertyAttributeNone, nullptr);
    // Released only after the property is set, since both calls use the name.
    JSStringRelease(functionName);
}

} // namespace

FloorEngine::FloorEngine()
    : m_mainContext(g_main_context_new())
{
    m_worker = std::thread([this] { runWorker(); });
    m_javaScriptThread = std::thread([this] { runJavaScriptThread(); });
    // Posted after both threads start and before any run() can post, so the context exists before
    // any script task.
    post([this] { createContext(); });
}

FloorEngine::~FloorEngine()
{
    {
        std::lock_guard lock(m_workLock);
        m_workerIsStopping = true;
    }
    m_workArrived.notify_all();
    m_worker.join();

    // Posted before m_isStopping is set. The JavaScript thread breaks only when its queue is
    // empty, so this task still runs before the thread exits.
    post([this] { releaseContext(); });
    {
        std::lock_guard lock(m_tasksLock);
        m_isStopping = true;
    }
    // Wakes the thread if it is blocked in g_main_context_iteration, so that it sees m_isStopping.
    g_main_context_wakeup(m_mainContext);
    m_javaScriptThread.join();
    // Freed only after the JavaScript thread has popped it as its default and ended.
    g_main_context_unref(m_mainContext);
}

bool FloorEngine::run(const std::string& script, std::string& failure)
{
    {
        std::lock_guard lock(m_runLock);
        // Cleared before posting, so the end of an earlier run cannot satisfy this wait.
        m_runHasEnded = false;
    }
    // The script is copied into the task, so it outlives the caller's string.
    post([this, script] {
        JSStringRef source = JSStringCreateWithUTF8CString(script.c_str());
        JSValueRef exception = nullptr;
        JSEvaluateScript(m_context, source, nullptr, nullptr, 1, &exception);
        JSStringRelease(source);
        // Only a synchronous throw ends the run here. Otherwise the wait below ends only when the
        // script calls done().
        if (exception)
            finishRun(false, stringOf(m_context, exception));
    });
    std::unique_lock lock(m_runLock);
    m_runEnded.wait(lock, [&] { return m_runHasEnded; });
    failure = m_runFailure;
    return m_runWentWell;
}

void FloorEngine::post(Task task)
{
    {
        std::lock_guard lock(m_tasksLock);
        m_tasks.push_back(std::move(task));
    }
    // Wakes the context after unlocking, so a blocking iteration returns and the loop sees the
    // task.
    g_main_context_wakeup(m_mainContext);
}

void FloorEngine::finishRun(bool ok, std::string failure)
{
    {
        std::lock_guard lock(m_runLock);
        m_runHasEnded = true;
        m_runWentWell = ok;
        m_runFailure = std::move(failure);
    }
    m_runEnded.notify_all();
}

void FloorEngine::runJavaScriptThread()
{
    // Before any engine call, so that the engine ties its timers to this context.
    g_main_context_push_thread_default(m_mainContext);
    currentEngine = this;
    while (true) {
        Task task;
        {
            std::lock_guard lock(m_tasksLock);
            // Queued tasks take precedence over stopping, so the queue is drained before the loop
            // ends.
            if (!m_tasks.empty()) {
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            } else if (m_isStopping) {
                break;
            }
        }
        if (!task) {
            // A wakeup that came since the check makes this return at once.
            g_main_context_iteration(m_mainContext, TRUE);
            continue;
        }
        // Runs outside the lock, so a task may post further tasks.
        task();
    }
    currentEngine = nullptr;
    g_main_context_pop_thread_default(m_mainContext);
}

void FloorEngine::createContext()
{
    m_context = JSGlobalContextCreate(nullptr);
    setFunction(m_context, "work", work);
    setFunction(m_context, "done", done);
}

void FloorEngine::releaseContext()
{
    // Unprotects the functions of every promise still waiting before the context goes.
    for (auto& [id, pending] : m_pendingPromises) {
        JSValueUnprotect(m_context, pending.resolve);
        JSValueUnprotect(m_context, pending.reject);
    }
    m_pendingPromises.clear();
    JSGlobalContextRelease(m_context);
    m_context = nullptr;
}

JSValueRef FloorEngine::work(JSContextRef context, JSObjectRef, JSObjectRef, size_t argumentCount,
    const JSValueRef arguments[], JSValueRef* exception)
{
    FloorEngine& engine = *currentEngine;
    // A missing argument becomes 0. A conversion exception is ignored and yields NaN.
    double latitude = argumentCount > 0 ? JSValueToNumber(context, arguments[0], nullptr) : 0;
    double longitude = argumentCount > 1 ? JSValueToNumber(context, arguments[1], nullptr) : 0;
    JSObjectRef resolve = nullptr;
    JSObjectRef reject = nullptr;
    JSObjectRef promise = JSObjectMakeDeferredPromise(context, &resolve, &reject, exception);
    // If the promise cannot be made, the script receives the exception that was filled in.
    if (!promise)
        return nullptr;
    JSValueProtect(context, resolve);
    JSValueProtect(context, reject);
    // Numbers start at 1 and increase. Only this thread touches the table and the counter.
    uint64_t promiseID = engine.m_nextPromiseID++;
    engine.m_pendingPromises.emplace(promiseID, PendingPromise { resolve, reject });
    {
        std::lock_guard lock(engine.m_workLock);
        engine.m_work.push_back({ promiseID, latitude, longitude });
    }
    // Notifies after unlocking, and one waiter is enough since there is a single worker.
    engine.m_workArrived.notify_one();
    return promise;
}

JSValueRef FloorEngine::done(
    JSContextRef context, JSObjectRef, JSObjectRef, size_t argumentCount, const JSValueRef arguments[], JSValueRef*)
{
    // A missing or falsy first argument means failure. A missing message becomes an empty string.
    bool ok = argumentCount > 0 && JSValueToBoolean(context, arguments[0]);
    currentEngine->finishRun(ok, argumentCount > 1 ? stringOf(context, arguments[1]) : std::string());
    return JSValueMakeUndefined(context);
}

void FloorEngine::settle(uint64_t promiseID, const char* answer)
{
    auto it = m_pendingPromises.find(promiseID);
    // A number no longer in the table, for example after releaseContext cleared it, is ignored.
    if (it == m_pendingPromises.end())
        return;
    PendingPromise pending = it->second;
    m_pendingPromises.erase(it);
    JSStringRef string = JSStringCreateWithUTF8CString(answer);
    JSValueRef value = JSValueMakeString(m_context, string);
    JSStringRelease(string);
    JSValueRef exception = nullptr;
    // At the top level, so the promise's reactions run before this returns.
    JSObjectCallAsFunction(m_context, pending.resolve, nullptr, 1, &value, &exception);
    JSValueUnprotect(m_context, pending.resolve);
    JSValueUnprotect(m_context, pending.reject);
}

void FloorEngine::runWorker()
{
    while (true) {
        Work item;
        {
            std::unique_lock lock(m_workLock);
            m_workArrived.wait(lock, [&] { return !m_work.empty() || m_workerIsStopping; });
            // Returns only when the queue is empty, so items queued before stopping are still
            // answered.
            if (m_work.empty())
                return;
            item = m_work.front();
            m_work.pop_front();
        }
        // The work itself is nothing: the floor measures the hand-over, not a lookup. The task
        // carries only the number, small enough for the function object to keep without
        // allocating.
        post([this, promiseID = item.promiseID] { settle(promiseID, "Europe/Paris"); });
    }
}
