/*
 * Holds the measurement reporter's single process-wide state and updates it from the class-level
 * calls. Each call first journals itself and then lets a test make it raise, before any state
 * changes. configure stores only the identifier, and enable sets a flag. handleURL keeps a URL's
 * text only once both are in place, so configure and enable must both come before a URL for it to
 * be noted, in either order.
 */
#include "SNMeasurementReporter.h"

#include "SNTestControls.h"

#include "runtime/MainThread.h"
#include "runtime/PlatformJournal.h"

namespace {

struct ReporterState {
    RefPtr<NSString> applicationIdentifier;
    bool enabled = false;
    std::vector<std::string> notedURLs;
};

// Never destroyed: it holds a platform object, which must not be released by a static destructor
// after the runtime's own statics are gone.
ReporterState& state()
{
    static auto* instance = new ReporterState;
    return *instance;
}

// Tells an absent identifier ("none") apart from an empty one (a pair of quotes) in the journal
// line.
std::string describeIdentifier(const NSString* identifier)
{
    if (!identifier)
        return "none";
    if (identifier->isEmpty())
        return "\"\"";
    return identifier->utf8();
}

} // namespace

void SNMeasurementReporter::configure(NSObject* networker, NSString* applicationIdentifier, NSObject* reporter)
{
    ASSERT_MAIN_THREAD();
    PlatformJournal::record(std::string("social-network SDK: reporter configure (networker ")
        + (networker ? "given" : "none") + ", app id " + describeIdentifier(applicationIdentifier) + ", reporter "
        + (reporter ? "given" : "none") + ")");
    SNTestControls::raiseIfRequested(SNStep::ReporterConfigure);
    state().applicationIdentifier = applicationIdentifier;
}

void SNMeasurementReporter::enable()
{
    ASSERT_MAIN_THREAD();
    PlatformJournal::record("social-network SDK: reporter enable");
    SNTestControls::raiseIfRequested(SNStep::ReporterEnable);
    state().enabled = true;
}

void SNMeasurementReporter::handleURL(NSURL& url)
{
    ASSERT_MAIN_THREAD();
    PlatformJournal::record("social-network SDK: reporter handle URL " + url.absoluteString());
    SNTestControls::raiseIfRequested(SNStep::ReporterHandleURL);
    auto& reporter = state();
    // An empty identifier is still present here, so it allows noting.
    if (reporter.enabled && reporter.applicationIdentifier)
        reporter.notedURLs.push_back(url.absoluteString());
}

std::vector<std::string> SNMeasurementReporter::notedURLs()
{
    ASSERT_MAIN_THREAD();
    // Returns a copy, so later notes do not change a list already handed out.
    return state().notedURLs;
}

bool SNMeasurementReporter::isEnabled()
{
    ASSERT_MAIN_THREAD();
    return state().enabled;
}

void SNMeasurementReporter::resetForTesting()
{
    ASSERT_MAIN_THREAD();
    // Replaces the whole state with a fresh one, clearing the identifier, the flag and the noted
    // URLs together.
    state() = ReporterState();
}
