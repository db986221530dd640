#pragma once

#include "foundation/NSObject.h"
#include "foundation/NSString.h"
#include "foundation/NSURL.h"

#include <string>
#include <vector>

// The social-network SDK's ad-event measurement reporter. Every operation is class-level: the SDK
// keeps one reporter state for the process, and callers make or hold no reporter object. Each call
// records a line in the platform journal. Main thread only.
//
// A URL handed to the reporter is noted (kept as its absolute string, for later measurement) only
// while the reporter is enabled and configured with an application identifier; otherwise it is
// ignored. The reporter keeps its own reference to the identifier it is configured with; it sends
// nothing anywhere, so it keeps neither the networker nor the reporter object it is given.
class SNMeasurementReporter {
public:
    SNMeasurementReporter() = delete;

    // Replaces the configuration. Any argument may be absent. Journal:
    // "social-network SDK: reporter configure (networker none, app id 123456789012345, reporter none)",
    // with "given" for a networker or reporter that is present and "none" for an absent identifier.
    static void configure(NSObject* networker, NSString* applicationIdentifier, NSObject* reporter);
    // Journal: "social-network SDK: reporter enable".
    static void enable();
    // Journal: "social-network SDK: reporter handle URL <absolute string>".
    static void handleURL(NSURL&);

    // The absolute strings of the URLs noted so far, in the order they were handed in.
    static std::vector<std::string> notedURLs();
    static bool isEnabled();

private:
    friend class SNTestControls;
    static void resetForTesting();
};
