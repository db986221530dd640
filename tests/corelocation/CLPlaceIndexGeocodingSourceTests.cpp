/*
 * Runs real reverse-geocoding requests against the offline place-index source, which the geocoder
 * uses whenever no test source is set. Each case sends one request, serves the main queue until
 * its handler is gone, then reads the single placemark or the error. Cases cover known cities and
 * their zones, a point far from every place, the edges of the coordinate range, invalid
 * coordinates, a missing city list, and a zones file that lacks a city's zone. Some cases build
 * their own source from files that PlaceListFiles writes.
 */
#include "GeocodingTestSupport.h"
#include "PlaceListFiles.h"

#include "corelocation/CLError.h"
#include "corelocation/CLPlaceIndexGeocodingSource.h"
#include "corelocation/CLScriptedGeocodingSource.h"
#include "dispatch/DispatchQueue.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// The offline place index answers through a real geocoder: lookups on the source's own queue,
// answers on the main queue.
class CLPlaceIndexGeocodingSourceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Anything a previous case left on the main queue runs now, before this case's records
        // exist.
        DispatchQueue::drainMainQueue();
        // A null test source leaves the geocoder on its place index.
        CLGeocoder::setSourceForTesting(nullptr);
    }

    void TearDown() override
    {
        // Cases that install their own source would otherwise leave it behind; clearing it keeps
        // the next case on the default place index.
        CLGeocoder::setSourceForTesting(nullptr);
        DispatchQueue::drainMainQueue();
    }

    static std::shared_ptr<HandlerRecord> geocode(double latitude, double longitude)
    {
        auto record = std::make_shared<HandlerRecord>();
        {
            // The block ends before the wait, so the request runs only on references the platform
            // holds.
            auto geocoder = CLGeocoder::create();
            auto location = CLLocation::create(latitude, longitude);
            geocoder->reverseGeocodeLocation(location, makeRecordingHandler(record));
        }
        // The first request reads the place lists, which takes a moment.
        EXPECT_TRUE(DispatchQueue::runMainQueueUntil([&] { return record->destroyed.load(); }));
        EXPECT_EQ(record->calls, 1);
        EXPECT_FALSE(record->calledOffMainThread);
        return record;
    }

    // Returns null after recording a failure when the answer is not exactly one entry, and puts
    // the error's description in the message when an error arrived.
    static CLPlacemark* onlyPlacemark(const HandlerRecord& record)
    {
        EXPECT_EQ(record.error, nullptr) << (record.error ? record.error->description() : "");
        if (!record.placemarks || record.placemarks->count() != 1) {
            ADD_FAILURE() << "expected exactly one placemark";
            return nullptr;
        }
        // This can still be null if the one entry is not a placemark.
        return dynamic_cast<CLPlacemark*>(record.placemarks->firstObject());
    }
};

struct CityCase {
    const char* name;
    double latitude;
    double longitude;
    const char* placeName;
    const char* timeZone;
};

class CLPlaceIndexGeocodingSourceCity : public CLPlaceIndexGeocodingSourceTest,
                                        public testing::WithParamInterface<CityCase> { };

TEST_P(CLPlaceIndexGeocodingSourceCity, AnswersThePlaceAndItsTimeZone)
{
    auto record = geocode(GetParam().latitude, GetParam().longitude);
    auto* placemark = onlyPlacemark(*record);
    ASSERT_NE(placemark, nullptr);
    ASSERT_NE(placemark->name(), nullptr);
    EXPECT_EQ(placemark->name()->utf8(), GetParam().placeName);
    ASSERT_NE(placemark->timeZone(), nullptr);
    EXPECT_EQ(placemark->timeZone()->name().utf8(), GetParam().timeZone);
}

// The expected names are compared against utf8(), so São Paulo must come back with its accent.
INSTANTIATE_TEST_SUITE_P(CLPlaceIndexGeocodingSource, CLPlaceIndexGeocodingSourceCity,
    testing::Values(CityCase { "Paris", 48.8566, 2.3522, "Paris", "Europe/Paris" },
        CityCase { "NewYork", 40.7128, -74.0060, "New York", "America/New_York" },
        CityCase { "Tokyo", 35.6895, 139.6917, "Tokyo", "Asia/Tokyo" },
        CityCase { "Sydney", -33.8688, 151.2093, "Sydney", "Australia/Sydney" },
        CityCase { "SaoPaulo", -23.5505, -46.6333, "São Paulo", "America/Sao_Paulo" }),
    [](const testing::TestParamInfo<CityCase>& testCase) { return testCase.param.name; });

TEST_F(CLPlaceIndexGeocodingSourceTest, FarFromEveryPlaceAnswersOnePlacemarkWithoutTimeZone)
{
    auto record = geocode(-48.88, -123.39); // Point Nemo, the ocean's pole of inaccessibility.
    auto* placemark = onlyPlacemark(*record);
    ASSERT_NE(placemark, nullptr);
    EXPECT_EQ(placemark->timeZone(), nullptr);
    ASSERT_NE(placemark->name(), nullptr);
    // The source gives this fixed name to a point that has no place near it.
    EXPECT_EQ(placemark->name()->utf8(), CLPlaceIndexGeocodingSource::remotePlaceName);
}

TEST_F(CLPlaceIndexGeocodingSourceTest, TheEdgesOfTheRangeAreCoordinates)
{
    // The exact poles and the antimeridian are valid input and get one placemark, unlike
    // -90.000001 or -180.5 below.
    for (auto [latitude, longitude] : { std::pair { 90.0, 180.0 }, std::pair { -90.0, -180.0 } }) {
        SCOPED_TRACE(testing::Message() << latitude << ", " << longitude);
        auto record = geocode(latitude, longitude);
        EXPECT_NE(onlyPlacemark(*record), nullptr);
    }
}

struct BadCoordinateCase {
    const char* name;
    double latitude;
    double longitude;
    const char* description;
};

class CLPlaceIndexGeocodingSourceBadCoordinate : public CLPlaceIndexGeocodingSourceTest,
                                                 public testing::WithParamInterface<BadCoordinateCase> { };

TEST_P(CLPlaceIndexGeocodingSourceBadCoordinate, AnswersNoResultNamingTheCoordinate)
{
    auto record = geocode(GetParam().latitude, GetParam().longitude);
    EXPECT_EQ(record->placemarks, nullptr);
    ASSERT_TRUE(record->error);
    EXPECT_TRUE(record->error->domain().isEqualToString(kCLErrorDomain));
    EXPECT_EQ(record->error->code(), kCLErrorGeocodeFoundNoResult);
    EXPECT_EQ(record->error->localizedDescription()->utf8(), GetParam().description);
}

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The descriptions print numbers in short form: -90.000001 as written, NaN as nan, and infinities
// as inf with their sign.
INSTANTIATE_TEST_SUITE_P(CLPlaceIndexGeocodingSource, CLPlaceIndexGeocodingSourceBadCoordinate,
    testing::Values(BadCoordinateCase { "BothOutOfRange", 91, 200, "No location found for latitude 91, longitude 200" },
        BadCoordinateCase {
            "LatitudeJustPastThePole", -90.000001, 0, "No location found for latitude -90.000001, longitude 0" },
        BadCoordinateCase { "LongitudeOutOfRange", 10, -180.5, "No location found for latitude 10, longitude -180.5" },
        BadCoordinateCase { "NaNLatitude", nan, 2, "No location found for latitude nan, longitude 2" },
        BadCoordinateCase { "NaNLongitude", 1, nan, "No location found for latitude 1, longitude nan" },
        BadCoordinateCase { "InfiniteLatitude", -infinity, 0, "No location found for latitude -inf, longitude 0" },
        BadCoordinateCase { "InfiniteLongitude", 0, infinity, "No location found for latitude 0, longitude inf" }),
    [](const testing::TestParamInfo<BadCoordinateCase>& testCase) { return testCase.param.name; });

TEST_F(CLPlaceIndexGeocodingSourceTest, MissingPlaceListAnswersEveryRequestWithAnErrorNamingIt)
{
    PlaceListFiles files;
    // This path names a file that does not exist, so the source cannot read its city list.
    auto missing = files.missing("cities15000.txt");
    CLGeocoder::setSourceForTesting(CLPlaceIndexGeocodingSource::create(missing, CLPlaceIndex::defaultZonesPath()));
    // The second attempt fails the same way, with the same path in its message, so the failure
    // holds for every request.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto record = geocode(48.8566, 2.3522);
        EXPECT_EQ(record->placemarks, nullptr);
        ASSERT_TRUE(record->error);
        EXPECT_TRUE(record->error->domain().isEqualToString(kCLErrorDomain));
        EXPECT_EQ(record->error->code(), kCLErrorNetwork);
        EXPECT_EQ(record->error->localizedDescription()->utf8(),
            "Geocoding data unavailable: cannot read the list of cities " + missing);
    }
}

TEST_F(CLPlaceIndexGeocodingSourceTest, ZoneUnknownToTheDatabaseGivesAPlacemarkWithoutTimeZone)
{
    PlaceListFiles files;
    auto cities = files.write("cities.txt",
        cityLine("Atlantis", "10", "-30", "Atlantic/Atlantis")
            + cityLine("Reykjavik", "64.13548", "-21.89541", "Atlantic/Reykjavik"));
    // The zones file is written empty.
    auto zones = files.write("zone.tab", "");
    CLGeocoder::setSourceForTesting(CLPlaceIndexGeocodingSource::create(cities, zones));

    // Each query point lies near one of the two listed cities.
    auto atlantisAnswer = geocode(10.5, -30.5);
    auto* atlantis = onlyPlacemark(*atlantisAnswer);
    ASSERT_NE(atlantis, nullptr);
    EXPECT_EQ(atlantis->name()->utf8(), "Atlantis");
    // The Atlantis zone name finds no zone, so its placemark has none.
    EXPECT_EQ(atlantis->timeZone(), nullptr);

    auto reykjavikAnswer = geocode(64.1, -21.9);
    auto* reykjavik = onlyPlacemark(*reykjavikAnswer);
    ASSERT_NE(reykjavik, nullptr);
    ASSERT_NE(reykjavik->timeZone(), nullptr);
    // Reykjavik still gets its zone even though the zones file is empty.
    EXPECT_EQ(reykjavik->timeZone()->name().utf8(), "Atlantic/Reykjavik");
}

TEST_F(CLPlaceIndexGeocodingSourceTest, ClearingTheTestSourceRestoresThePlaceIndex)
{
    auto scripted = CLScriptedGeocodingSource::create();
    // Setting and then clearing a scripted source must leave the geocoder on the place index.
    CLGeocoder::setSourceForTesting(scripted);
    CLGeocoder::setSourceForTesting(nullptr);
    auto record = geocode(48.8566, 2.3522);
    auto* placemark = onlyPlacemark(*record);
    ASSERT_NE(placemark, nullptr);
    EXPECT_EQ(placemark->timeZone()->name().utf8(), "Europe/Paris");
    // The scripted source never saw the request.
    EXPECT_EQ(scripted->requestCount(), 0u);
}

} // namespace
