#pragma once

#include "foundation/NSString.h"

// The process's entry into the application main loop, on the main thread.
//
// It makes the application (of the principal class, UIApplication when absent) and one instance of
// the delegate class, found by name in the runtime's class table; calls the delegate's launch
// handler once; then serves the main queue and the platform events read from standard input, one
// a line: "open-url URL", "continue-activity URL" (a web-browsing activity with that web-page URL),
// "reload" and "terminate". It returns 0 after "terminate", or once input has ended and all work
// is done (every queue idle and no platform request outstanding). An unknown class name is
// reported on standard error and answered with 1. "--trace" among the arguments turns on the
// platform trace. An exception that reaches the main loop ends the process.
int UIApplicationMain(int argc, char* argv[], NSString* principalClassName, NSString* delegateClassName);

// Tests: read platform events from this file descriptor instead of standard input (-1 restores
// standard input). The descriptor stays the caller's to close.
void UIApplicationSetEventInputForTesting(int fd);
