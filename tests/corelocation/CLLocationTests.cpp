/*
 * Checks that a location keeps the latitude and longitude it was made with bit for bit, across
 * ordinary, out-of-range, NaN, negative-zero, infinite and subnormal values.
 */
#include "corelocation/CLLocation.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>

namespace {

struct CoordinateCase {
    const char* name;
    double latitude;
    double longitude;
};

class CLLocationCoordinate : public testing::TestWithParam<CoordinateCase> { };

TEST_P(CLLocationCoordinate, KeepsBothNumbersBitForBit)
{
    auto& given = GetParam();
    auto location = CLLocation::create(given.latitude, given.longitude);
    // Bit patterns are compared rather than using ==, since NaN never equals itself and -0.0
    // equals 0.0.
    EXPECT_EQ(std::bit_cast<uint64_t>(location->coordinate().latitude), std::bit_cast<uint64_t>(given.latitude));
    EXPECT_EQ(std::bit_cast<uint64_t>(location->coordinate().longitude), std::bit_cast<uint64_t>(given.longitude));
}

constexpr double infinity = std::numeric_limits<double>::infinity();

// Each case is named by its name field. Subnormal pairs the smallest positive double with -1e-310,
// which also lies below the normal range.
INSTANTIATE_TEST_SUITE_P(CLLocation, CLLocationCoordinate,
    testing::Values(CoordinateCase { "Paris", 48.8566, 2.3522 }, CoordinateCase { "OutOfRange", 91, 200 },
        CoordinateCase { "QuietNaN", std::numeric_limits<double>::quiet_NaN(), 0 },
        CoordinateCase { "NaNWithPayload", std::bit_cast<double>(uint64_t { 0xfff8000000abcdef }), 1 },
        CoordinateCase { "NegativeZero", -0.0, -0.0 }, CoordinateCase { "Infinities", infinity, -infinity },
        CoordinateCase { "Subnormal", std::numeric_limits<double>::denorm_min(), -1e-310 }),
    [](const testing::TestParamInfo<CoordinateCase>& testCase) { return testCase.param.name; });

} // namespace
