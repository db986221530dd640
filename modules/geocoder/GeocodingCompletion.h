#pragma once

#include "modules/geocoder/RejectFunction.h"
#include "modules/geocoder/ResolveFunction.h"

#include "corelocation/CLPlacemark.h"
#include "foundation/NSError.h"
#include "runtime/Ref.h"

#include <cstdint>
#include <vector>

// The module's own error domain, and its codes: a request refused because its geocoder is busy,
// and an answer without a usable time zone. The module's error objects never carry user info.
inline constexpr const char* GeocodingErrorDomain = "GeocodingError";
inline constexpr int64_t GeocodingErrorBusy = 1;
inline constexpr int64_t GeocodingErrorNoTimeZone = 2;

// The placemarks of a geocoding answer, in CoreLocation's order. No list (a null pointer) and an
// empty list are different answers, though they settle a promise the same way.
using PlacemarkList = std::vector<Ref<CLPlacemark>>;

// Settles a time-zone request's promise from CoreLocation's answer, with exactly one call of one
// of the two functions. The first rule that applies decides:
// - an error came: rejected with "GEOCODE_ERROR", the error's localized description and that very
//   error object; the placemarks are not looked at;
// - no list, an empty list, or a first placemark without a time zone: rejected with
//   "GEOCODE_EMPTY", "No matching address found" and a new error object of GeocodingErrorDomain,
//   code GeocodingErrorNoTimeZone; later placemarks are never tried;
// - otherwise resolved with the identifier of the first placemark's time zone.
// It runs on whichever thread CoreLocation called the completion handler on and calls the function
// there. Everything is borrowed; what the completion made is released by the time it returns, and
// the functions stay with their owner (the completion context).
void completeGeocoding(
    const PlacemarkList* placemarks, NSError* error, const RejectFunction& reject, const ResolveFunction& resolve);
