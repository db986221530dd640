/*
 * Keeps one process-wide handler behind a lock, so setHandler() may swap it from any thread while
 * report() calls a copy.
 */
#include "SHFatalError.h"

#include "runtime/MainThread.h"

#include <mutex>
#include <utility>

namespace {

std::mutex& handlerLock()
{
    static auto* lock = new std::mutex; // Lives to process exit, like the handler it guards.
    return *lock;
}

SHFatalError::Handler& installedHandler()
{
    static auto* handler = new SHFatalError::Handler;
    return *handler;
}

} // namespace

SHFatalError::Handler SHFatalError::setHandler(Handler handler)
{
    std::lock_guard lock(handlerLock());
    return std::exchange(installedHandler(), std::move(handler));
}

void SHFatalError::report(const NSException& exception)
{
    ASSERT_MAIN_THREAD();
    Handler handler;
    {
        std::lock_guard lock(handlerLock());
        // The copy is called outside the lock, so a handler that calls setHandler() does not
        // deadlock.
        handler = installedHandler();
    }
    if (handler) {
        handler(exception);
        return;
    }
    // An empty handler, the default, throws the exception itself.
    throw exception;
}
