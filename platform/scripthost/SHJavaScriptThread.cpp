#include "SHJavaScriptThread.h"

#include "runtime/AutoreleasePool.h"
#include "runtime/NSException.h"

#include <cstdio>
#include <cstdlib>
#include <glib.h>
#include <pthread.h>

const Class& SHJavaScriptThread::classObject()
{
    static const Class& cls
        = ClassBuilder<SHJavaScriptThread>("SHJavaScriptThread", &NSObject::classObject()).registerClass();
    return cls;
}

Ref<SHJavaScriptThread> SHJavaScriptThread::create(std::string name)
{
    return adoptRef(*new SHJavaScriptThread(std::move(name)));
}

SHJavaScriptThread::SHJavaScriptThread(std::string name)
    : m_name(std::move(name))
    , m_context(g_main_context_new())
{
    // The thread reads its own id (isCurrent()) only after it has taken the lock that is held here
    // until the id is set.
    std::lock_guard lock(m_lock);
    m_thread = std::thread([this] { run(); });
    m_threadId = m_thread.get_id();
}

SHJavaScriptThread::~SHJavaScriptThread()
{
    if (m_thread.joinable()) {
        // The owner shuts the thread down before it lets go; this is the path for an owner that
        // failed to, and it must not leave the thread running on a destroyed object.
        if (isCurrent()) {
            std::fputs("script host: the JavaScript thread was released from itself\n", stderr);
            std::abort();
        }
        shutDown({});
    }
    g_main_context_unref(m_context);
}

bool SHJavaScriptThread::post(Task task)
{
    if (!task)
        return false;
    {
        std::lock_guard lock(m_lock);
        if (m_isClosed)
            return false; // `task` goes on the caller's thread, outside the lock.
        m_tasks.push_back(std::move(task));
        if (m_unfinishedTasks++ == 0)
            m_activity.emplace();
    }
    g_main_context_wakeup(m_context);
    return true;
}

void SHJavaScriptThread::shutDown(Task last)
{
    if (isCurrent())
        NSException::raise(NSInternalInconsistencyException, "the JavaScript thread cannot wait for itself to end");
    {
        std::lock_guard lock(m_lock);
        if (!m_isClosed) {
            if (last) {
                m_tasks.push_back(std::move(last));
                if (m_unfinishedTasks++ == 0)
                    m_activity.emplace();
            }
            m_isClosed = true;
        }
    }
    g_main_context_wakeup(m_context);
    if (m_thread.joinable())
        m_thread.join();
}

void SHJavaScriptThread::run()
{
    {
        std::lock_guard lock(m_lock); // Waits for the constructor to finish.
    }
    pthread_setname_np(pthread_self(), m_name.substr(m_name.size() > 15 ? m_name.size() - 15 : 0).c_str());
    g_main_context_push_thread_default(m_context);
    while (true) {
        Task task;
        {
            std::lock_guard lock(m_lock);
            if (!m_tasks.empty()) {
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            } else if (m_isClosed) {
                break;
            }
        }
        if (!task) {
            // Serves the engine's timers until a post wakes the context. A wakeup that comes
            // between the check above and this call makes the call return at once.
            g_main_context_iteration(m_context, TRUE);
            continue;
        }
        {
            AutoreleasePool pool;
            task();
            task = nullptr; // What the task captured goes here, inside the scope.
        }
        std::optional<PlatformActivity::Token> finished;
        {
            std::lock_guard lock(m_lock);
            if (--m_unfinishedTasks == 0)
                finished.swap(m_activity);
        }
        // `finished` ends the activity here, outside the lock: ending it wakes the main loop.
    }
    g_main_context_pop_thread_default(m_context);
}
