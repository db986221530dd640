#include "modules/geocoder/GeocodingCompletion.h"

#include "foundation/NSTimeZone.h"

#include <string>

namespace {

void rejectAsEmpty(const RejectFunction& reject)
{
    // A new error object each time: scripts may keep one, and none is shared between rejections.
    Ref<NSError> moduleError = NSError::create(GeocodingErrorDomain, GeocodingErrorNoTimeZone);
    reject("GEOCODE_EMPTY", "No matching address found", moduleError.ptr());
}

} // namespace

void completeGeocoding(
    const PlacemarkList* placemarks, NSError* error, const RejectFunction& reject, const ResolveFunction& resolve)
{
    if (error) {
        Ref<NSString> description = error->localizedDescription();
        reject("GEOCODE_ERROR", description->utf8(), error);
        return;
    }
    if (!placemarks || placemarks->empty()) {
        rejectAsEmpty(reject);
        return;
    }
    // Only the first placemark counts: a later one is not tried, whatever it holds.
    Ref<CLPlacemark> first = placemarks->front();
    RefPtr<NSTimeZone> timeZone = first->timeZone();
    if (!timeZone) {
        rejectAsEmpty(reject);
        return;
    }
    Ref<NSString> identifier = timeZone->name();
    resolve(identifier->utf8());
}
