#pragma once

#include "modules/geocoder/RejectFunction.h"
#include "modules/geocoder/ResolveFunction.h"

#include "corelocation/CLGeocoder.h"
#include "runtime/Ref.h"

// The work behind one getTimeZone call: a reverse geocoding of the coordinate with a geocoder and
// a location of the request's own. It runs on the module's queue and returns as soon as
// CoreLocation has the request; the answer settles the promise later, through the completion
// handler, on the thread CoreLocation calls it on. The functions are borrowed; the request copies
// them into the completion context, which only CoreLocation's hold on the handler keeps alive.
// Nothing is shared between requests and nothing refers to the module instance, so any number
// may be under way at once. The coordinate goes to CoreLocation exactly as given, untested.
void requestTimeZone(double latitude, double longitude, const ResolveFunction& resolve, const RejectFunction& reject);

// The same request on a geocoder that the caller has just made and hands over. If that geocoder
// is already busy, no request starts: the promise is rejected at once, on the calling thread,
// with "IS_GEOCODING", "Geocoding is in proccess" and a new error of GeocodingErrorDomain, code
// GeocodingErrorBusy. A geocoder made for the request is never busy, so requestTimeZone() never
// takes that path.
void requestTimeZone(Ref<CLGeocoder>&& geocoder, double latitude, double longitude, const ResolveFunction& resolve,
    const RejectFunction& reject);
