#pragma once

#include "foundation/NSURL.h"
#include "runtime/Class.h"
#include "runtime/RTObject.h"
#include "runtime/RefPtr.h"

#include <vector>

class SHBridge;

// A native module instance that a bridge delegate made itself, with its class (the host reads the
// module's name, hooks and methods from the class).
struct SHModuleInstance {
    const Class* moduleClass;
    Ref<RTObject> instance;
};

// What a bridge asks of its delegate. The bridge asks on the main thread, once each time it sets
// itself up (at creation, and at each reload): first the source location, then the extra modules.
// The bridge does not own its delegate; the delegate outlives it (the root-view factory, which is
// the delegate in classic mode, owns the bridge and invalidates it before it goes).
class SHBridgeDelegate {
public:
    virtual ~SHBridgeDelegate() = default;

    // The location of the script bundle, or absent. The bridge keeps what it takes.
    virtual RefPtr<NSURL> sourceURLForBridge(SHBridge*) = 0;

    // Module classes beyond those of the module registry; the host makes their instances.
    virtual std::vector<const Class*> extraModuleClassesForBridge(SHBridge&) { return {}; }
    // Module instances made by the delegate. A module from the delegate takes precedence over a
    // registered class of the same derived name.
    virtual std::vector<SHModuleInstance> extraModulesForBridge(SHBridge&) { return {}; }
};
