// The Geocoder module as the scripts see it: bundles run by the real script host in the engine,
// with the module registered at load time, its instance made by the host and its calls run on the
// host's queue for it. CoreLocation answers from a scripted source, or from the offline place
// index where a case says so.

#include "ScriptProbe.h"

#include "modules/geocoder/Geocoder.h"

#include "corelocation/CLError.h"
#include "corelocation/CLGeocoder.h"
#include "corelocation/CLGeocodingSource.h"
#include "corelocation/CLPlacemark.h"
#include "corelocation/CLScriptedGeocodingSource.h"
#include "dispatch/DispatchQueue.h"
#include "foundation/NSArray.h"
#include "foundation/NSDictionary.h"
#include "foundation/NSError.h"
#include "foundation/NSTimeZone.h"
#include "foundation/NSURL.h"
#include "runtime/PlatformJournal.h"
#include "scripthost/SHBridge.h"
#include "scripthost/SHBridgeDelegate.h"
#include "scripthost/SHFatalError.h"
#include "scripthost/SHModuleData.h"
#include "scripthost/SHScriptRuntime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// What every bundle of these tests starts with. watch() reports how a promise settles: the type
// and value it resolved with, or what the Error it was rejected with carries.
constexpr const char* bundlePrelude = R"(
const geocoder = host.modules.Geocoder;
const probe = host.modules.ScriptProbe;
function watch(label, promise) {
    promise.then(
        (value) => probe.note(label + " resolved " + typeof value + " " + value),
        (error) => probe.note(label + " rejected " + (error instanceof Error) + " "
            + JSON.stringify([error.code, error.message, error.domain, error.nativeCode, error.userInfo])));
    return promise;
}
)";

Ref<CLPlacemark> placemark(const char* name, const char* zone)
{
    RefPtr<NSTimeZone> timeZone = zone ? NSTimeZone::timeZoneWithName(zone) : nullptr;
    if (zone && !timeZone)
        ADD_FAILURE() << "the time-zone database does not know " << zone;
    return CLPlacemark::create(NSString::create(name).ptr(), timeZone.get());
}

Ref<NSArray> placemarksIn(const char* zone) { return NSArray::create({ placemark(zone, zone) }); }

size_t countOf(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

std::vector<std::string> startingWith(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> matching;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(matching),
        [&](const std::string& line) { return line.starts_with(prefix); });
    return matching;
}

// The positions of the journal lines that start with `prefix`, in order.
std::vector<size_t> journalPositions(const std::string& prefix)
{
    auto entries = PlatformJournal::entries();
    std::vector<size_t> positions;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].starts_with(prefix))
            positions.push_back(i);
    }
    return positions;
}

// The delegate of a test's bridge: the bundle that the test wrote, and the probe beside the
// modules of the registry (Geocoder among them).
class BundleDelegate final : public SHBridgeDelegate {
public:
    explicit BundleDelegate(Ref<NSURL> bundleURL)
        : m_bundleURL(std::move(bundleURL))
    {
    }

    RefPtr<NSURL> sourceURLForBridge(SHBridge*) override { return m_bundleURL; }
    std::vector<const Class*> extraModuleClassesForBridge(SHBridge&) override
    {
        return { &ScriptProbe::classObject() };
    }

private:
    Ref<NSURL> m_bundleURL;
};

// Runs one bundle in a real script runtime and takes it down at the end. Each case puts a scripted
// geocoding source in place first; CoreLocation answers on the main queue, which the case serves
// while it waits.
class GeocoderScriptTest : public testing::Test {
protected:
    void SetUp() override
    {
        DispatchQueue::drainMainQueue();
        PlatformJournal::clear();
        ScriptProbe::clearNotes();
        m_previousFatalHandler = SHFatalError::setHandler(
            [this](const NSException& exception) { m_fatalReasons.push_back(exception.reason()); });
        CLGeocoder::setSourceForTesting(source);
    }

    void TearDown() override
    {
        if (m_bridge)
            m_bridge->invalidate();
        m_bridge = nullptr;
        CLGeocoder::setSourceForTesting(nullptr);
        // Requests still held end unanswered on the main queue.
        source.reset();
        // Nothing of this case may still run when the next one starts.
        EXPECT_TRUE(serveUntil(DispatchQueue::allWorkFinished));
        m_delegate.reset();
        if (!m_bundlePath.empty())
            std::remove(m_bundlePath.c_str());
        SHFatalError::setHandler(std::move(m_previousFatalHandler));
        EXPECT_EQ(m_fatalReasons, std::vector<std::string> {}) << "the host reported a fatal error";
    }

    static bool serveUntil(const std::function<bool()>& condition)
    {
        return DispatchQueue::runMainQueueUntil(condition, std::chrono::seconds(60));
    }

    // Writes the prelude and `script` as the bundle, starts a bridge over it and waits until the
    // bundle has run; answers whether it ran.
    [[nodiscard]] bool runBundle(const std::string& script)
    {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "." + test->name();
        std::replace(name.begin(), name.end(), '/', '_');
        m_bundlePath = testing::TempDir() + "geocoder-" + name + ".js";
        {
            std::ofstream file(m_bundlePath, std::ios::binary | std::ios::trunc);
            file << bundlePrelude << script;
            if (!file.good()) {
                ADD_FAILURE() << "cannot write " << m_bundlePath;
                return false;
            }
        }
        m_delegate = std::make_unique<BundleDelegate>(NSURL::fileURLWithPath(m_bundlePath));
        m_bridge = SHBridge::create(*m_delegate, nullptr);
        return serveUntil([] { return !journalPositions("script host: bundle ran").empty(); });
    }

    SHBridge& bridge() { return *m_bridge; }
    SHScriptRuntime& runtime() { return *m_bridge->runtime(); }
    SHModuleData& geocoderRecord() { return *runtime().moduleNamed("Geocoder"); }

    // Runs more script in the bundle's context, after everything posted to it before.
    void evaluate(std::string script) { runtime().evaluateScriptForTesting(std::move(script)); }

    static bool waitForNote(const std::string& note)
    {
        return serveUntil([&] { return countOf(ScriptProbe::notes(), note) > 0; });
    }

    static bool waitForNotes(const std::string& prefix, size_t count)
    {
        return serveUntil([&] { return startingWith(ScriptProbe::notes(), prefix).size() >= count; });
    }

    bool waitForRequests(size_t count)
    {
        return serveUntil([&] { return source->requestCount() >= count; });
    }

    std::shared_ptr<CLScriptedGeocodingSource> source = CLScriptedGeocodingSource::create();

private:
    std::string m_bundlePath;
    std::unique_ptr<BundleDelegate> m_delegate;
    RefPtr<SHBridge> m_bridge;
    SHFatalError::Handler m_previousFatalHandler;
    std::vector<std::string> m_fatalReasons;
};

TEST_F(GeocoderScriptTest, TheHostFilesOnePromiseMethodNamedGetTimeZone)
{
    source->holdRequests();
    ASSERT_TRUE(runBundle(R"(
const functions = Object.getOwnPropertyNames(geocoder).filter((key) => typeof geocoder[key] === "function");
probe.note("typeof " + typeof geocoder.getTimeZone);
probe.note("functions " + functions.join(","));
probe.note("instanceof Promise " + (geocoder.getTimeZone(0, 0) instanceof Promise));
)"));
    ASSERT_TRUE(waitForNotes("instanceof Promise ", 1));
    auto notes = ScriptProbe::notes();
    EXPECT_EQ(countOf(notes, "typeof function"), 1u);
    EXPECT_EQ(countOf(notes, "functions getTimeZone"), 1u) << "no other function property";
    EXPECT_EQ(countOf(notes, "instanceof Promise true"), 1u);

    const auto& modules = runtime().modules();
    EXPECT_EQ(std::count_if(modules.begin(), modules.end(),
                  [](const Ref<SHModuleData>& record) { return &record->moduleClass() == &Geocoder::classObject(); }),
        1)
        << "the registry's class is filed once";
    const auto& methods = geocoderRecord().methods();
    ASSERT_EQ(methods.size(), 1u);
    EXPECT_EQ(methods[0].scriptName, "getTimeZone");
    EXPECT_EQ(methods[0].selector, "getTimeZone:longitude:resolve:reject:");
    EXPECT_TRUE(methods[0].isPromise);
    EXPECT_EQ(methods[0].scriptArgumentCount(), 2u);
}

TEST_F(GeocoderScriptTest, ACallAnswersAPromiseAndReturnsBeforeItIsSettled)
{
    source->holdRequests();
    ASSERT_TRUE(runBundle(R"(
let state = "pending";
const promise = watch("Paris", geocoder.getTimeZone(48.8566, 2.3522));
promise.then(() => { state = "resolved"; }, () => { state = "rejected"; });
probe.note("after the call " + state);
)"));
    ASSERT_TRUE(waitForRequests(1));
    // Behind the method entry on the module's queue: once this has run, the entry has returned.
    geocoderRecord().methodQueue()->sync([] {});
    evaluate(R"(probe.note("once the entry returned " + state);)");
    ASSERT_TRUE(waitForNotes("once the entry returned ", 1));
    EXPECT_EQ(countOf(ScriptProbe::notes(), "after the call pending"), 1u);
    EXPECT_EQ(countOf(ScriptProbe::notes(), "once the entry returned pending"), 1u);

    source->answer(0, placemarksIn("Europe/Paris").ptr(), nullptr);
    ASSERT_TRUE(waitForNote("Paris resolved string Europe/Paris"));
}

TEST_F(GeocoderScriptTest, TheInstanceIsMadeOnTheMainThreadBeforeTheBundlesFirstStatement)
{
    source->answerImmediately(placemarksIn("Europe/Paris").ptr(), nullptr);
    ASSERT_TRUE(runBundle(R"(
watch("Paris", geocoder.getTimeZone(48.8566, 2.3522));
)"));
    ASSERT_TRUE(waitForNote("Paris resolved string Europe/Paris"));

    auto made = journalPositions("script host: module Geocoder made");
    auto ran = journalPositions("script host: run bundle ");
    ASSERT_EQ(made.size(), 1u) << "init ran once for this runtime, and the call made no other instance";
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(PlatformJournal::entries()[made[0]], "script host: module Geocoder made on the main thread");
    EXPECT_LT(made[0], ran[0]);
    RefPtr<RTObject> instance = geocoderRecord().instance();
    ASSERT_TRUE(instance);
    EXPECT_NE(dynamic_cast<Geocoder*>(instance.get()), nullptr);

    // A reload sets up a new runtime: the old instance goes, and a new one is made for the new
    // runtime, again on the main thread and before the bundle runs again.
    auto firstInstanceDestroyed = std::make_shared<std::atomic<bool>>(false);
    instance->addDestructionObserverForTesting([firstInstanceDestroyed] { *firstInstanceDestroyed = true; });
    instance = nullptr;
    bridge().reload();
    ASSERT_TRUE(serveUntil([] { return journalPositions("script host: bundle ran").size() == 2; }));
    ASSERT_TRUE(serveUntil([&] { return firstInstanceDestroyed->load(); }));
    made = journalPositions("script host: module Geocoder made");
    ran = journalPositions("script host: run bundle ");
    ASSERT_EQ(made.size(), 2u);
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(PlatformJournal::entries()[made[1]], "script host: module Geocoder made on the main thread");
    EXPECT_LT(ran[0], made[1]);
    EXPECT_LT(made[1], ran[1]);
}

// Forwards requests to a scripted source that holds them, and keeps the first one inside the method
// entry, on the module's queue, until the test opens the gate. It notes where each request came
// from and when it entered and left.
class GatedSource final : public CLGeocodingSource {
public:
    explicit GatedSource(std::shared_ptr<CLScriptedGeocodingSource> target)
        : m_target(std::move(target))
    {
    }

    void reverseGeocodeLocation(CLLocation& location, Ref<CLGeocodingReply>&& reply) override
    {
        size_t index;
        {
            std::unique_lock lock(m_lock);
            index = m_queues.size();
            m_queues.push_back(DispatchQueue::current());
            m_events.push_back("enter " + std::to_string(index));
        }
        DispatchQueue::notifyStateChanged();
        if (index == 0) {
            std::unique_lock lock(m_lock);
            m_gateChanged.wait(lock, [&] { return m_isOpen; });
        }
        m_target->reverseGeocodeLocation(location, std::move(reply));
        {
            std::lock_guard lock(m_lock);
            m_events.push_back("leave " + std::to_string(index));
        }
        DispatchQueue::notifyStateChanged();
    }

    void open()
    {
        {
            std::lock_guard lock(m_lock);
            m_isOpen = true;
        }
        m_gateChanged.notify_all();
    }

    std::vector<std::string> events() const
    {
        std::lock_guard lock(m_lock);
        return m_events;
    }

    std::vector<DispatchQueue*> queues() const
    {
        std::lock_guard lock(m_lock);
        return m_queues;
    }

private:
    const std::shared_ptr<CLScriptedGeocodingSource> m_target;
    mutable std::mutex m_lock;
    std::condition_variable m_gateChanged;
    bool m_isOpen = false;
    std::vector<std::string> m_events;
    std::vector<DispatchQueue*> m_queues;
};

// The order in which CoreLocation answers the two requests.
class GeocoderScriptOrderTest : public GeocoderScriptTest,
                                public testing::WithParamInterface<std::array<size_t, 2>> { };

TEST_P(GeocoderScriptOrderTest, TwoCallsRunOneAfterTheOtherOnTheModulesQueueAndEachIsSettledByItsOwnAnswer)
{
    source->holdRequests();
    auto gate = std::make_shared<GatedSource>(source);
    CLGeocoder::setSourceForTesting(gate);
    // A case that stops early must not leave the module's queue waiting at the gate.
    struct OpenAtEnd {
        GatedSource& gate;
        ~OpenAtEnd() { gate.open(); }
    } openAtEnd { *gate };
    ASSERT_TRUE(runBundle(R"(
watch("first", geocoder.getTimeZone(48.8566, 2.3522));
watch("second", geocoder.getTimeZone(35.6762, 139.6503));
probe.note("both called");
)"));
    ASSERT_TRUE(waitForNote("both called"));
    ASSERT_TRUE(serveUntil([&] { return !gate->events().empty(); }));
    // Both calls are on the module's queue by now; the second waits for the first to return.
    EXPECT_EQ(gate->events(), std::vector<std::string> { "enter 0" });

    gate->open();
    ASSERT_TRUE(waitForRequests(2));
    ASSERT_TRUE(serveUntil([&] { return gate->events().size() == 4; }));
    EXPECT_EQ(gate->events(), (std::vector<std::string> { "enter 0", "leave 0", "enter 1", "leave 1" }));
    auto queues = gate->queues();
    RefPtr<DispatchQueue> moduleQueue = geocoderRecord().methodQueue();
    ASSERT_EQ(queues.size(), 2u);
    EXPECT_EQ(queues[0], moduleQueue.get());
    EXPECT_EQ(queues[1], moduleQueue.get());

    auto requests = source->requests();
    ASSERT_EQ(requests.size(), 2u) << "neither was refused";
    EXPECT_EQ(requests[0].latitude, 48.8566);
    EXPECT_EQ(requests[1].latitude, 35.6762);
    EXPECT_NE(requests[0].geocoder, requests[1].geocoder) << "each call has a geocoder of its own";

    const std::array<const char*, 2> zones = { "Europe/Paris", "Asia/Tokyo" };
    const std::array<const char*, 2> labels = { "first", "second" };
    for (size_t index : GetParam())
        source->answer(index, placemarksIn(zones[index]).ptr(), nullptr);
    ASSERT_TRUE(waitForNotes("first ", 1) && waitForNotes("second ", 1));
    // Settled in the order answered, each with its own request's answer, each once.
    std::vector<std::string> expected;
    for (size_t index : GetParam())
        expected.push_back(std::string(labels[index]) + " resolved string " + zones[index]);
    auto notes = ScriptProbe::notes();
    std::erase(notes, "both called");
    EXPECT_EQ(notes, expected);
}

INSTANTIATE_TEST_SUITE_P(AnswerOrder, GeocoderScriptOrderTest,
    testing::Values(std::array<size_t, 2> { 0, 1 }, std::array<size_t, 2> { 1, 0 }),
    [](const testing::TestParamInfo<std::array<size_t, 2>>& order) {
        return order.param[0] == 0 ? std::string("InCallOrder") : std::string("SecondFirst");
    });

TEST_F(GeocoderScriptTest, CoordinatesFromTheScriptReachTheLocationBitForBit)
{
    source->answerImmediately(nullptr, nullptr);
    ASSERT_TRUE(runBundle(R"(
const pairs = [[91, 200], [NaN, -0], [-0, Infinity], [-Infinity, 0.1], [5e-324, -1.7976931348623157e308]];
pairs.forEach(([latitude, longitude], index) => watch("pair " + index, geocoder.getTimeZone(latitude, longitude)));
)"));
    const double infinity = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, double>> expected = {
        { 91, 200 },
        { std::numeric_limits<double>::quiet_NaN(), -0.0 },
        { -0.0, infinity },
        { -infinity, 0.1 },
        { std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::max() },
    };
    ASSERT_TRUE(waitForNotes("pair ", expected.size()));

    auto requests = source->requests();
    ASSERT_EQ(requests.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::bit_cast<uint64_t>(requests[i].latitude), std::bit_cast<uint64_t>(expected[i].first));
        EXPECT_EQ(std::bit_cast<uint64_t>(requests[i].longitude), std::bit_cast<uint64_t>(expected[i].second));
    }
    // Nothing tested the coordinate on the way; the answer (no placemarks) decided each outcome.
    const std::string empty = R"( rejected true ["GEOCODE_EMPTY","No matching address found","GeocodingError",2,null])";
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(countOf(ScriptProbe::notes(), "pair " + std::to_string(i) + empty), 1u) << i;
}

// One CoreLocation answer and what the script must see of it.
struct AnswerCase {
    const char* label;
    RefPtr<NSArray> placemarks;
    RefPtr<NSError> error;
    std::string outcome;
};

std::string geocodeErrorOutcome(NSError& error, const std::string& userInfoText)
{
    return R"(rejected true ["GEOCODE_ERROR",")" + error.localizedDescription()->utf8() + "\",\""
        + error.domain().utf8() + "\"," + std::to_string(error.code()) + "," + userInfoText + "]";
}

TEST_F(GeocoderScriptTest, EachAnswerReachesTheScriptAsTheIdentifierOrAnErrorWithTheRightCode)
{
    const std::string empty = R"(rejected true ["GEOCODE_EMPTY","No matching address found","GeocodingError",2,null])";
    Ref<NSError> describedError = NSError::create(kCLErrorDomain, kCLErrorNetwork,
        NSDictionary::create({ { NSLocalizedDescriptionKey, NSString::create("The place files could not be read") } })
            .ptr());
    Ref<NSError> bareError = NSError::create(kCLErrorDomain, kCLErrorGeocodeFoundNoResult);
    const std::vector<AnswerCase> cases = {
        { "error with placemarks", placemarksIn("Europe/Paris"), describedError,
            geocodeErrorOutcome(describedError, R"({"NSLocalizedDescription":"The place files could not be read"})") },
        { "error without description", nullptr, bareError, geocodeErrorOutcome(bareError, "null") },
        { "no list", nullptr, nullptr, empty },
        { "empty list", NSArray::create(), nullptr, empty },
        { "first without zone", NSArray::create({ placemark("Open sea", nullptr), placemark("Tokyo", "Asia/Tokyo") }),
            nullptr, empty },
        { "first with zone", NSArray::create({ placemark("Tokyo", "Asia/Tokyo"), placemark("Paris", "Europe/Paris") }),
            nullptr, "resolved string Asia/Tokyo" },
    };

    source->holdRequests();
    std::string script = "const labels = [";
    for (const auto& answerCase : cases)
        script += std::string("\"") + answerCase.label + "\",";
    script += "];\nlabels.forEach((label, index) => watch(label, geocoder.getTimeZone(index, index)));\n";
    ASSERT_TRUE(runBundle(script));
    ASSERT_TRUE(waitForRequests(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i)
        source->answer(i, cases[i].placemarks.get(), cases[i].error.get());

    ASSERT_TRUE(serveUntil([&] { return ScriptProbe::notes().size() >= cases.size(); }));
    auto notes = ScriptProbe::notes();
    for (const auto& answerCase : cases) {
        SCOPED_TRACE(answerCase.label);
        auto seen = startingWith(notes, std::string(answerCase.label) + " ");
        ASSERT_EQ(seen.size(), 1u) << "settled once";
        EXPECT_EQ(seen[0], std::string(answerCase.label) + " " + answerCase.outcome);
    }
}

TEST_F(GeocoderScriptTest, AHandlerDroppedUncalledLeavesThePromisePendingAndReleasesTheCallbacks)
{
    source->holdRequests();
    ASSERT_TRUE(runBundle(R"(
let state = "pending";
watch("first", geocoder.getTimeZone(48.8566, 2.3522));
)"));
    // A first call, answered, makes what the host makes lazily for the module (its queue).
    ASSERT_TRUE(waitForRequests(1));
    source->answer(0, placemarksIn("Europe/Paris").ptr(), nullptr);
    ASSERT_TRUE(waitForNote("first resolved string Europe/Paris"));
    ASSERT_TRUE(serveUntil(DispatchQueue::allWorkFinished));
    const int64_t objectsBefore = RTObject::liveObjectCountForTesting();

    evaluate(R"(geocoder.getTimeZone(10, 20).then(() => { state = "resolved"; }, () => { state = "rejected"; });)");
    ASSERT_TRUE(waitForRequests(2));
    // Once the method entry has returned, only CoreLocation's hold on the handler keeps the
    // call's objects, the host's two callbacks among them.
    geocoderRecord().methodQueue()->sync([] {});
    EXPECT_GT(RTObject::liveObjectCountForTesting(), objectsBefore + 1);
    source->drop(1);
    ASSERT_TRUE(serveUntil(DispatchQueue::allWorkFinished));
    // The host's two callbacks, the functions' holders, the completion handler and its context,
    // the geocoder and the location: everything the call made has gone with the handler.
    EXPECT_EQ(RTObject::liveObjectCountForTesting(), objectsBefore);

    evaluate(R"(probe.note("state " + state);)");
    ASSERT_TRUE(waitForNotes("state ", 1));
    EXPECT_EQ(startingWith(ScriptProbe::notes(), "state "), std::vector<std::string> { "state pending" });
}

TEST_F(GeocoderScriptTest, TheOfflineSourceAnswersFromThePlaceIndex)
{
    CLGeocoder::setSourceForTesting(nullptr);
    ASSERT_TRUE(runBundle(R"(
watch("Paris", geocoder.getTimeZone(48.8566, 2.3522));
watch("Point Nemo", geocoder.getTimeZone(-48.88, -123.39));
)"));
    ASSERT_TRUE(waitForNotes("Paris ", 1) && waitForNotes("Point Nemo ", 1));
    auto notes = ScriptProbe::notes();
    EXPECT_EQ(countOf(notes, "Paris resolved string Europe/Paris"), 1u);
    EXPECT_EQ(countOf(notes,
                  R"(Point Nemo rejected true ["GEOCODE_EMPTY","No matching address found","GeocodingError",2,null])"),
        1u)
        << "the open sea has a placemark without a time zone";
}

} // namespace
