#pragma once

#include "runtime/Class.h"

#include <vector>

// The process's list of native module classes, fed at load time.
//
// The registry makes itself on first use, so a load-time initializer may register a class before
// main() runs. It guards its list with a concurrent queue of its own: an addition is queued as an
// exclusive task and the registration returns without waiting; a read waits for every addition
// queued before it. There is no conformance or duplicate check: the list holds what was registered,
// in order.
class SHModuleRegistry {
public:
    static void registerModuleClass(const Class&);
    static std::vector<const Class*> moduleClasses();
};
