#pragma once

#include "foundation/NSObject.h"
#include "foundation/NSString.h"
#include "runtime/Class.h"
#include "scripthost/SHModule.h"

#include <string>
#include <vector>

// "ScriptProbe": the module through which a test's scripts say what they saw. note(text) appends
// the text to one process-wide list, in the order of the calls, and wakes the main loop, so that a
// test waiting in DispatchQueue::runMainQueueUntil() checks its condition again.
//
// The host makes the instance on first use and calls note on the module's own serial queue; tests
// read and clear the list on the main thread. The list is guarded by a lock of its own.
class ScriptProbe final : public NSObject, public SHModule {
public:
    static const Class& classObject();

    void note(NSString* text);

    static std::vector<std::string> notes();
    static void clearNotes();

private:
    ScriptProbe() = default;
};
