#pragma once

#include <cstdint>

// The error domain and the codes with which CoreLocation's geocoder reports failures. An error
// of this domain carries a sentence for people under NSLocalizedDescriptionKey in its user info.
inline constexpr const char* kCLErrorDomain = "kCLErrorDomain";

// The geocoding data could not be read (the place files are missing or damaged).
inline constexpr int64_t kCLErrorNetwork = 2;
// No place answers to the coordinate: a latitude outside [-90, 90], a longitude outside
// [-180, 180], NaN or an infinity.
inline constexpr int64_t kCLErrorGeocodeFoundNoResult = 8;
// The request was refused because the geocoder was still busy with an earlier one.
inline constexpr int64_t kCLErrorGeocodeCanceled = 10;
