/*
 * Checks how `completeGeocoding` turns one geocoding answer into exactly one call of `reject` or
 * `resolve`, and how `makeGeocodingCompletionHandler` wraps those two functions into a
 * CoreLocation-style completion handler. The fixture builds both functions over host callbacks
 * that write into a shared record, so each test runs the completion and then reads the record's
 * settlements in call order. The cases fix the rule order: an error wins over any list, a missing
 * or empty list or a first placemark without a time zone gives `GEOCODE_EMPTY`, and otherwise the
 * first placemark's time-zone identifier is resolved. The handler tests follow the reference
 * counts of the two holders through the handler's context and its copies.
 */
#include "PromiseFunctionsFixture.h"
#include "PromiseRecord.h"

#include "modules/geocoder/GeocodingCompletion.h"
#include "modules/geocoder/GeocodingCompletionHandler.h"

#include "corelocation/CLPlacemark.h"
#include "foundation/NSArray.h"
#include "foundation/NSDictionary.h"
#include "foundation/NSTimeZone.h"
#include "runtime/NSException.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// A null `zone` builds a placemark with no time zone, which the completion treats as no answer. A
// name the time-zone database lacks would also give no time zone, so the nonfatal failure names
// the cause rather than leaving only a later mismatch.
Ref<CLPlacemark> makePlacemark(const char* name, const char* zone)
{
    RefPtr<NSTimeZone> timeZone = zone ? NSTimeZone::timeZoneWithName(zone) : nullptr;
    if (zone && !timeZone)
        ADD_FAILURE() << "the time-zone database does not know " << zone;
    return CLPlacemark::create(NSString::create(name).ptr(), timeZone.get());
}

// A request's two functions over the host's callbacks, as the method entry makes them.
class GeocodingCompletionTest : public PromiseFunctionsFixture { };

// What one run must hand the host. A GEOCODE_ERROR rejection carries the platform's error itself.
struct Expected {
    enum class Outcome { Resolved, PlatformError, Empty };
    Outcome outcome;
    std::string text; // The identifier, or the GEOCODE_ERROR message.
};

struct CompletionCase {
    const char* label;
    std::optional<PlacemarkList> placemarks;
    bool withError;
    Expected expected;
};

TEST_F(GeocodingCompletionTest, SettlesEachAnswerByTheFirstRuleThatApplies)
{
    // One error object serves every error case, so the checks can compare pointers. Its user info
    // gives it a known localized description, which becomes the expected `GEOCODE_ERROR` message.
    auto platformError = NSError::create("kCLErrorDomain", 8,
        NSDictionary::create({ { NSLocalizedDescriptionKey, NSString::create("No place answers here") } }).ptr());
    // The Paris-with-error case shows the error is checked before the list. The "Open sea" then
    // Paris case shows only the first element is consulted: a later placemark with a zone does not
    // rescue the answer.
    const std::vector<CompletionCase> cases = {
        { "no list, no error", std::nullopt, false, { Expected::Outcome::Empty, "" } },
        { "empty list, no error", PlacemarkList {}, false, { Expected::Outcome::Empty, "" } },
        { "error with a first placemark that has a time zone", PlacemarkList { makePlacemark("Paris", "Europe/Paris") },
            true, { Expected::Outcome::PlatformError, "No place answers here" } },
        { "error with no list", std::nullopt, true, { Expected::Outcome::PlatformError, "No place answers here" } },
        { "error with an empty list", PlacemarkList {}, true,
            { Expected::Outcome::PlatformError, "No place answers here" } },
        { "first placemark without a time zone, second with one",
            PlacemarkList { makePlacemark("Open sea", nullptr), makePlacemark("Paris", "Europe/Paris") }, false,
            { Expected::Outcome::Empty, "" } },
        { "one placemark with a time zone", PlacemarkList { makePlacemark("Tokyo", "Asia/Tokyo") }, false,
            { Expected::Outcome::Resolved, "Asia/Tokyo" } },
        { "several placemarks, the first with a time zone",
            PlacemarkList { makePlacemark("Lisbon", "Europe/Lisbon"), makePlacemark("Open sea", nullptr),
                makePlacemark("Madrid", "Europe/Madrid") },
            false, { Expected::Outcome::Resolved, "Europe/Lisbon" } },
    };

    // Settlements pile up in the one fixture record across iterations, so after case `i` there
    // must be exactly `i + 1`, and the last one belongs to this case.
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& testCase = cases[i];
        SCOPED_TRACE(testCase.label);
        // `&*` hands over the optional's contained list or null, matching the completion's
        // nullable list parameter.
        completeGeocoding(testCase.placemarks ? &*testCase.placemarks : nullptr,
            testCase.withError ? platformError.ptr() : nullptr, reject, resolve);

        auto settlements = record->settlements();
        ASSERT_EQ(settlements.size(), i + 1) << "exactly one call of one function";
        const auto& settlement = settlements.back();
        switch (testCase.expected.outcome) {
        case Expected::Outcome::Resolved: {
            ASSERT_EQ(settlement.kind, Settlement::Kind::Resolved);
            auto* identifier = dynamic_cast<NSString*>(settlement.value.get());
            ASSERT_NE(identifier, nullptr);
            EXPECT_EQ(identifier->utf8(), testCase.expected.text);
            break;
        }
        case Expected::Outcome::PlatformError:
            ASSERT_EQ(settlement.kind, Settlement::Kind::Rejected);
            EXPECT_TRUE(settlement.code->isEqualToString("GEOCODE_ERROR"));
            EXPECT_EQ(settlement.message->utf8(), testCase.expected.text);
            // Pointer identity, not just equal fields: the rejection must pass on the platform's
            // own object.
            EXPECT_EQ(settlement.error.get(), platformError.ptr()) << "the very error that CoreLocation reported";
            break;
        case Expected::Outcome::Empty:
            ASSERT_EQ(settlement.kind, Settlement::Kind::Rejected);
            EXPECT_TRUE(settlement.code->isEqualToString("GEOCODE_EMPTY"));
            EXPECT_TRUE(settlement.message->isEqualToString("No matching address found"));
            // An empty answer carries a newly made error that is distinct from any platform error.
            // It has domain `GeocodingError`, code 2 and no user info.
            ASSERT_NE(settlement.error, nullptr);
            EXPECT_NE(settlement.error.get(), platformError.ptr());
            EXPECT_TRUE(settlement.error->domain().isEqualToString("GeocodingError"));
            EXPECT_EQ(settlement.error->code(), 2);
            EXPECT_EQ(settlement.error->userInfo(), nullptr);
            break;
        }
    }
}

// With no user info, the expected message is whatever `localizedDescription` produces, so the
// completion must pass it through without rewording.
TEST_F(GeocodingCompletionTest, AGeocodeErrorMessageIsTheErrorsLocalizedDescriptionUnchanged)
{
    // Without user info the platform words the description itself.
    auto platformError = NSError::create("kCLErrorDomain", 2);
    PlacemarkList placemarks { makePlacemark("Paris", "Europe/Paris") };

    completeGeocoding(&placemarks, platformError.ptr(), reject, resolve);

    auto settlements = record->settlements();
    ASSERT_EQ(settlements.size(), 1u);
    EXPECT_EQ(settlements[0].message->utf8(), platformError->localizedDescription()->utf8());
    EXPECT_EQ(settlements[0].error.get(), platformError.ptr());
}

// Each of the four paths to `GEOCODE_EMPTY` is run once, including two identical calls, to show
// every call makes its own error object.
TEST_F(GeocodingCompletionTest, EachEmptyRejectionCarriesANewErrorObject)
{
    PlacemarkList empty;
    PlacemarkList withoutZone { makePlacemark("Open sea", nullptr) };
    completeGeocoding(nullptr, nullptr, reject, resolve);
    completeGeocoding(nullptr, nullptr, reject, resolve);
    completeGeocoding(&empty, nullptr, reject, resolve);
    completeGeocoding(&withoutZone, nullptr, reject, resolve);

    // The record keeps every error alive, so equal addresses would mean one shared object.
    auto settlements = record->settlements();
    ASSERT_EQ(settlements.size(), 4u);
    for (size_t i = 0; i < settlements.size(); ++i) {
        for (size_t j = i + 1; j < settlements.size(); ++j)
            EXPECT_NE(settlements[i].error.get(), settlements[j].error.get()) << i << " and " << j;
    }
    // Dropping the local copy leaves only the record's reference plus one from the fresh vector
    // the loop reads. A count of 2 therefore means the completion kept no reference of its own.
    settlements.clear();
    for (const auto& settlement : record->settlements())
        EXPECT_EQ(settlement.error->retainCount(), 2) << "the record's and this copy's: the completion kept none";
}

// Running the completion must neither copy nor release the functions. Each holder stays at the
// test's and the function's reference, and no callback block is destroyed.
TEST_F(GeocodingCompletionTest, TheFunctionsStayWithTheirOwner)
{
    PlacemarkList placemarks { makePlacemark("Paris", "Europe/Paris") };
    completeGeocoding(&placemarks, nullptr, reject, resolve);
    completeGeocoding(nullptr, nullptr, reject, resolve);

    EXPECT_EQ(resolveHolder->retainCount(), 2) << "the test's and the function's: nothing copied or released";
    EXPECT_EQ(rejectHolder->retainCount(), 2);
    EXPECT_TRUE(record->noCallbackDestroyed());
}

// The completion handler that a request gives CoreLocation, called the way CoreLocation calls it.
class GeocodingCompletionHandlerTest : public GeocodingCompletionTest { };

// Making the handler adds exactly one reference to each holder, through a single context. Calling
// it releases nothing, a copy shares that context, and only dropping the last copy brings the
// counts back to 2.
TEST_F(GeocodingCompletionHandlerTest, HoldsTheFunctionsThroughOneContextUntilItIsDestroyed)
{
    RefPtr<CLGeocodeCompletionHandler> handler = makeGeocodingCompletionHandler(reject, resolve);
    EXPECT_EQ(resolveHolder->retainCount(), 3) << "the test's, the function's and the context's";
    EXPECT_EQ(rejectHolder->retainCount(), 3);

    auto placemarks = NSArray::create({ makePlacemark("Paris", "Europe/Paris") });
    (*handler)(placemarks.ptr(), nullptr);
    EXPECT_EQ(resolveHolder->retainCount(), 3) << "running the completion releases nothing";
    EXPECT_EQ(rejectHolder->retainCount(), 3);

    RefPtr<CLGeocodeCompletionHandler> copy = handler->copy();
    handler = nullptr;
    EXPECT_EQ(resolveHolder->retainCount(), 3) << "a copy of the handler shares the context";
    copy = nullptr;
    EXPECT_EQ(resolveHolder->retainCount(), 2) << "the context went with the handler";
    EXPECT_EQ(rejectHolder->retainCount(), 2);
    // The one call made before copying is the only settlement, so copying and destroying settle
    // nothing.
    EXPECT_EQ(record->settlementCount(), 1u);
}

// A handler destroyed without being called releases its context's references and leaves the
// promise unsettled.
TEST_F(GeocodingCompletionHandlerTest, ADestroyedUncalledHandlerSettlesNothing)
{
    {
        auto handler = makeGeocodingCompletionHandler(reject, resolve);
        EXPECT_EQ(resolveHolder->retainCount(), 3);
    }

    EXPECT_EQ(record->settlementCount(), 0u);
    EXPECT_EQ(resolveHolder->retainCount(), 2);
    EXPECT_EQ(rejectHolder->retainCount(), 2);
}

// Four calls on one handler show a null array and an empty array both become `GEOCODE_EMPTY`, and
// an error overrides a usable array.
TEST_F(GeocodingCompletionHandlerTest, HandsTheCompletionCoreLocationsAnswer)
{
    auto handler = makeGeocodingCompletionHandler(reject, resolve);
    auto platformError = NSError::create("kCLErrorDomain", 2);
    auto paris = NSArray::create({ makePlacemark("Paris", "Europe/Paris"), makePlacemark("Rome", "Europe/Rome") });
    auto empty = NSArray::create();

    (*handler)(paris.ptr(), nullptr);
    (*handler)(nullptr, nullptr);
    (*handler)(empty.ptr(), nullptr);
    (*handler)(paris.ptr(), platformError.ptr());

    auto settlements = record->settlements();
    ASSERT_EQ(settlements.size(), 4u);
    ASSERT_EQ(settlements[0].kind, Settlement::Kind::Resolved);
    EXPECT_EQ(dynamic_cast<NSString&>(*settlements[0].value).utf8(), "Europe/Paris") << "the array's order kept";
    EXPECT_TRUE(settlements[1].code->isEqualToString("GEOCODE_EMPTY"));
    EXPECT_TRUE(settlements[2].code->isEqualToString("GEOCODE_EMPTY"));
    EXPECT_TRUE(settlements[3].code->isEqualToString("GEOCODE_ERROR"));
    EXPECT_EQ(settlements[3].error.get(), platformError.ptr());
    settlements.clear();
    // After the local copy is cleared, the error is held only by the test and the record, so the
    // handler did not retain it.
    EXPECT_EQ(platformError->retainCount(), 2) << "the test's and the record's: the handler let go of the error";
    // A count of 1 on the first placemark means neither the handler nor the list it built from the
    // array still holds it.
    EXPECT_EQ(paris->objectAtIndex(0).retainCount(), 1) << "the array's only: the handler let go of its list";
}

// An array element that is not a placemark raises `NSException` before either function is called.
TEST_F(GeocodingCompletionHandlerTest, AnElementThatIsNotAPlacemarkIsABrokenPlatform)
{
    auto handler = makeGeocodingCompletionHandler(reject, resolve);
    auto answer = NSArray::create({ NSString::create("not a placemark") });

    EXPECT_THROW((*handler)(answer.ptr(), nullptr), NSException);
    EXPECT_EQ(record->settlementCount(), 0u);
}

} // namespace
