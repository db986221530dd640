#pragma once

#include "CLGeocodingReply.h"
#include "CLLocation.h"

#include "runtime/Ref.h"

// Where a geocoder's answers come from: the offline place index in the shipped application, a
// scripted source in tests. A source is shared by every geocoder of the process, so it must
// accept requests from any thread at once.
class CLGeocodingSource {
public:
    virtual ~CLGeocodingSource() = default;

    // Starts finding the placemarks for `location`, on the thread that asked the geocoder, and
    // returns without waiting for the answer. The source answers through `reply`, exactly once
    // and from any thread; a source that lets the last reference to the reply go without
    // answering ends the request unanswered. The reply keeps the location (reply.location()) and
    // the geocoder alive, so a source that works later keeps the reply, not the borrowed location.
    virtual void reverseGeocodeLocation(CLLocation& location, Ref<CLGeocodingReply>&& reply) = 0;
};
