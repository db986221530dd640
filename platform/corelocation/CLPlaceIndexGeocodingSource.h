#pragma once

#include "CLGeocodingSource.h"
#include "CLPlaceIndex.h"

#include "dispatch/DispatchQueue.h"

#include <memory>
#include <mutex>
#include <string>

// The geocoding source of the shipped application: answers from the offline place index, with no
// network. The index is read once, on first use, off the calling thread; lookups run on a
// concurrent queue of the source's own, several at once.
//
// The answer is one placemark named after the nearest place, with that place's time zone when the
// installed time-zone database knows its name (none otherwise). A coordinate farther than
// maximumDistanceKilometers from every place (the open sea, the polar interior) is answered with
// one placemark named remotePlaceName and no time zone. A latitude outside [-90, 90], a longitude
// outside [-180, 180], NaN or an infinity is answered with an error of kCLErrorDomain, code
// kCLErrorGeocodeFoundNoResult, "No location found for latitude LAT, longitude LON". When the
// place lists cannot be read, every request is answered with an error of kCLErrorDomain, code
// kCLErrorNetwork, that names the file.
class CLPlaceIndexGeocodingSource final : public CLGeocodingSource {
public:
    static constexpr double maximumDistanceKilometers = 500.0;
    static constexpr const char* remotePlaceName = "Remote location";

    static std::shared_ptr<CLPlaceIndexGeocodingSource> create(
        std::string citiesPath = CLPlaceIndex::defaultCitiesPath(),
        std::string zonesPath = CLPlaceIndex::defaultZonesPath());

    void reverseGeocodeLocation(CLLocation& location, Ref<CLGeocodingReply>&& reply) override;

private:
    // The paths and the index, which the first lookup reads.
    struct Data;

    CLPlaceIndexGeocodingSource(std::string citiesPath, std::string zonesPath);

    // On the source's queue: finds the answer and sends it.
    static void answer(Data&, CLGeocodingReply&);

    // Shared with the lookups under way, which may outlive the source.
    std::shared_ptr<Data> m_data;
    Ref<DispatchQueue> m_queue;
};
