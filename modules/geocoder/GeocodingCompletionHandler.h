#pragma once

#include "modules/geocoder/RejectFunction.h"
#include "modules/geocoder/ResolveFunction.h"

#include "corelocation/CLGeocoder.h"
#include "runtime/RTObject.h"
#include "runtime/Ref.h"

// What a time-zone request leaves behind for its answer: its own copies of the request's two
// functions, and through them a reference to each callback holder. Only the completion handler
// references it, so it goes, and both functions with it, when CoreLocation lets go of the handler,
// on that thread; running the completion releases nothing. It refers to no module instance. Made
// on the module's queue, read wherever the handler runs; it never changes after it is made.
class GeocodingCompletionContext final : public RTObject {
public:
    // Copies both functions; the caller keeps its own.
    static Ref<GeocodingCompletionContext> create(const RejectFunction& reject, const ResolveFunction& resolve);

    const RejectFunction& reject() const { return m_reject; }
    const ResolveFunction& resolve() const { return m_resolve; }

private:
    GeocodingCompletionContext(const RejectFunction& reject, const ResolveFunction& resolve)
        : m_reject(reject)
        , m_resolve(resolve)
    {
    }

    const RejectFunction m_reject;
    const ResolveFunction m_resolve;
};

// The completion handler that a time-zone request hands CoreLocation: a block holding the one
// reference to a new completion context with copies of the two functions. When CoreLocation calls
// it, on whatever thread, it turns the placemark array (or none) into a PlacemarkList (or none)
// and runs the geocoding completion there with the list, the error, and the context's reject and
// resolve functions. A handler destroyed uncalled settles nothing and releases the context.
Ref<CLGeocodeCompletionHandler> makeGeocodingCompletionHandler(
    const RejectFunction& reject, const ResolveFunction& resolve);
