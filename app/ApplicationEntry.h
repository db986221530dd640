#pragma once

#include "foundation/NSString.h"

// The process entry's work, with the platform's main loop as a parameter so that tests can see
// what it is handed. Main thread.
using ApplicationMainFunction
    = int (*)(int argc, char* argv[], NSString* principalClassName, NSString* delegateClassName);

int runApplicationEntry(int argc, char* argv[], ApplicationMainFunction applicationMain);
