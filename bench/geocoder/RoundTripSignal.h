#pragma once

#include "foundation/NSObject.h"
#include "foundation/NSString.h"
#include "runtime/Class.h"
#include "scripthost/SHModule.h"

#include <cstdint>
#include <string>

// "RoundTripSignal": how a benchmark's script says that a run of round trips has ended.
// done(outcome) counts one ended run and keeps its outcome ("ok", or what went wrong), and wakes
// the main loop so that the benchmark, waiting in DispatchQueue::runMainQueueUntil(), looks again.
//
// The host calls done on the module's own serial queue; the benchmark reads on the main thread.
class RoundTripSignal final : public NSObject, public SHModule {
public:
    static const Class& classObject();

    void done(NSString* outcome);

    static uint64_t endedRuns();
    // The outcome of the latest run that ended, or empty before the first.
    static std::string lastOutcome();

private:
    RoundTripSignal() = default;
};
