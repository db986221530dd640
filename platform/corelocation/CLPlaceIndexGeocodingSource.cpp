/*
 * Answers reverse-geocoding requests from a CLPlaceIndex that is read once, on the first lookup.
 * reverseGeocodeLocation hands each reply to the source's concurrent queue. There answer() checks
 * the coordinate, gets the index through Data and sends either an error or one placemark. Every
 * queued task holds Data by shared pointer, so the paths, the once flag and the loaded index stay
 * valid for tasks that run after the source is gone.
 */
#include "CLPlaceIndexGeocodingSource.h"

#include "CLCoordinateText.h"
#include "CLError.h"
#include "CLPlacemark.h"

#include "foundation/NSDictionary.h"
#include "foundation/NSTimeZone.h"

struct CLPlaceIndexGeocodingSource::Data {
    Data(std::string cities, std::string zones)
        : citiesPath(std::move(cities))
        , zonesPath(std::move(zones))
    {
    }

    // The index, or null with the reason in loadError.
    const CLPlaceIndex* index()
    {
        // Concurrent first lookups wait for a single load. A load that answers null is not tried
        // again: loaded stays null and loadError keeps its sentence for every later request.
        std::call_once(loadOnce, [this] { loaded = CLPlaceIndex::load(citiesPath, zonesPath, loadError); });
        return loaded.get();
    }

    const std::string citiesPath;
    const std::string zonesPath;
    std::once_flag loadOnce;
    std::unique_ptr<CLPlaceIndex> loaded;
    std::string loadError;
};

namespace {

Ref<NSError> locationError(int64_t code, const std::string& description)
{
    auto userInfo = NSDictionary::create({ { NSLocalizedDescriptionKey, NSString::create(description) } });
    return NSError::create(kCLErrorDomain, code, userInfo.ptr());
}

Ref<NSArray> onePlacemark(std::string_view name, NSTimeZone* timeZone)
{
    return NSArray::create({ CLPlacemark::create(NSString::create(name).ptr(), timeZone) });
}

} // namespace

void CLPlaceIndexGeocodingSource::answer(Data& data, CLGeocodingReply& reply)
{
    auto [latitude, longitude] = reply.location().coordinate();
    // Written so that NaN fails every comparison and so is refused too.
    if (!(latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180)) {
        reply.send(nullptr,
            locationError(kCLErrorGeocodeFoundNoResult,
                "No location found for latitude " + CLDegreesText(latitude) + ", longitude " + CLDegreesText(longitude))
                .ptr());
        return;
    }
    auto* index = data.index();
    if (!index) {
        // The sentence from the failed load, which names the file, becomes the error's
        // description.
        reply.send(nullptr, locationError(kCLErrorNetwork, data.loadError).ptr());
        return;
    }
    auto match = index->nearest(latitude, longitude);
    // Strictly greater: a place exactly 500 km away still names the answer.
    if (match.distanceKilometers > maximumDistanceKilometers) {
        reply.send(onePlacemark(remotePlaceName, nullptr).ptr(), nullptr);
        return;
    }
    // Null when the installed database does not know the name; the placemark then has no time
    // zone.
    auto timeZone = NSTimeZone::timeZoneWithName(match.place->timeZoneName);
    reply.send(onePlacemark(match.place->name, timeZone.get()).ptr(), nullptr);
}

CLPlaceIndexGeocodingSource::CLPlaceIndexGeocodingSource(std::string citiesPath, std::string zonesPath)
    : m_data(std::make_shared<Data>(std::move(citiesPath), std::move(zonesPath)))
    , m_queue(DispatchQueue::createConcurrent("com.quillmarsh.corelocation.place-index"))
{
}

std::shared_ptr<CLPlaceIndexGeocodingSource> CLPlaceIndexGeocodingSource::create(
    std::string citiesPath, std::string zonesPath)
{
    return std::shared_ptr<CLPlaceIndexGeocodingSource>(
        new CLPlaceIndexGeocodingSource(std::move(citiesPath), std::move(zonesPath)));
}

void CLPlaceIndexGeocodingSource::reverseGeocodeLocation(CLLocation&, Ref<CLGeocodingReply>&& reply)
{
    // Reading the lists takes a while the first time, and a lookup is not free: neither belongs on
    // the caller's thread, which may be the main thread.
    m_queue->async([data = m_data, reply = std::move(reply)] { answer(*data, reply.get()); });
}
