/*
 * Collects the end-of-run signals that a benchmark's script sends through done: an atomic counter
 * of ended runs, and the text of the latest outcome behind its own mutex. The class registers one
 * export record, which publishes done:. done stores the outcome first, then bumps the counter and
 * wakes the main queue.
 */
#include "RoundTripSignal.h"

#include "dispatch/DispatchQueue.h"

#include <atomic>
#include <mutex>

namespace {

std::atomic<uint64_t> endedRunCount { 0 };

std::mutex& outcomeLock()
{
    // Made once and never freed, so no static destructor runs on it at process exit.
    static auto* lock = new std::mutex;
    return *lock;
}

std::string& latestOutcome()
{
    static auto* text = new std::string;
    return *text;
}

constexpr SHExportedMethod doneExport { "", "done:(NSString*)outcome", false };

} // namespace

const Class& RoundTripSignal::classObject()
{
    static const Class& cls = ClassBuilder<RoundTripSignal>(
        "RoundTripSignal", &NSObject::classObject(), [] { return initialize(adoptRef(*new RoundTripSignal)); })
                                  .classMethod(std::string(SHExportPrefix) + "1",
                                      [](const Class&, std::string_view) -> std::any { return &doneExport; })
                                  .instanceMethod<&RoundTripSignal::done>("done:")
                                  .registerClass();
    return cls;
}

void RoundTripSignal::done(NSString* outcome)
{
    {
        std::lock_guard lock(outcomeLock());
        latestOutcome() = outcome ? outcome->utf8() : "(no outcome)";
    }
    endedRunCount.fetch_add(1, std::memory_order_release);
    DispatchQueue::notifyStateChanged();
}

uint64_t RoundTripSignal::endedRuns() { return endedRunCount.load(std::memory_order_acquire); }

std::string RoundTripSignal::lastOutcome()
{
    std::lock_guard lock(outcomeLock());
    return latestOutcome();
}
