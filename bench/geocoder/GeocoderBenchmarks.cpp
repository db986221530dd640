// Round trips of Geocoder.getTimeZone from a script: through the script host to the module and
// CoreLocation, which answers at once from a scripted source, and back; beside them the floor,
// the same shapes of round trip through the bare engine with one worker thread. Each shape runs
// with one call in flight at a time (await in a loop) and with ten thousand in flight
// (Promise.all). The benchmark's thread is the main thread, and it serves the main queue, where
// CoreLocation delivers its answers, while it waits.
//
// items_per_second is round trips a second; allocs/req and frees/req count the global operator
// new and delete in every thread during the timed runs, divided by the round trips.

#include "AllocationCounter.h"
#include "FloorEngine.h"
#include "RoundTripSignal.h"

#include "corelocation/CLGeocoder.h"
#include "corelocation/CLPlacemark.h"
#include "corelocation/CLScriptedGeocodingSource.h"
#include "dispatch/DispatchQueue.h"
#include "foundation/NSArray.h"
#include "foundation/NSTimeZone.h"
#include "foundation/NSURL.h"
#include "runtime/PlatformJournal.h"
#include "scripthost/SHBridge.h"
#include "scripthost/SHBridgeDelegate.h"
#include "scripthost/SHScriptRuntime.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

namespace {

// Round trips in one timed run of the one-in-flight shape: enough that starting and ending the
// run costs little beside them.
constexpr int64_t oneInFlightRunLength = 1000;

// What a run is asked to do: `count` round trips, one at a time or all at once.
std::string runScript(int64_t inFlight)
{
    return inFlight == 1 ? "measure(oneAtATime(" + std::to_string(oneInFlightRunLength) + "))"
                         : "measure(allAtOnce(" + std::to_string(inFlight) + "))";
}

int64_t roundTripsPerRun(int64_t inFlight) { return inFlight == 1 ? oneInFlightRunLength : inFlight; }

class BenchmarkDelegate final : public SHBridgeDelegate {
public:
    RefPtr<NSURL> sourceURLForBridge(SHBridge*) override { return NSURL::fileURLWithPath(QM_GEOCODER_BENCH_BUNDLE); }
    std::vector<const Class*> extraModuleClassesForBridge(SHBridge&) override
    {
        return { &RoundTripSignal::classObject() };
    }
};

// A script host running round_trips.js, with Geocoder from the module registry. Main thread.
class HostSession {
public:
    HostSession()
        : m_bridge(SHBridge::create(m_delegate, nullptr))
    {
        m_isReady = DispatchQueue::runMainQueueUntil([] {
            auto entries = PlatformJournal::entries();
            return std::find(entries.begin(), entries.end(), "script host: bundle ran") != entries.end();
        });
    }

    ~HostSession()
    {
        m_bridge->invalidate();
        DispatchQueue::runMainQueueUntil(DispatchQueue::allWorkFinished);
    }

    // Runs the script's round trips and serves the main queue until the script says they ended.
    bool run(const std::string& script, std::string& failure)
    {
        if (!m_isReady) {
            failure = "the benchmark bundle did not run";
            return false;
        }
        uint64_t endedBefore = RoundTripSignal::endedRuns();
        m_bridge->runtime()->evaluateScriptForTesting(script);
        if (!DispatchQueue::runMainQueueUntil(
                [&] { return RoundTripSignal::endedRuns() > endedBefore; }, std::chrono::minutes(2))) {
            failure = "the round trips did not end";
            return false;
        }
        failure = RoundTripSignal::lastOutcome();
        return failure == "ok";
    }

private:
    BenchmarkDelegate m_delegate;
    Ref<SHBridge> m_bridge;
    bool m_isReady = false;
};

constexpr const char* floorScript = R"(
function check(zone) {
    if (zone !== "Europe/Paris")
        throw new Error("unexpected answer " + zone);
}

async function oneAtATime(count) {
    for (let i = 0; i < count; ++i)
        check(await work(48.8566, 2.3522));
}

async function allAtOnce(count) {
    const calls = new Array(count);
    for (let i = 0; i < count; ++i)
        calls[i] = work(48.8566, 2.3522);
    (await Promise.all(calls)).forEach(check);
}

function measure(run) {
    run.then(() => done(true), (error) => done(false, String(error)));
}

done(true);
)";

// Made on first use, kept across benchmarks so that the engine's code stays warm, and ended in
// main() before the process exits.
std::unique_ptr<HostSession> hostSession;
std::unique_ptr<FloorEngine> floorEngine;

// Runs the round trips once untimed (warming the engine's code up), then once for each iteration
// with allocations counted.
template <typename Run> void measureRoundTrips(benchmark::State& state, Run&& run)
{
    int64_t inFlight = state.range(0);
    std::string script = runScript(inFlight);
    std::string failure;
    if (!run(script, failure)) {
        state.SkipWithError(failure.c_str());
        return;
    }
    AllocationCounter::Counts total;
    for (auto _ : state) {
        AllocationCounter::start();
        bool wentWell = run(script, failure);
        auto counts = AllocationCounter::stop();
        if (!wentWell) {
            state.SkipWithError(failure.c_str());
            return;
        }
        total.allocations += counts.allocations;
        total.deallocations += counts.deallocations;
    }
    double roundTrips = static_cast<double>(state.iterations() * roundTripsPerRun(inFlight));
    state.SetItemsProcessed(state.iterations() * roundTripsPerRun(inFlight));
    state.counters["allocs/req"] = static_cast<double>(total.allocations) / roundTrips;
    state.counters["frees/req"] = static_cast<double>(total.deallocations) / roundTrips;
}

// Script → host → Geocoder on its queue → CoreLocation (answers at once; delivered on the main
// queue) → the host → the script.
void BM_GetTimeZoneFromScript(benchmark::State& state)
{
    // A source of its own for each run of the benchmark, which records every request it sees.
    auto source = CLScriptedGeocodingSource::create();
    RefPtr<NSTimeZone> paris = NSTimeZone::timeZoneWithName("Europe/Paris");
    if (!paris) {
        state.SkipWithError("the time-zone database does not know Europe/Paris");
        return;
    }
    source->answerImmediately(
        NSArray::create({ CLPlacemark::create(NSString::create("Paris").ptr(), paris.get()) }).ptr(), nullptr);
    CLGeocoder::setSourceForTesting(source);
    if (!hostSession)
        hostSession = std::make_unique<HostSession>();
    measureRoundTrips(
        state, [](const std::string& script, std::string& failure) { return hostSession->run(script, failure); });
    CLGeocoder::setSourceForTesting(nullptr);
}
BENCHMARK(BM_GetTimeZoneFromScript)
    ->ArgName("in_flight")
    ->Arg(1)
    ->Arg(10000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Script → a bare native function (deferred promise) → a worker thread → the JavaScript thread,
// which settles the promise.
void BM_EngineFloor(benchmark::State& state)
{
    if (!floorEngine) {
        floorEngine = std::make_unique<FloorEngine>();
        std::string failure;
        if (!floorEngine->run(floorScript, failure)) {
            state.SkipWithError(("the floor's script did not run: " + failure).c_str());
            return;
        }
    }
    measureRoundTrips(
        state, [](const std::string& script, std::string& failure) { return floorEngine->run(script, failure); });
}
BENCHMARK(BM_EngineFloor)->ArgName("in_flight")->Arg(1)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

// Exported by the engine's library, not declared in its C headers.
namespace WTF {
void initializeMainThread();
}

int main(int argc, char** argv)
{
    // The engine's full-collection timer, once it fires, makes the engine's memory-pressure handler,
    // which needs the engine's main run loop; nothing in the engine's C API sets that up, and the
    // handler then dereferences null. Set it up here, on the main thread, before any engine call.
    WTF::initializeMainThread();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The engines' threads end here, while everything they use is still alive.
    hostSession.reset();
    floorEngine.reset();
    return 0;
}
