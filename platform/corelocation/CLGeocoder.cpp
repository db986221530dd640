#include "CLGeocoder.h"

#include "CLCoordinateText.h"
#include "CLError.h"
#include "CLGeocodingReply.h"
#include "CLGeocodingRequestState.h"
#include "CLGeocodingSource.h"
#include "CLPlaceIndexGeocodingSource.h"

#include "foundation/NSDictionary.h"
#include "runtime/PlatformJournal.h"

#include <mutex>

namespace {

struct SourceSlot {
    std::mutex lock;
    std::shared_ptr<CLGeocodingSource> replacement;
};

SourceSlot& sourceSlot()
{
    static auto* slot = new SourceSlot; // Never destroyed: requests may start during exit.
    return *slot;
}

std::shared_ptr<CLGeocodingSource> currentSource()
{
    auto& slot = sourceSlot();
    {
        std::lock_guard lock(slot.lock);
        if (slot.replacement)
            return slot.replacement;
    }
    // Made on first use and kept for the life of the process, so that the place index is read
    // once however many geocoders come and go.
    static auto* offline = new std::shared_ptr<CLGeocodingSource>(CLPlaceIndexGeocodingSource::create());
    return *offline;
}

Ref<NSError> busyError()
{
    auto userInfo = NSDictionary::create(
        { { NSLocalizedDescriptionKey, NSString::create("Geocoding request refused: this geocoder is busy") } });
    return NSError::create(kCLErrorDomain, kCLErrorGeocodeCanceled, userInfo.ptr());
}

} // namespace

const Class& CLGeocoder::classObject()
{
    static const Class& cls = ClassBuilder<CLGeocoder>("CLGeocoder", &NSObject::classObject(), [] {
        return initialize(adoptRef(*new CLGeocoder));
    }).registerClass();
    return cls;
}

Ref<CLGeocoder> CLGeocoder::create() { return adoptRef(*new CLGeocoder); }

void CLGeocoder::reverseGeocodeLocation(CLLocation& location, CLGeocodeCompletionHandler& completionHandler)
{
    auto coordinate = location.coordinate();
    PlatformJournal::record("core location: reverse geocode (" + CLDegreesText(coordinate.latitude) + ", "
        + CLDegreesText(coordinate.longitude) + ")");

    // Found before anything is held, so that a failure here leaves the geocoder as it was.
    auto source = currentSource();
    auto state = std::make_unique<CLGeocodingRequestState>();
    state->handler = completionHandler.copy();

    if (m_geocoding.exchange(true, std::memory_order_acq_rel)) {
        CLGeocodingReply::endOnMainQueue(std::move(state), CLGeocodingReply::Answer { nullptr, busyError() });
        return;
    }
    state->busyGeocoder = this;
    source->reverseGeocodeLocation(location, CLGeocodingReply::create(*this, location, std::move(state)));
}

void CLGeocoder::setSourceForTesting(std::shared_ptr<CLGeocodingSource> source)
{
    auto& slot = sourceSlot();
    std::shared_ptr<CLGeocodingSource> previous;
    {
        std::lock_guard lock(slot.lock);
        previous = std::exchange(slot.replacement, std::move(source));
    }
    // Released outside the lock: a source that still holds requests drops them as it goes, and
    // that need not wait on the slot.
}
