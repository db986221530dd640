#include "PromiseRecord.h"
#include "corelocation/ScriptedGeocodingFixture.h"

#include "modules/geocoder/Geocoder.h"
#include "modules/geocoder/TimeZoneRequest.h"

#include "corelocation/CLGeocoder.h"
#include "corelocation/CLGeocodingSource.h"
#include "corelocation/CLPlacemark.h"
#include "corelocation/CLScriptedGeocodingSource.h"
#include "dispatch/DispatchQueue.h"
#include "foundation/NSArray.h"
#include "foundation/NSTimeZone.h"
#include "runtime/MethodArgument.h"

#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace {

Ref<NSArray> placemarksIn(const char* zone)
{
    auto timeZone = NSTimeZone::timeZoneWithName(zone);
    EXPECT_TRUE(timeZone) << "the time-zone database does not know " << zone;
    return NSArray::create({ CLPlacemark::create(NSString::create(zone).ptr(), timeZone.get()) });
}

std::string resolvedIdentifier(const Settlement& settlement)
{
    auto* identifier = dynamic_cast<NSString*>(settlement.value.get());
    return settlement.kind == Settlement::Kind::Resolved && identifier ? identifier->utf8() : "(not resolved)";
}

// One script call of getTimeZone as the host makes it: the method found by selector, called on the
// module's queue with the two numbers and the promise's callbacks, which the host lends for the
// length of the call only.
class HostCall {
public:
    HostCall(RTObject& module, double latitude, double longitude, PromiseCallbacks&& callbacks)
        : m_module(&module)
        , m_latitude(latitude)
        , m_longitude(longitude)
        , m_resolve(std::move(callbacks.resolve))
        , m_reject(std::move(callbacks.reject))
    {
    }

    // On the module's queue.
    void run()
    {
        const InstanceMethod* method
            = Geocoder::classObject().findInstanceMethod("getTimeZone:longitude:resolve:reject:");
        {
            std::vector<MethodArgument> arguments {
                MethodArgument(std::in_place_type<double>, m_latitude),
                MethodArgument(std::in_place_type<double>, m_longitude),
                MethodArgument(RefPtr<RTObject>(std::move(m_resolve))),
                MethodArgument(RefPtr<RTObject>(std::move(m_reject))),
            };
            method->invoke(*m_module, arguments);
        }
        // The loan ends with the call.
        m_module = nullptr;
        m_returned = true;
    }

    bool hasReturned() const { return m_returned; }

private:
    RefPtr<RTObject> m_module;
    double m_latitude;
    double m_longitude;
    RefPtr<SHPromiseResolveBlock> m_resolve;
    RefPtr<SHPromiseRejectBlock> m_reject;
    std::atomic<bool> m_returned { false };
};

// The host's side of the module: its instance, made on the main thread, and the serial queue on
// which it calls the module's methods. CoreLocation answers from a scripted source, on the main
// queue, which the test serves itself.
class TimeZoneRequestTest : public ScriptedGeocodingFixture {
protected:
    // Calls getTimeZone on the module's queue and waits for the method entry to return.
    std::shared_ptr<PromiseRecord> callGetTimeZone(double latitude, double longitude)
    {
        auto record = std::make_shared<PromiseRecord>();
        HostCall call(*module, latitude, longitude, makePromiseCallbacks(record));
        moduleQueue->sync([&call] { call.run(); });
        return record;
    }

    // Calls getTimeZone on the module's queue without waiting; the caller serves the main queue
    // until `call` has returned.
    std::shared_ptr<HostCall> startGetTimeZone(
        double latitude, double longitude, std::shared_ptr<PromiseRecord>& record)
    {
        record = std::make_shared<PromiseRecord>();
        auto call = std::make_shared<HostCall>(*module, latitude, longitude, makePromiseCallbacks(record));
        moduleQueue->async([call] { call->run(); });
        return call;
    }

    static bool serveUntil(const std::function<bool()>& condition)
    {
        return DispatchQueue::runMainQueueUntil(condition, std::chrono::seconds(30));
    }

    Ref<DispatchQueue> moduleQueue = DispatchQueue::createSerial("com.quillmarsh.test.Geocoder");
    RefPtr<RTObject> module = Geocoder::classObject().makeInstance();
};

TEST_F(TimeZoneRequestTest, ResolvesWithTheFirstPlacemarksTimeZoneOnTheMainQueue)
{
    source->answerImmediately(placemarksIn("Europe/Paris").ptr(), nullptr);

    auto record = callGetTimeZone(48.8566, 2.3522);
    EXPECT_EQ(record->settlementCount(), 0u) << "the entry returns before the promise is settled";
    EXPECT_EQ(source->requestCount(), 1u);

    ASSERT_TRUE(serveUntil([&] { return record->settlementCount() > 0; }));
    auto settlements = record->settlements();
    ASSERT_EQ(settlements.size(), 1u);
    EXPECT_EQ(resolvedIdentifier(settlements[0]), "Europe/Paris");
    EXPECT_TRUE(settlements[0].onMainThread) << "where CoreLocation called back";
}

TEST_F(TimeZoneRequestTest, TheCoordinateReachesTheLocationBitForBit)
{
    source->answerImmediately(nullptr, nullptr);
    const double quietNaN = std::bit_cast<double>(uint64_t { 0x7FF8'0000'0000'0123 });
    const double infinity = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, double>> coordinates = {
        { 91, 200 },
        { quietNaN, -0.0 },
        { -0.0, quietNaN },
        { -91.5, -180.000001 },
        { infinity, -infinity },
        { std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::max() },
    };
    std::vector<std::shared_ptr<PromiseRecord>> records;
    for (auto [latitude, longitude] : coordinates)
        records.push_back(callGetTimeZone(latitude, longitude));

    auto requests = source->requests();
    ASSERT_EQ(requests.size(), coordinates.size());
    for (size_t i = 0; i < coordinates.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::bit_cast<uint64_t>(requests[i].latitude), std::bit_cast<uint64_t>(coordinates[i].first));
        EXPECT_EQ(std::bit_cast<uint64_t>(requests[i].longitude), std::bit_cast<uint64_t>(coordinates[i].second));
    }
    // The platform's answer decides the outcome: here no placemarks, so each is an empty rejection.
    ASSERT_TRUE(serveUntil([&] {
        return std::all_of(records.begin(), records.end(), [](auto& record) { return record->settlementCount() > 0; });
    }));
    for (auto& record : records)
        EXPECT_TRUE(record->settlements()[0].code->isEqualToString("GEOCODE_EMPTY"));
}

TEST_F(TimeZoneRequestTest, TheCallbacksLiveUntilThePlatformLetsGoOfTheHandler)
{
    source->holdRequests();
    auto record = callGetTimeZone(35.6762, 139.6503);
    ASSERT_EQ(source->requestCount(), 1u);
    EXPECT_TRUE(record->noCallbackDestroyed()) << "the entry has returned and the host's loan is over";

    source->answer(0, placemarksIn("Asia/Tokyo").ptr(), nullptr);
    EXPECT_TRUE(record->noCallbackDestroyed()) << "the answer is on its way to the main queue with the handler";

    // The handler is called and released by one main-queue task, so this condition is checked
    // only once both have happened.
    ASSERT_TRUE(serveUntil([&] { return record->settlementCount() > 0; }));
    EXPECT_EQ(resolvedIdentifier(record->settlements()[0]), "Asia/Tokyo");
    EXPECT_EQ(record->resolveDestructions, 1) << "gone with the handler, and no longer held";
    EXPECT_EQ(record->rejectDestructions, 1);
    EXPECT_EQ(record->settlementsWhenResolveDestroyed, 1) << "settling released nothing; letting go did";
    EXPECT_EQ(record->settlementsWhenRejectDestroyed, 1);
    EXPECT_TRUE(record->resolveDestroyedOnMainThread) << "where CoreLocation let go of the handler";
    EXPECT_TRUE(record->rejectDestroyedOnMainThread);
}

TEST_F(TimeZoneRequestTest, AHandlerDroppedUncalledLeavesThePromiseUnsettledAndReleasesBoth)
{
    source->holdRequests();
    auto record = callGetTimeZone(0, 0);
    ASSERT_EQ(source->requestCount(), 1u);

    source->drop(0);
    ASSERT_TRUE(serveUntil([&] { return record->bothCallbacksDestroyed(); }));
    EXPECT_EQ(record->settlementCount(), 0u);
    EXPECT_EQ(record->resolveDestructions, 1);
    EXPECT_EQ(record->rejectDestructions, 1);
}

TEST_F(TimeZoneRequestTest, TwoRequestsBeforeAnyAnswerEachHaveTheirOwnGeocoderAndCompletion)
{
    source->holdRequests();
    auto first = callGetTimeZone(48.8566, 2.3522);
    auto second = callGetTimeZone(35.6762, 139.6503);

    auto requests = source->requests();
    ASSERT_EQ(requests.size(), 2u) << "neither was refused";
    EXPECT_NE(requests[0].geocoder, requests[1].geocoder);
    EXPECT_EQ(first->settlementCount() + second->settlementCount(), 0u);

    source->answer(1, placemarksIn("Asia/Tokyo").ptr(), nullptr);
    source->answer(0, placemarksIn("Europe/Paris").ptr(), nullptr);
    ASSERT_TRUE(serveUntil([&] { return first->settlementCount() > 0 && second->settlementCount() > 0; }));
    ASSERT_EQ(first->settlementCount(), 1u);
    ASSERT_EQ(second->settlementCount(), 1u);
    EXPECT_EQ(resolvedIdentifier(first->settlements()[0]), "Europe/Paris");
    EXPECT_EQ(resolvedIdentifier(second->settlements()[0]), "Asia/Tokyo");
}

TEST_F(TimeZoneRequestTest, ReleasingTheModuleWhileARequestRunsStillSettlesThePromise)
{
    source->holdRequests();
    auto record = callGetTimeZone(-33.8688, 151.2093);
    std::atomic<bool> moduleDestroyed { false };
    module->addDestructionObserverForTesting([&] { moduleDestroyed = true; });

    module = nullptr;
    EXPECT_TRUE(moduleDestroyed) << "the request holds no reference to the module";

    source->answer(0, placemarksIn("Australia/Sydney").ptr(), nullptr);
    ASSERT_TRUE(serveUntil([&] { return record->settlementCount() > 0; }));
    EXPECT_EQ(resolvedIdentifier(record->settlements()[0]), "Australia/Sydney");
}

TEST_F(TimeZoneRequestTest, APlatformErrorReachesTheScriptUnchanged)
{
    auto platformError = NSError::create("kCLErrorDomain", 8);
    source->answerImmediately(placemarksIn("Europe/Paris").ptr(), platformError.ptr());

    auto record = callGetTimeZone(91, 200);
    ASSERT_TRUE(serveUntil([&] { return record->settlementCount() > 0; }));
    auto settlement = record->settlements()[0];
    EXPECT_TRUE(settlement.code->isEqualToString("GEOCODE_ERROR"));
    EXPECT_EQ(settlement.error.get(), platformError.ptr());
}

// The busy test can only fail for a geocoder that already has a request under way, which a
// geocoder made for the request never has; the refusal is reached with one handed in.
TEST_F(TimeZoneRequestTest, ABusyGeocoderIsRefusedWithoutStartingARequest)
{
    source->holdRequests();
    auto geocoder = CLGeocoder::create();
    geocoder->reverseGeocodeLocation(
        CLLocation::create(0, 0), CLGeocodeCompletionHandler::create([](NSArray*, NSError*) {}));
    ASSERT_TRUE(geocoder->isGeocoding());
    int32_t geocoderReferences = geocoder->retainCount();

    auto record = std::make_shared<PromiseRecord>();
    auto callbacks = makePromiseCallbacks(record);
    auto resolveHolder = ResolveCallbackHolder::create(callbacks.resolve->copy());
    auto rejectHolder = RejectCallbackHolder::create(callbacks.reject->copy());
    moduleQueue->sync([&] {
        requestTimeZone(Ref(geocoder), 1, 2, ResolveFunction(Ref(resolveHolder)), RejectFunction(Ref(rejectHolder)));
    });

    auto settlements = record->settlements();
    ASSERT_EQ(settlements.size(), 1u) << "rejected at once, before any answer";
    EXPECT_FALSE(settlements[0].onMainThread) << "on the request's own thread";
    EXPECT_TRUE(settlements[0].code->isEqualToString("IS_GEOCODING"));
    EXPECT_TRUE(settlements[0].message->isEqualToString("Geocoding is in proccess"));
    ASSERT_NE(settlements[0].error, nullptr);
    EXPECT_TRUE(settlements[0].error->domain().isEqualToString("GeocodingError"));
    EXPECT_EQ(settlements[0].error->code(), 1);
    EXPECT_EQ(settlements[0].error->userInfo(), nullptr);
    EXPECT_EQ(settlements[0].error->retainCount(), 2) << "the record's and this copy's: the request let go";

    EXPECT_EQ(source->requestCount(), 1u) << "no request started";
    EXPECT_EQ(geocoder->retainCount(), geocoderReferences) << "the request let go of the geocoder";
    EXPECT_EQ(resolveHolder->retainCount(), 1) << "no completion context holds the functions";
    EXPECT_EQ(rejectHolder->retainCount(), 1);

    source->drop(0);
}

// A source that answers inside the request and lets the main queue deliver the answer before it
// returns, so that CoreLocation is done with the handler while the method entry still runs.
class AnsweringBeforeReturnSource final : public CLGeocodingSource {
public:
    explicit AnsweringBeforeReturnSource(Ref<NSArray> placemarks)
        : m_placemarks(std::move(placemarks))
    {
    }

    void reverseGeocodeLocation(CLLocation&, Ref<CLGeocodingReply>&& reply) override
    {
        reply->send(m_placemarks.ptr(), nullptr);
        // Queued after the geocoder's own delivery task, so it runs once the handler has been
        // called and released by CoreLocation.
        DispatchQueue::main().sync([] {});
    }

private:
    Ref<NSArray> m_placemarks;
};

TEST_F(TimeZoneRequestTest, TheEntryKeepsTheCallbacksUntilItReturns)
{
    CLGeocoder::setSourceForTesting(std::make_shared<AnsweringBeforeReturnSource>(placemarksIn("America/Lima")));
    std::shared_ptr<PromiseRecord> record;
    auto call = startGetTimeZone(-12.0464, -77.0428, record);

    ASSERT_TRUE(serveUntil([&] { return call->hasReturned(); }));
    ASSERT_EQ(record->settlementCount(), 1u);
    EXPECT_EQ(resolvedIdentifier(record->settlements()[0]), "America/Lima");
    EXPECT_EQ(record->resolveDestructions, 1);
    EXPECT_EQ(record->rejectDestructions, 1);
    EXPECT_FALSE(record->resolveDestroyedOnMainThread) << "the entry's release on the module's queue came last";
    EXPECT_FALSE(record->rejectDestroyedOnMainThread);
}

// The method entry lets go of its references on the module's queue while the main queue delivers
// the answer and lets go of the handler; either may come last. Each holder, and so each host
// callback, must go exactly once, and only after the promise has been settled.
TEST_F(TimeZoneRequestTest, TheEntrysAndTheCompletionsReleasesRaceSafely)
{
    source->answerImmediately(placemarksIn("Europe/Paris").ptr(), nullptr);
    constexpr int rounds = 200;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        std::shared_ptr<PromiseRecord> record;
        auto call = startGetTimeZone(48.8566, 2.3522, record);
        ASSERT_TRUE(serveUntil([&] { return call->hasReturned() && record->bothCallbacksDestroyed(); }));
        ASSERT_EQ(record->settlementCount(), 1u);
        EXPECT_EQ(record->resolveDestructions, 1);
        EXPECT_EQ(record->rejectDestructions, 1);
        EXPECT_EQ(record->settlementsWhenResolveDestroyed, 1);
        EXPECT_EQ(record->settlementsWhenRejectDestroyed, 1);
    }
}

} // namespace
