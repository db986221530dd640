#include "modules/geocoder/TimeZoneRequest.h"

#include "modules/geocoder/GeocodingCompletion.h"
#include "modules/geocoder/GeocodingCompletionHandler.h"

#include "corelocation/CLLocation.h"
#include "foundation/NSError.h"

void requestTimeZone(double latitude, double longitude, const ResolveFunction& resolve, const RejectFunction& reject)
{
    requestTimeZone(CLGeocoder::create(), latitude, longitude, resolve, reject);
}

void requestTimeZone(Ref<CLGeocoder>&& newGeocoder, double latitude, double longitude, const ResolveFunction& resolve,
    const RejectFunction& reject)
{
    // Held as RefPtr so that each goes at its own point, in the order below.
    RefPtr<CLGeocoder> geocoder = std::move(newGeocoder);
    RefPtr<CLLocation> location = CLLocation::create(latitude, longitude);

    if (geocoder->isGeocoding()) {
        RefPtr<NSError> busyError = NSError::create(GeocodingErrorDomain, GeocodingErrorBusy);
        reject("IS_GEOCODING", "Geocoding is in proccess", busyError.get());
        geocoder = nullptr;
        location = nullptr;
        busyError = nullptr;
        return;
    }

    RefPtr<CLGeocodeCompletionHandler> handler = makeGeocodingCompletionHandler(reject, resolve);
    geocoder->reverseGeocodeLocation(*location, *handler);

    // CoreLocation holds what it needs until it has answered; the request keeps nothing.
    handler = nullptr;
    geocoder = nullptr;
    location = nullptr;
}
