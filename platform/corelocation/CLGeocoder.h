#pragma once

#include "CLLocation.h"

#include "foundation/NSArray.h"
#include "foundation/NSError.h"
#include "foundation/NSObject.h"
#include "runtime/Block.h"

#include <atomic>
#include <memory>

class CLGeocodingSource;

// Called once with the placemarks (an array of CLPlacemark, possibly empty, or none) and an
// error (or none).
using CLGeocodeCompletionHandler = Block<void(NSArray* placemarks, NSError* error)>;

// Turns a location into placemarks. Any thread may make a geocoder, start a request on it and
// ask whether it is busy.
//
// reverseGeocodeLocation() returns without waiting. For the length of the request the platform
// keeps its own references to the completion handler, the location and the geocoder itself, so
// the caller may release all three as soon as the call returns. The handler is called exactly
// once, on the main queue, and released there right afterwards; a request that its source lets
// go unanswered releases the handler on the main queue without calling it. While a request is
// outstanding the geocoder holds a platform activity, so the main loop does not end at the end of
// input with a geocoding under way. The answers come from the process's current geocoding source
// (CLGeocodingSource.h); by default that is the offline place index.
//
// A geocoder runs one request at a time. A request sent while it is busy is refused: its handler
// is called on the main queue with no placemarks and an error of kCLErrorDomain, code
// kCLErrorGeocodeCanceled, "Geocoding request refused: this geocoder is busy"; the request
// already under way goes on.
class CLGeocoder final : public NSObject {
public:
    static const Class& classObject();
    // The platform's alloc/init.
    static Ref<CLGeocoder> create();

    // True from the start of a request until its answer is delivered (or it ends unanswered),
    // just before the handler is called.
    bool isGeocoding() const { return m_geocoding.load(std::memory_order_acquire); }

    // The platform's reverseGeocodeLocation:completionHandler:.
    void reverseGeocodeLocation(CLLocation& location, CLGeocodeCompletionHandler& completionHandler);

    // Puts a source in place of the offline place index for every later request (requests under
    // way keep theirs); null restores the offline place index.
    static void setSourceForTesting(std::shared_ptr<CLGeocodingSource>);

private:
    friend class CLGeocodingReply;

    CLGeocoder() = default;

    // Main queue: the request under way has been answered or has ended unanswered.
    void didEndRequest() { m_geocoding.store(false, std::memory_order_release); }

    std::atomic<bool> m_geocoding { false };
};
