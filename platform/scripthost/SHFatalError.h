#pragma once

#include "runtime/NSException.h"

#include <functional>

// The script host's fatal errors: failures after which the scripts cannot run at all (no bundle
// location, a bundle that cannot be read). The host reports them on the main thread.
//
// The default handler raises the exception, which ends the process through the main loop's
// handling of uncaught exceptions: the name and reason on standard error and a non-zero status.
// A test that wants to see the error instead installs a handler of its own, on the main thread,
// and restores the previous one afterwards.
class SHFatalError {
public:
    using Handler = std::function<void(const NSException&)>;

    // Installs `handler` (an empty one restores the default) and answers the one it replaces.
    static Handler setHandler(Handler);

    // Main thread: hands the error to the installed handler.
    static void report(const NSException&);
};

// The name of the exception that the host's load failures raise.
inline constexpr const char* SHBundleLoadFailedException = "SHBundleLoadFailedException";
