/*
 * Tests the geocoder's reverse-geocoding requests against the fixture's scripted source. That
 * source holds each request so that a case can answer or drop it by index, or it answers at once
 * after being told to. After reverseGeocodeLocation starts a request, the answer or drop reaches
 * the handler through the main queue, which the cases serve with runMainQueueUntil. The handler's
 * destruction marks the end of a request. Cases also check the busy flag, the platform activity
 * count, the journal line written for each call, how a refused second request is answered, and
 * that the reply object rejects bad or repeated answers.
 */
#include "GeocodingTestSupport.h"
#include "ScriptedGeocodingFixture.h"

#include "corelocation/CLError.h"
#include "corelocation/CLGeocodingReply.h"
#include "corelocation/CLGeocodingSource.h"
#include "corelocation/CLScriptedGeocodingSource.h"
#include "dispatch/DispatchQueue.h"
#include "dispatch/PlatformActivity.h"
#include "foundation/NSDictionary.h"
#include "runtime/NSException.h"
#include "runtime/PlatformJournal.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <limits>

namespace {

// Every case here runs on the main thread: the requests start there and the scripted source
// answers there, so the only hop is the geocoder's own onto the main queue.
class CLGeocoderTest : public ScriptedGeocodingFixture {
protected:
    // Clearing the journal after the fixture's setup means entries() lists only the lines this
    // case's own requests wrote.
    void SetUp() override
    {
        ScriptedGeocodingFixture::SetUp();
        PlatformJournal::clear();
    }

    // Starts a request and releases the caller's geocoder, location and handler at once, as the
    // Geocoder module does.
    std::shared_ptr<HandlerRecord> startAndForget(double latitude, double longitude)
    {
        // All three locals end with this function, so once it returns only what the geocoder and
        // source took keeps the request and handler alive.
        auto record = std::make_shared<HandlerRecord>();
        auto geocoder = CLGeocoder::create();
        auto location = CLLocation::create(latitude, longitude);
        geocoder->reverseGeocodeLocation(location, makeRecordingHandler(record));
        return record;
    }

    // A handler is released only after its call, or uncalled after a drop, so waiting for its
    // destruction waits until the request has been fully delivered.
    static bool serveUntilDestroyed(const HandlerRecord& record)
    {
        return DispatchQueue::runMainQueueUntil([&] { return record.destroyed.load(); });
    }
};

TEST_F(CLGeocoderTest, CallsTheHandlerOnceOnTheMainQueueThenReleasesIt)
{
    auto placemarks = NSArray::create({ makePlacemark("Paris", "Europe/Paris") });
    // Set before the request, so the source answers it inside reverseGeocodeLocation itself.
    source->answerImmediately(placemarks.ptr(), nullptr);

    auto record = std::make_shared<HandlerRecord>();
    auto geocoder = CLGeocoder::create();
    auto location = CLLocation::create(48.8566, 2.3522);
    {
        // The handler lives only in this block, so once the block closes the geocoder's reference
        // is the only one left, and the release checked below is the platform's.
        auto handler = makeRecordingHandler(record);
        geocoder->reverseGeocodeLocation(location, handler);
        EXPECT_EQ(handler->retainCount(), 2) << "the geocoder keeps a copy of its own";
    }
    EXPECT_EQ(record->calls, 0) << "the answer arrives on the main queue, not inside the call";
    EXPECT_FALSE(record->destroyed);

    ASSERT_TRUE(serveUntilDestroyed(*record));
    EXPECT_EQ(record->calls, 1);
    EXPECT_EQ(record->callsWhenDestroyed, 1) << "released after the call, not before";
    EXPECT_FALSE(record->calledOffMainThread);
    EXPECT_FALSE(record->destroyedOffMainThread);
    // This compares pointers: the handler gets the very array the source was given.
    EXPECT_EQ(record->placemarks.get(), placemarks.ptr());
    EXPECT_EQ(record->error, nullptr);

    // Serving the queue again must not run the handler a second time.
    DispatchQueue::drainMainQueue();
    EXPECT_EQ(record->calls, 1);
}

TEST_F(CLGeocoderTest, CallerMayReleaseGeocoderLocationAndHandlerRightAfterTheCall)
{
    // Counting live objects before anything is made lets the end of the case show that the request
    // freed everything it created.
    int64_t objectsBefore = RTObject::liveObjectCountForTesting();
    bool geocoderDestroyed = false;
    bool locationDestroyed = false;
    auto record = std::make_shared<HandlerRecord>();
    {
        auto geocoder = CLGeocoder::create();
        auto location = CLLocation::create(35.6895, 139.6917);
        // Observers flag destruction without the case keeping a reference, so the end of the block
        // leaves only the platform's references.
        geocoder->addDestructionObserverForTesting([&] { geocoderDestroyed = true; });
        location->addDestructionObserverForTesting([&] { locationDestroyed = true; });
        geocoder->reverseGeocodeLocation(location, makeRecordingHandler(record));
    }
    EXPECT_FALSE(geocoderDestroyed);
    EXPECT_FALSE(locationDestroyed);
    EXPECT_FALSE(record->destroyed);

    {
        auto answer = NSArray::create({ makePlacemark("Tokyo", "Asia/Tokyo") });
        // The answer array is released with its block, so afterwards the record's placemarks are
        // the case's only reference to it.
        source->answer(0, answer.ptr(), nullptr);
    }
    ASSERT_TRUE(serveUntilDestroyed(*record));
    EXPECT_EQ(record->calls, 1);
    auto* placemark = dynamic_cast<CLPlacemark*>(record->placemarks->firstObject());
    ASSERT_NE(placemark, nullptr);
    EXPECT_TRUE(placemark->timeZone()->name().isEqualToString("Asia/Tokyo"));

    // Dropping the record's array releases the case's last hold on what the request produced, so
    // only now are the geocoder, the location and the live count checked.
    record->placemarks = nullptr;
    EXPECT_TRUE(geocoderDestroyed);
    EXPECT_TRUE(locationDestroyed);
    EXPECT_EQ(RTObject::liveObjectCountForTesting(), objectsBefore) << "the request left nothing behind";
}

TEST_F(CLGeocoderTest, IsGeocodingUntilTheAnswerIsDelivered)
{
    auto record = std::make_shared<HandlerRecord>();
    auto geocoder = CLGeocoder::create();
    auto location = CLLocation::create(1, 2);
    EXPECT_FALSE(geocoder->isGeocoding());

    // The extra argument hands the geocoder to the handler, which lets the handler report
    // isGeocoding during its call as geocoderBusyDuringCall.
    geocoder->reverseGeocodeLocation(location, makeRecordingHandler(record, geocoder.ptr()));
    EXPECT_TRUE(geocoder->isGeocoding());
    // A null array with a null error is an accepted answer; it is queued here, not delivered.
    source->answer(0, nullptr, nullptr);
    EXPECT_TRUE(geocoder->isGeocoding()) << "still busy until the main queue delivers the answer";

    ASSERT_TRUE(serveUntilDestroyed(*record));
    EXPECT_EQ(record->calls, 1);
    EXPECT_FALSE(record->geocoderBusyDuringCall) << "the handler may start the next request";
    EXPECT_FALSE(geocoder->isGeocoding());

    // And it may: the next request on the same geocoder is accepted.
    auto next = std::make_shared<HandlerRecord>();
    geocoder->reverseGeocodeLocation(location, makeRecordingHandler(next));
    EXPECT_EQ(source->requestCount(), 2u);
    // Dropping the second request ends it, so nothing outlives the case.
    source->drop(1);
    ASSERT_TRUE(serveUntilDestroyed(*next));
}

TEST_F(CLGeocoderTest, DroppedReplyReleasesTheHandlerUncalledOnTheMainQueue)
{
    auto record = std::make_shared<HandlerRecord>();
    auto geocoder = CLGeocoder::create();
    geocoder->reverseGeocodeLocation(CLLocation::create(1, 2), makeRecordingHandler(record));

    source->drop(0);
    EXPECT_FALSE(record->destroyed) << "the handler goes on the main queue, not on the dropping thread";
    ASSERT_TRUE(serveUntilDestroyed(*record));
    EXPECT_EQ(record->calls, 0);
    EXPECT_FALSE(record->destroyedOffMainThread);
    EXPECT_FALSE(geocoder->isGeocoding());
}

TEST_F(CLGeocoderTest, HoldsAPlatformActivityWhileARequestIsOutstanding)
{
    // Counts are taken relative to the starting value, so activities held elsewhere do not matter.
    size_t before = PlatformActivity::outstanding();
    auto answered = startAndForget(1, 2);
    auto dropped = startAndForget(3, 4);
    // There is one activity for each request the source still holds, even though the caller's
    // geocoder, location and handler are already released.
    EXPECT_EQ(PlatformActivity::outstanding(), before + 2);

    source->answer(0, nullptr, nullptr);
    ASSERT_TRUE(serveUntilDestroyed(*answered));
    // An answered request has given up its activity by the time its handler is gone, and the
    // dropped one below does the same.
    EXPECT_EQ(PlatformActivity::outstanding(), before + 1);

    source->drop(1);
    ASSERT_TRUE(serveUntilDestroyed(*dropped));
    EXPECT_EQ(PlatformActivity::outstanding(), before);
}

TEST_F(CLGeocoderTest, BusyGeocoderRefusesASecondRequestAndGoesOnWithTheFirst)
{
    auto geocoder = CLGeocoder::create();
    auto location = CLLocation::create(10, 20);
    auto first = std::make_shared<HandlerRecord>();
    auto second = std::make_shared<HandlerRecord>();
    geocoder->reverseGeocodeLocation(location, makeRecordingHandler(first));
    // The second call comes while the source still holds the first request.
    geocoder->reverseGeocodeLocation(location, makeRecordingHandler(second));
    EXPECT_EQ(source->requestCount(), 1u) << "a refused request never reaches the source";

    // The refusal comes through the main queue as a cancellation error, while the first request
    // waits untouched.
    ASSERT_TRUE(serveUntilDestroyed(*second));
    EXPECT_EQ(second->calls, 1);
    EXPECT_EQ(second->placemarks, nullptr);
    ASSERT_TRUE(second->error);
    EXPECT_TRUE(second->error->domain().isEqualToString(kCLErrorDomain));
    EXPECT_EQ(second->error->code(), kCLErrorGeocodeCanceled);
    EXPECT_EQ(second->error->localizedDescription()->utf8(), "Geocoding request refused: this geocoder is busy");
    EXPECT_EQ(first->calls, 0);
    EXPECT_TRUE(geocoder->isGeocoding()) << "the refusal does not end the request under way";

    // The array is empty but not null, so the pointer check below tells it apart from no array at
    // all.
    auto answer = NSArray::create();
    source->answer(0, answer.ptr(), nullptr);
    ASSERT_TRUE(serveUntilDestroyed(*first));
    EXPECT_EQ(first->placemarks.get(), answer.ptr());
    // The journal gains a line for every call, refused or not, which is why the same line appears
    // twice.
    EXPECT_EQ(PlatformJournal::entries(),
        (std::vector<std::string> {
            "core location: reverse geocode (10, 20)", "core location: reverse geocode (10, 20)" }));
}

// The handler receives exactly the answer the source gave: the same array (or none) and the same
// error (or none), whatever their shape.
struct AnswerShape {
    const char* name;
    // This is built per run, so each case gets its own array; a null RefPtr stands for no array.
    std::function<RefPtr<NSArray>()> placemarks;
    // This says whether the answer also carries a network error with a localized description.
    bool withError;
};

class CLGeocoderAnswerShape : public CLGeocoderTest, public testing::WithParamInterface<AnswerShape> { };

TEST_P(CLGeocoderAnswerShape, ReachesTheHandlerUnchanged)
{
    RefPtr<NSArray> placemarks = GetParam().placemarks();
    RefPtr<NSError> error;
    if (GetParam().withError) {
        auto userInfo = NSDictionary::create({ { NSLocalizedDescriptionKey, NSString::create("offline") } });
        error = NSError::create(kCLErrorDomain, kCLErrorNetwork, userInfo.ptr());
    }
    // Told before the request starts, the source answers each later request at once with this
    // array and error.
    source->answerImmediately(placemarks.get(), error.get());

    auto record = startAndForget(1, 2);
    ASSERT_TRUE(serveUntilDestroyed(*record));
    EXPECT_EQ(record->calls, 1);
    // RefPtr comparison checks identity, so the same array object and the same error object must
    // arrive, or null where none was given.
    EXPECT_EQ(record->placemarks, placemarks);
    EXPECT_EQ(record->error, error);
    if (placemarks) {
        // A further check on the element count runs when an array was sent, and it covers the
        // several-placemark case.
        EXPECT_EQ(record->placemarks->objects().size(), placemarks->objects().size());
    }
}

// The last lambda names each run after its case, as in
// CLGeocoder/CLGeocoderAnswerShape.ReachesTheHandlerUnchanged/EmptyArray.
INSTANTIATE_TEST_SUITE_P(CLGeocoder, CLGeocoderAnswerShape,
    testing::Values(AnswerShape { "NoArrayNoError", [] { return RefPtr<NSArray>(); }, false },
        AnswerShape { "EmptyArray", [] { return RefPtr<NSArray>(NSArray::create()); }, false },
        AnswerShape { "ErrorAlone", [] { return RefPtr<NSArray>(); }, true },
        AnswerShape { "ErrorWithPlacemarks",
            [] { return RefPtr<NSArray>(NSArray::create({ makePlacemark("Paris", "Europe/Paris") })); }, true },
        AnswerShape { "FirstWithoutTimeZone",
            [] {
                // The first placemark has no time zone, and the answer must still reach the
                // handler as given.
                return RefPtr<NSArray>(
                    NSArray::create({ makePlacemark("Nowhere", nullptr), makePlacemark("Lisbon", "Europe/Lisbon") }));
            },
            false },
        AnswerShape { "SeveralPlacemarks",
            [] {
                return RefPtr<NSArray>(NSArray::create({ makePlacemark("Tokyo", "Asia/Tokyo"),
                    makePlacemark("Osaka", "Asia/Tokyo"), makePlacemark("Seoul", "Asia/Seoul") }));
            },
            false }),
    [](const testing::TestParamInfo<AnswerShape>& testCase) { return testCase.param.name; });

// The coordinate travels unchanged, bit for bit, from the location to the source, and the
// journal names it so that it reads back exactly.
struct JournalCase {
    const char* name;
    double latitude;
    double longitude;
    // This is the exact journal line the request must write.
    const char* line;
};

class CLGeocoderCoordinate : public CLGeocoderTest, public testing::WithParamInterface<JournalCase> { };

TEST_P(CLGeocoderCoordinate, ReachesTheSourceBitForBitAndTheJournal)
{
    auto record = startAndForget(GetParam().latitude, GetParam().longitude);
    ASSERT_EQ(source->requestCount(), 1u);
    auto request = source->request(0);
    // Comparing bit patterns catches what == misses: NaN never equals itself, and -0.0 equals 0.0.
    EXPECT_EQ(std::bit_cast<uint64_t>(request.latitude), std::bit_cast<uint64_t>(GetParam().latitude));
    EXPECT_EQ(std::bit_cast<uint64_t>(request.longitude), std::bit_cast<uint64_t>(GetParam().longitude));
    // There is exactly one line, since SetUp cleared the journal and this case starts one request.
    EXPECT_EQ(PlatformJournal::entries(), std::vector<std::string> { GetParam().line });
    // The request is dropped rather than answered, because only the coordinate and the journal
    // matter here.
    source->drop(0);
    ASSERT_TRUE(serveUntilDestroyed(*record));
}

constexpr double infinity = std::numeric_limits<double>::infinity();

// The expected lines fix how the journal prints. 91 and 200 stay as given, with no clamping. "-0"
// keeps its sign, and NaN prints as "nan" whatever its bits. Infinities print as "inf" and "-inf".
// 0.1 + 0.2 prints as 0.30000000000000004 because a shorter form would read back as a different
// double.
INSTANTIATE_TEST_SUITE_P(CLGeocoder, CLGeocoderCoordinate,
    testing::Values(JournalCase { "Paris", 48.8566, 2.3522, "core location: reverse geocode (48.8566, 2.3522)" },
        JournalCase { "OutOfRange", 91, 200, "core location: reverse geocode (91, 200)" },
        JournalCase { "NaNAndNegativeZero", std::numeric_limits<double>::quiet_NaN(), -0.0,
            "core location: reverse geocode (nan, -0)" },
        JournalCase { "NaNWithPayload", std::bit_cast<double>(uint64_t { 0x7ff80000000001ff }), 0,
            "core location: reverse geocode (nan, 0)" },
        JournalCase { "Infinities", infinity, -infinity, "core location: reverse geocode (inf, -inf)" },
        JournalCase { "FullPrecision", 0.1 + 0.2, -123.456789012345678,
            "core location: reverse geocode (0.30000000000000004, -123.45678901234568)" }),
    [](const testing::TestParamInfo<JournalCase>& testCase) { return testCase.param.name; });

TEST_F(CLGeocoderTest, EachRequestRecordsItsOwnGeocoder)
{
    auto first = CLGeocoder::create();
    auto second = CLGeocoder::create();
    auto location = CLLocation::create(1, 2);
    auto a = std::make_shared<HandlerRecord>();
    auto b = std::make_shared<HandlerRecord>();
    first->reverseGeocodeLocation(location, makeRecordingHandler(a));
    second->reverseGeocodeLocation(location, makeRecordingHandler(b));
    ASSERT_EQ(source->requestCount(), 2u);
    // Each held request records which geocoder started it.
    EXPECT_EQ(source->request(0).geocoder, first.ptr());
    EXPECT_EQ(source->request(1).geocoder, second.ptr());
    // Answering out of order shows that each answer reaches its own request's handler.
    source->answer(1, nullptr, nullptr);
    source->answer(0, nullptr, nullptr);
    ASSERT_TRUE(DispatchQueue::runMainQueueUntil([&] { return a->destroyed && b->destroyed; }));
    EXPECT_EQ(a->calls, 1);
    EXPECT_EQ(b->calls, 1);
}

TEST_F(CLGeocoderTest, ScriptedSourceRefusesToAnswerARequestThatIsNotHeld)
{
    auto record = startAndForget(1, 2);
    // Index 1 does not exist yet, because only one request is held.
    EXPECT_THROW(source->answer(1, nullptr, nullptr), NSException);
    EXPECT_THROW(source->request(1), NSException);
    source->answer(0, nullptr, nullptr);
    // Once answered, a request can be neither answered again nor dropped; both throw.
    EXPECT_THROW(source->answer(0, nullptr, nullptr), NSException);
    EXPECT_THROW(source->drop(0), NSException);

    source->answerImmediately(nullptr, nullptr);
    auto immediate = startAndForget(3, 4);
    // Request indexes keep counting past answered ones, so the immediately answered request is
    // index 1.
    EXPECT_THROW(source->drop(1), NSException) << "an answered request cannot be dropped";
    ASSERT_TRUE(DispatchQueue::runMainQueueUntil([&] { return record->destroyed && immediate->destroyed; }));
    EXPECT_EQ(record->calls, 1);
    EXPECT_EQ(immediate->calls, 1);
}

TEST_F(CLGeocoderTest, DestroyingAScriptedSourceDropsTheRequestsItHolds)
{
    auto record = startAndForget(1, 2);
    // The geocoder lets go of the source first, so resetting the fixture's pointer destroys the
    // source while it still holds the request.
    CLGeocoder::setSourceForTesting(nullptr);
    source.reset();
    ASSERT_TRUE(serveUntilDestroyed(*record));
    EXPECT_EQ(record->calls, 0);
}

// A source that keeps the reply, so that a case can use it directly.
class KeepingSource final : public CLGeocodingSource {
public:
    // The location is kept only by address; the case holds its own reference, so the pointer stays
    // valid for the checks.
    void reverseGeocodeLocation(CLLocation& location, Ref<CLGeocodingReply>&& reply) override
    {
        borrowedLocation = &location;
        kept = std::move(reply);
    }

    CLLocation* borrowedLocation = nullptr;
    // Holding the reply keeps the request open until the case sends an answer and lets go of it.
    RefPtr<CLGeocodingReply> kept;
};

TEST_F(CLGeocoderTest, ReplyCarriesTheRequestAndAnswersOnlyOnceWithPlacemarksOnly)
{
    auto keeping = std::make_shared<KeepingSource>();
    // This replaces the fixture's scripted source for this case only.
    CLGeocoder::setSourceForTesting(keeping);
    auto record = std::make_shared<HandlerRecord>();
    auto geocoder = CLGeocoder::create();
    auto location = CLLocation::create(5, 6);
    geocoder->reverseGeocodeLocation(location, makeRecordingHandler(record));
    ASSERT_TRUE(keeping->kept);
    auto& reply = *keeping->kept;
    EXPECT_EQ(&reply.location(), location.ptr());
    EXPECT_EQ(keeping->borrowedLocation, location.ptr());
    EXPECT_EQ(&reply.geocoder(), geocoder.ptr());

    auto notPlacemarks = NSArray::create({ makePlacemark("Paris", "Europe/Paris"), NSString::create("Paris") });
    // Every element must be a placemark; the string in the array makes send throw.
    EXPECT_THROW(reply.send(notPlacemarks.ptr(), nullptr), NSException);
    EXPECT_FALSE(reply.wasSent()) << "a refused answer leaves the request open";

    reply.send(nullptr, nullptr);
    EXPECT_TRUE(reply.wasSent());
    // A reply answers only once, so the second send throws.
    EXPECT_THROW(reply.send(nullptr, nullptr), NSException);

    // The case's hold on the sent reply goes, and the handler still runs exactly once on the main
    // queue.
    keeping->kept = nullptr;
    ASSERT_TRUE(serveUntilDestroyed(*record));
    EXPECT_EQ(record->calls, 1);
}

TEST_F(CLGeocoderTest, ClassDescriptorMakesGeocoders)
{
    // The descriptor is registered under its name, so lookup by string finds this same object, and
    // makeInstance builds an idle geocoder.
    auto& cls = CLGeocoder::classObject();
    EXPECT_EQ(cls.name(), "CLGeocoder");
    EXPECT_EQ(Class::lookup("CLGeocoder"), &cls);
    auto instance = cls.makeInstance();
    auto* geocoder = dynamic_cast<CLGeocoder*>(instance.ptr());
    ASSERT_NE(geocoder, nullptr);
    EXPECT_FALSE(geocoder->isGeocoding());
    // The location class reports NSObject as an ancestor through the same descriptor machinery.
    EXPECT_TRUE(CLLocation::classObject().isSubclassOf(NSObject::classObject()));
}

} // namespace
