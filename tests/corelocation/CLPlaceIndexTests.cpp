/*
 * Tests loading a place index from a list of cities and a zone table, and its nearest-place
 * lookup. Each test writes its own lists into a temporary folder through PlaceListFiles and loads
 * them with CLPlaceIndex::load. It then either asks nearest() for a point and checks the match's
 * name, zone, coordinates and distance, or checks that loading fails with an error naming the file
 * and the line. Loading reports failure by answering no index and filling the error string; the
 * installed lists are read from their default paths.
 */
#include "PlaceListFiles.h"

#include "corelocation/CLPlaceIndex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Length of one degree of arc on the index's sphere. A great-circle angle of d degrees spans d
// times this, which the distance checks below use with 0.2 and 1.5 degrees.
constexpr double kilometersPerDegree = std::numbers::pi / 180 * CLPlaceIndex::earthRadiusKilometers;

// Records a failed expectation carrying the loader's error, yet still answers the possibly null
// pointer so that the caller can stop with ASSERT_TRUE before using it.
std::unique_ptr<CLPlaceIndex> loadOrFail(const std::string& cities, const std::string& zones)
{
    std::string error;
    auto index = CLPlaceIndex::load(cities, zones, error);
    EXPECT_TRUE(index) << error;
    return index;
}

TEST(CLPlaceIndex, LoadsTheInstalledLists)
{
    auto index = loadOrFail(CLPlaceIndex::defaultCitiesPath(), CLPlaceIndex::defaultZonesPath());
    ASSERT_TRUE(index);
    auto match = index->nearest(48.8566, 2.3522);
    EXPECT_EQ(match.place->name, "Paris");
    EXPECT_EQ(match.place->timeZoneName, "Europe/Paris");
    EXPECT_LT(match.distanceKilometers, 5);
}

TEST(CLPlaceIndex, ReadsBothCoordinateFormsOfZoneTableAndNamesPlacesAfterTheZone)
{
    PlaceListFiles files;
    auto cities = files.write("cities.txt", "");
    // The zone table mixes comments, a line ending in a carriage return, a blank line and a line
    // with seconds. The loader must skip the notes and the blank line and read both entries. The
    // city list is empty, so both places come from the zones.
    auto zones = files.write("zone.tab",
        "# tzdb timezone descriptions\n"
        "#\n"
        "AR\t-3436-05827\tAmerica/Argentina/Buenos_Aires\tBuenos Aires (BA, CF)\r\n"
        "\n"
        "AQ\t-690022+0393524\tAntarctica/Syowa\tSyowa\n");
    auto index = loadOrFail(cities, zones);
    ASSERT_TRUE(index);
    // Two places: the comment lines and the blank line add none.
    EXPECT_EQ(index->size(), 2u);

    auto buenosAires = index->nearest(-34.6, -58.45);
    EXPECT_EQ(buenosAires.place->name, "Buenos Aires");
    EXPECT_EQ(buenosAires.place->timeZoneName, "America/Argentina/Buenos_Aires");
    // -3436 is a sign, two degree digits and two minute digits: -(34 + 36/60) = -34.6. The
    // longitude -05827 has three degree digits: -(58 + 27/60) = -58.45.
    EXPECT_DOUBLE_EQ(buenosAires.place->latitude, -(34 + 36 / 60.0));
    EXPECT_DOUBLE_EQ(buenosAires.place->longitude, -(58 + 27 / 60.0));

    // The longer form adds seconds: -690022 is -(69 + 0/60 + 22/3600), and +0393524 is 39 + 35/60
    // + 24/3600, about 39.59.
    auto syowa = index->nearest(-69, 39.6);
    EXPECT_EQ(syowa.place->name, "Syowa");
    EXPECT_DOUBLE_EQ(syowa.place->latitude, -(69 + 0 / 60.0 + 22 / 3600.0));
    EXPECT_DOUBLE_EQ(syowa.place->longitude, 39 + 35 / 60.0 + 24 / 3600.0);
}

// Nearest by great circle, not by latitude and longitude taken as a plane: across the
// antimeridian and near a pole the two disagree.
TEST(CLPlaceIndex, NearestIsByGreatCircle)
{
    PlaceListFiles files;
    auto cities = files.write("cities.txt",
        cityLine("East", "0", "179.9", "Pacific/Fiji") + cityLine("West", "0", "-170", "Pacific/Apia")
            + cityLine("Polar Near", "89", "0", "Etc/UTC") + cityLine("Polar Far", "85", "175", "Etc/UTC"));
    auto zones = files.write("zone.tab", "");
    auto index = loadOrFail(cities, zones);
    ASSERT_TRUE(index);

    // East, at 179.9, is 0.2 degrees away across the antimeridian. West, at -170, is 9.9 degrees
    // away, yet comparing longitudes as plain numbers would pick West, since it differs by 9.9
    // against East's 359.8.
    auto acrossTheAntimeridian = index->nearest(0, -179.9);
    EXPECT_EQ(acrossTheAntimeridian.place->name, "East");
    EXPECT_NEAR(acrossTheAntimeridian.distanceKilometers, 0.2 * kilometersPerDegree, 1e-6);

    // 1.5 degrees over the pole against 4.5 degrees along the meridian.
    auto overThePole = index->nearest(89.5, 180);
    // As plain numbers, Polar Near is 180 degrees of longitude away and Polar Far only 5, so only
    // a great-circle measure picks Polar Near.
    EXPECT_EQ(overThePole.place->name, "Polar Near");
    EXPECT_NEAR(overThePole.distanceKilometers, 1.5 * kilometersPerDegree, 1e-6);
}

// One malformed pair of lists and the exact error that load must give; the name also becomes the
// test's name.
struct BadListCase {
    const char* name;
    std::string cities;
    std::string zones;
    std::string expectedError; // Where the file name goes, "@cities" or "@zones".
};

class CLPlaceIndexBadList : public testing::TestWithParam<BadListCase> { };

TEST_P(CLPlaceIndexBadList, AnswersNoIndexAndSaysWhichFileAndLine)
{
    PlaceListFiles files;
    auto cities = files.write("cities.txt", GetParam().cities);
    auto zones = files.write("zone.tab", GetParam().zones);
    std::string expected = GetParam().expectedError;
    // Puts the real paths in place of the markers. Only the first occurrence of each marker is
    // replaced, so an error naming both files uses each marker once.
    for (auto [marker, path] :
        { std::pair { std::string("@cities"), cities }, std::pair { std::string("@zones"), zones } }) {
        if (auto at = expected.find(marker); at != std::string::npos)
            expected.replace(at, marker.size(), path);
    }
    std::string error;
    // Load must answer no index, that is a null pointer, and must set the error.
    EXPECT_FALSE(CLPlaceIndex::load(cities, zones, error));
    EXPECT_EQ(error, expected);
}

// A valid city line and a valid zone line, so that each bad case holds exactly one fault and the
// reported line number points at it.
const std::string goodCity = cityLine("Paris", "48.85341", "2.3488", "Europe/Paris");
const std::string goodZone = "FR\t+4852+00220\tEurope/Paris\n";

INSTANTIATE_TEST_SUITE_P(CLPlaceIndex, CLPlaceIndexBadList,
    testing::Values(BadListCase { "CityWithTooFewFields", goodCity + "1\tParis\t48.8\t2.3\n", goodZone,
                        "Geocoding data unavailable: malformed line 2 in @cities" },
        BadListCase { "CityWithoutName", cityLine("", "1", "2", "Etc/UTC"), goodZone,
            "Geocoding data unavailable: malformed line 1 in @cities" },
        BadListCase { "CityLatitudeNotANumber", cityLine("Paris", "48.8x", "2.3", "Europe/Paris"), goodZone,
            "Geocoding data unavailable: malformed line 1 in @cities" },
        BadListCase { "CityLatitudeOutOfRange", goodCity + cityLine("Up", "95", "0", "Etc/UTC"), goodZone,
            "Geocoding data unavailable: malformed line 2 in @cities" },
        BadListCase { "ZoneWithoutName", goodCity, "FR\t+4852+00220\n",
            "Geocoding data unavailable: malformed line 1 in @zones" },
        BadListCase { "ZoneCoordinatesTooShort", goodCity, goodZone + "FR\t+485+00220\tEurope/Paris\n",
            "Geocoding data unavailable: malformed line 2 in @zones" },
        BadListCase { "ZoneMinutesOutOfRange", goodCity, "FR\t+4872+00220\tEurope/Paris\n",
            "Geocoding data unavailable: malformed line 1 in @zones" },
        BadListCase { "ZoneWithoutSign", goodCity, "FR\t4852+00220\tEurope/Paris\n",
            "Geocoding data unavailable: malformed line 1 in @zones" },
        BadListCase {
            "NoPlaceAtAll", "", "# only a note\n", "Geocoding data unavailable: no place in @cities or @zones" }),
    [](const testing::TestParamInfo<BadListCase>& testCase) { return testCase.param.name; });

TEST(CLPlaceIndex, MissingFileIsNamed)
{
    PlaceListFiles files;
    auto cities = files.write("cities.txt", goodCity);
    auto zones = files.write("zone.tab", goodZone);
    std::string error;
    // The same error string is reused for both loads, so the second check passes only if the
    // second load's message replaces the first.
    EXPECT_FALSE(CLPlaceIndex::load(files.missing("no-cities.txt"), zones, error));
    EXPECT_EQ(error, "Geocoding data unavailable: cannot read the list of cities " + files.missing("no-cities.txt"));
    EXPECT_FALSE(CLPlaceIndex::load(cities, files.missing("no-zone.tab"), error));
    EXPECT_EQ(error, "Geocoding data unavailable: cannot read the list of time zones " + files.missing("no-zone.tab"));
}

} // namespace
