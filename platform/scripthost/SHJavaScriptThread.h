#pragma once

#include "dispatch/PlatformActivity.h"
#include "foundation/NSObject.h"

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

typedef struct _GMainContext GMainContext;

// The JavaScript thread of one script runtime: every JavaScriptCore call of that runtime happens
// here, in the tasks that other threads post.
//
// The engine ties its deferred work (collection timers, finalization) to the thread-default GLib
// main context that exists at the first engine call on a thread, so the thread makes a context of
// its own and pushes it before it runs any task. It then runs the posted tasks in order, each in an
// autorelease scope, and waits in that context when none is left, so that the engine's timers are
// served between tasks. While a task is queued or running the thread holds a platform activity, so
// that the main loop does not end with script work still to do.
//
// Any thread may post. The owner (the script runtime, on the main thread) ends the thread with
// shutDown(), which runs one last task after every task already posted and refuses the rest; a
// refused task is dropped on the posting thread. References to the thread object may outlive the
// thread (a promise callback held by a module keeps one so that it can still try to post).
class SHJavaScriptThread final : public NSObject {
public:
    using Task = std::function<void()>;

    static const Class& classObject();
    static Ref<SHJavaScriptThread> create(std::string name);

    // Answers false, and drops the task, once shutDown() has been called.
    bool post(Task);

    // Queues `last` behind every accepted task, refuses any later post and waits until the thread has
    // run them all and ended. Not on this thread itself; called once.
    void shutDown(Task last);

    bool isCurrent() const { return std::this_thread::get_id() == m_threadId; }
    const std::string& name() const { return m_name; }

    ~SHJavaScriptThread() override;

private:
    explicit SHJavaScriptThread(std::string name);
    void run();

    const std::string m_name;
    GMainContext* m_context;
    std::mutex m_lock;
    std::deque<Task> m_tasks; // Guarded by m_lock.
    size_t m_unfinishedTasks = 0; // Queued or running; guarded by m_lock.
    bool m_isClosed = false; // Guarded by m_lock.
    std::optional<PlatformActivity::Token> m_activity; // Held while m_unfinishedTasks > 0.
    std::thread m_thread;
    std::thread::id m_threadId;
};
