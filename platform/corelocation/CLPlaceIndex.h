#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A populated place that reverse geocoding can answer with.
struct CLPlace {
    std::string name;
    // The time-zone database name in force there ("Europe/Paris"); it may be one that the
    // installed database does not know.
    std::string timeZoneName;
    double latitude;
    double longitude;
};

// The offline index of populated places behind the default geocoding source: GeoNames' list of
// cities of 15,000 or more inhabitants together with the principal location of every zone of the
// time-zone database (named after the zone's last segment, "Buenos Aires" for
// America/Argentina/Buenos_Aires). Places are kept as unit vectors in a k-d tree, where the
// nearest by straight-line chord is also the nearest by great circle. Immutable once loaded, so
// any thread may search it, and several at once.
class CLPlaceIndex {
public:
    struct Match {
        const CLPlace* place;
        double distanceKilometers; // Along the great circle, on a sphere of earthRadiusKilometers.
    };

    static constexpr double earthRadiusKilometers = 6371.0;

    // Where Debian's packages put the two lists: libtimezonemap-data's cities15000.txt and
    // tzdata's zone.tab (in the time-zone database folder, which $TZDIR may move).
    static std::string defaultCitiesPath();
    static std::string defaultZonesPath();

    // Reads both lists and builds the index. A file that is missing, unreadable, malformed or
    // that holds no place answers null, with a sentence that names the file (and the line) in
    // `error`.
    static std::unique_ptr<CLPlaceIndex> load(
        const std::string& citiesPath, const std::string& zonesPath, std::string& error);

    ~CLPlaceIndex();
    CLPlaceIndex(const CLPlaceIndex&) = delete;
    CLPlaceIndex& operator=(const CLPlaceIndex&) = delete;

    size_t size() const { return m_places.size(); }

    // The place nearest to a coordinate in degrees. The coordinate must be finite, with the
    // latitude in [-90, 90]; the caller tests that.
    Match nearest(double latitude, double longitude) const;

private:
    struct Tree;

    explicit CLPlaceIndex(std::vector<CLPlace>);

    std::vector<CLPlace> m_places;
    std::unique_ptr<Tree> m_tree;
};
