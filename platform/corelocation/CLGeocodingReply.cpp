#include "CLGeocodingReply.h"

#include "CLGeocodingRequestState.h"
#include "CLPlacemark.h"

#include "dispatch/DispatchQueue.h"
#include "runtime/MainThread.h"
#include "runtime/NSException.h"

CLGeocodingReply::CLGeocodingReply(
    CLGeocoder& geocoder, CLLocation& location, std::unique_ptr<CLGeocodingRequestState> state)
    : m_geocoder(geocoder)
    , m_location(location)
    , m_state(std::move(state))
{
}

Ref<CLGeocodingReply> CLGeocodingReply::create(
    CLGeocoder& geocoder, CLLocation& location, std::unique_ptr<CLGeocodingRequestState> state)
{
    return adoptRef(*new CLGeocodingReply(geocoder, location, std::move(state)));
}

CLGeocodingReply::~CLGeocodingReply()
{
    // Unanswered: the handler must still be released on the main queue, and the geocoder must
    // stop being busy, or its owner would wait for an answer that never comes.
    if (m_state)
        endOnMainQueue(std::move(m_state), std::nullopt);
}

void CLGeocodingReply::send(NSArray* placemarks, NSError* error)
{
    if (placemarks) {
        for (auto& element : placemarks->objects()) {
            if (!dynamic_cast<CLPlacemark*>(element.ptr())) {
                NSException::raise(NSInvalidArgumentException,
                    "a geocoding answer holds an element that is not a CLPlacemark: " + element->description());
            }
        }
    }
    std::unique_ptr<CLGeocodingRequestState> state;
    {
        std::lock_guard lock(m_lock);
        state = std::move(m_state);
    }
    if (!state)
        NSException::raise(NSInternalInconsistencyException, "a geocoding request was answered twice");
    endOnMainQueue(std::move(state), Answer { placemarks, error });
}

bool CLGeocodingReply::wasSent() const
{
    std::lock_guard lock(m_lock);
    return !m_state;
}

void CLGeocodingReply::endOnMainQueue(std::unique_ptr<CLGeocodingRequestState> state, std::optional<Answer> answer)
{
    // A dispatch task must be copyable; the state travels in a shared pointer, and the task is
    // destroyed on the main thread once it has run, so that is where the last of it goes.
    std::shared_ptr<CLGeocodingRequestState> shared(std::move(state));
    DispatchQueue::main().async([shared, answer = std::move(answer)] {
        ASSERT_MAIN_THREAD();
        // Not busy any more by the time the handler runs, so that it may start another request on
        // the same geocoder.
        if (shared->busyGeocoder)
            shared->busyGeocoder->didEndRequest();
        if (answer)
            (*shared->handler)(answer->placemarks.get(), answer->error.get());
        shared->handler = nullptr;
        shared->busyGeocoder = nullptr;
        // The platform activity goes last, with the task, after the handler and what it captured.
    });
}
