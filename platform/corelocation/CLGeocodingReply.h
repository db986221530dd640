#pragma once

#include "CLGeocoder.h"
#include "CLLocation.h"

#include "foundation/NSArray.h"
#include "foundation/NSError.h"
#include "runtime/RTObject.h"
#include "runtime/Ref.h"

#include <memory>
#include <mutex>
#include <optional>

struct CLGeocodingRequestState;

// The one-shot answer channel of one reverse-geocoding request, made by the geocoder and handed
// to its source. Any thread may hold, send or release it.
//
// The reply owns what the request needs until it is answered: the completion handler, the
// location, the geocoder and the platform activity that keeps the main loop alive. send() carries
// the answer to the main queue, where the geocoder stops being busy, calls the handler once and
// then releases it. A reply whose last reference goes without an answer ends the request on the
// main queue in the same way, except that the handler is released without being called.
class CLGeocodingReply final : public RTObject {
public:
    ~CLGeocodingReply() override;

    // The geocoder and the location of the request, alive as long as the reply is.
    CLGeocoder& geocoder() const { return m_geocoder; }
    CLLocation& location() const { return m_location; }

    // Answers the request with the placemarks (each element a CLPlacemark; the array may be
    // empty or absent) and an error (or none). The reply takes its own references. Raises
    // NSInternalInconsistencyException on a second answer and NSInvalidArgumentException for an
    // element that is not a CLPlacemark; neither touches the request.
    void send(NSArray* placemarks, NSError* error);

    bool wasSent() const;

private:
    friend class CLGeocoder;

    struct Answer {
        RefPtr<NSArray> placemarks;
        RefPtr<NSError> error;
    };

    CLGeocodingReply(CLGeocoder&, CLLocation&, std::unique_ptr<CLGeocodingRequestState>);
    static Ref<CLGeocodingReply> create(CLGeocoder&, CLLocation&, std::unique_ptr<CLGeocodingRequestState>);

    // Ends a request on the main queue: the geocoder that it kept busy (if any) stops being busy,
    // the handler is called with the answer (if any), and then everything is released there.
    static void endOnMainQueue(std::unique_ptr<CLGeocodingRequestState>, std::optional<Answer>);

    const Ref<CLGeocoder> m_geocoder;
    const Ref<CLLocation> m_location;
    mutable std::mutex m_lock;
    // Present until the request is answered; then it travels to the main queue.
    std::unique_ptr<CLGeocodingRequestState> m_state;
};
