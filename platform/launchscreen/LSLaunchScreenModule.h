#pragma once

#include "foundation/NSObject.h"
#include "scripthost/SHModule.h"

// The launch screen's script module, seen by the scripts as "LaunchScreen": its promise method
// `hide` takes the launch screen away and resolves with null. Its methods run on the main queue,
// where views live. The host makes and owns its instances; they hold no state.
class LSLaunchScreenModule final : public NSObject, public SHModule {
public:
    static const Class& classObject();

    void hide(SHPromiseResolveBlock& resolve, SHPromiseRejectBlock& reject);

private:
    LSLaunchScreenModule() = default;
};
