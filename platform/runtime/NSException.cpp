/*
 * Implements the platform exception and the process's terminate handler, which is installed during
 * static initialization. An exception that escapes reaches the handler, which rethrows it to learn
 * its type. Any std::exception goes to terminateWithUncaught, which prints and exits. Anything
 * else, or no exception at all, gets a generic line and abort().
 */
#include "NSException.h"

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

NSException::NSException(std::string name, std::string reason)
    : m_name(std::move(name))
    , m_reason(std::move(reason))
    , m_what(m_name + ": " + m_reason)
{
}

void NSException::raise(std::string name, std::string reason) { throw NSException(std::move(name), std::move(reason)); }

void NSException::terminateWithUncaught(const std::exception& exception)
{
    if (auto* platform = dynamic_cast<const NSException*>(&exception)) {
        std::fprintf(stderr, "*** Terminating app due to uncaught exception '%s', reason: '%s'\n",
            platform->name().c_str(), platform->reason().c_str());
    } else {
        std::fprintf(stderr, "*** Terminating app due to uncaught exception '%s', reason: '%s'\n",
            typeid(exception).name(), exception.what());
    }
    std::fflush(stderr);
    // _Exit skips atexit handlers and static destructors, so nothing else runs after the report.
    std::_Exit(EXIT_FAILURE);
}

namespace {

[[noreturn]] void terminateHandler()
{
    if (auto current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& exception) {
            NSException::terminateWithUncaught(exception);
        } catch (...) {
        }
    }
    std::fputs("*** Terminating app: std::terminate called\n", stderr);
    std::fflush(stderr);
    std::abort();
}

// Installed at load time so that an exception escaping any thread reads like the platform's.
[[maybe_unused]] const bool terminateHandlerInstalled = [] {
    std::set_terminate(terminateHandler);
    return true;
}();

} // namespace
