#include "modules/geocoder/GeocodingCompletionHandler.h"

#include "modules/geocoder/GeocodingCompletion.h"

#include "runtime/NSException.h"

#include <optional>

Ref<GeocodingCompletionContext> GeocodingCompletionContext::create(
    const RejectFunction& reject, const ResolveFunction& resolve)
{
    return adoptRef(*new GeocodingCompletionContext(reject, resolve));
}

namespace {

// The same elements in the same order. CoreLocation answers with placemarks only; anything else
// is a broken platform, not an answer to settle a promise with.
PlacemarkList placemarkListFromArray(const NSArray& placemarks)
{
    PlacemarkList list;
    list.reserve(placemarks.count());
    for (auto& element : placemarks.objects()) {
        auto* placemark = dynamic_cast<CLPlacemark*>(element.ptr());
        if (!placemark) {
            NSException::raise(NSInternalInconsistencyException,
                "CoreLocation answered with an element that is not a CLPlacemark: " + element->description());
        }
        list.emplace_back(*placemark);
    }
    return list;
}

} // namespace

Ref<CLGeocodeCompletionHandler> makeGeocodingCompletionHandler(
    const RejectFunction& reject, const ResolveFunction& resolve)
{
    Ref<GeocodingCompletionContext> context = GeocodingCompletionContext::create(reject, resolve);
    return CLGeocodeCompletionHandler::create([context = std::move(context)](NSArray* placemarks, NSError* error) {
        // Whatever the promise callbacks do, the context and the error stay alive until the
        // completion has returned: the handler holds both itself for the length of the call.
        RefPtr<GeocodingCompletionContext> keptContext = context.ptr();
        RefPtr<NSError> keptError = error;
        std::optional<PlacemarkList> list;
        if (placemarks)
            list = placemarkListFromArray(*placemarks);

        completeGeocoding(list ? &*list : nullptr, keptError.get(), keptContext->reject(), keptContext->resolve());

        keptContext = nullptr;
        keptError = nullptr;
        list.reset();
    });
}
