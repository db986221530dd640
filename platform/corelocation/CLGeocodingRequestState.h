#pragma once

#include "CLGeocoder.h"

#include "dispatch/PlatformActivity.h"
#include "runtime/RefPtr.h"

// What a request owns between its start and its end on the main queue. Private to the geocoder
// and its reply.
struct CLGeocodingRequestState {
    // The geocoder's own copy of the completion handler.
    RefPtr<CLGeocodeCompletionHandler> handler;
    // The geocoder whose busy flag this request holds; none for a request refused as busy.
    RefPtr<CLGeocoder> busyGeocoder;
    // Keeps the main loop from ending at the end of input while the request is outstanding.
    PlatformActivity::Token activity;
};
