/*
 * Reads two tab-separated lists, a cities list and a zone.tab-style list of time zones, into one
 * vector of CLPlace, then builds a three-dimensional k-d tree over each place's unit vector.
 * load() passes each file through readLines with a per-line parser that checks field counts and
 * coordinate ranges. A bad line, an unreadable file or an empty result makes it answer null with a
 * sentence in error. The constructor makes points in m_places order, so a tree index is a place
 * index, and nearest() turns the squared chord the tree reports into a great-circle distance.
 */
#include "CLPlaceIndex.h"

#include "foundation/NSTimeZone.h"

#include <nanoflann.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <numbers>
#include <string_view>

namespace {

using UnitVector = std::array<double, 3>;

// Degrees to a point on the unit sphere, with z toward the north pole: (0, 90) gives about (0, 1,
// 0), and a latitude of 90 gives about (0, 0, 1) whatever the longitude.
UnitVector unitVector(double latitude, double longitude)
{
    double phi = latitude * std::numbers::pi / 180.0;
    double lambda = longitude * std::numbers::pi / 180.0;
    return { std::cos(phi) * std::cos(lambda), std::cos(phi) * std::sin(lambda), std::sin(phi) };
}

// The k-d tree reads the points through this adaptor.
struct PointCloud {
    std::vector<UnitVector> points;

    size_t kdtree_get_point_count() const { return points.size(); }
    double kdtree_get_pt(size_t index, size_t dimension) const { return points[index][dimension]; }
    // Answering false makes nanoflann compute the bounding box from the points itself.
    template <typename Box> bool kdtree_get_bbox(Box&) const { return false; }
};

using KDTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<double, PointCloud>, PointCloud, 3>;

// Splits on every tab and keeps empty fields: "a\t\tb" gives three fields, and a line with no tab
// gives one. The views point into line and live only as long as it does.
std::vector<std::string_view> splitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

std::optional<double> parseDouble(std::string_view text)
{
    double value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Refuses empty text and text with anything left after the number: "12.5x" fails because ptr
    // stops before the end. from_chars accepts no leading '+' or spaces either.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool isInRange(double latitude, double longitude)
{
    // Inclusive bounds; NaN fails every comparison, so it counts as out of range.
    return latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180;
}

std::optional<int> parseDigits(std::string_view text)
{
    int value = 0;
    // Only decimal digits pass; an empty text gives 0.
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// One half of an ISO 6709 coordinate as zone.tab writes it: a sign, then degrees of
// `degreeDigits` digits, minutes and optional seconds.
std::optional<double> parseSexagesimal(std::string_view text, size_t degreeDigits)
{
    // Sign, degree digits, two minute digits and optionally two second digits: 5 or 7 characters
    // for a latitude (2 degree digits), 6 or 8 for a longitude (3).
    if (text.size() != 1 + degreeDigits + 2 && text.size() != 1 + degreeDigits + 4)
        return std::nullopt;
    if (text[0] != '+' && text[0] != '-')
        return std::nullopt;
    auto degrees = parseDigits(text.substr(1, degreeDigits));
    auto minutes = parseDigits(text.substr(1 + degreeDigits, 2));
    // The short form has no seconds, which count as 0.
    auto seconds = text.size() > 1 + degreeDigits + 2 ? parseDigits(text.substr(1 + degreeDigits + 2)) : 0;
    if (!degrees || !minutes || !seconds || *minutes >= 60 || *seconds >= 60)
        return std::nullopt;
    // Example: "-690022" gives 69 + 0/60 + 22/3600 ≈ 69.0061, negated below to ≈ -69.0061.
    double value = *degrees + *minutes / 60.0 + *seconds / 3600.0;
    return text[0] == '-' ? -value : value;
}

// "+4852+00220" or "-690022+0393524": the longitude starts at the second sign.
std::optional<std::pair<double, double>> parseZoneCoordinates(std::string_view text)
{
    // Searching from index 1 skips the latitude's own sign. In "+4852+00220" the second sign is at
    // 5, giving "+4852" (≈ 48.8667) and "+00220" (≈ 2.3333).
    size_t second = text.find_first_of("+-", 1);
    if (second == std::string_view::npos)
        return std::nullopt;
    auto latitude = parseSexagesimal(text.substr(0, second), 2);
    auto longitude = parseSexagesimal(text.substr(second), 3);
    if (!latitude || !longitude || !isInRange(*latitude, *longitude))
        return std::nullopt;
    return std::pair { *latitude, *longitude };
}

// "America/Argentina/Buenos_Aires" gives "Buenos Aires".
std::string placeNameForZone(std::string_view zone)
{
    // Keeps the text after the last slash, or the whole name when there is none, then turns
    // underscores into spaces.
    size_t slash = zone.rfind('/');
    std::string name(slash == std::string_view::npos ? zone : zone.substr(slash + 1));
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

// Reads the file line by line; `parse` answers false for a malformed line. Answers false with a
// sentence in `error` for a file that cannot be read or a malformed line.
template <typename Parse> bool readLines(const std::string& path, const char* what, std::string& error, Parse&& parse)
{
    // Opened in binary mode, so a CRLF ending reaches the loop as a trailing '\r', which is
    // removed by hand.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "Geocoding data unavailable: cannot read " + std::string(what) + " " + path;
        return false;
    }
    std::string line;
    size_t number = 0;
    while (std::getline(file, line)) {
        // Counted before blank lines are skipped, so the number in an error is the file's own line
        // number.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        if (!parse(std::string_view(line))) {
            error = "Geocoding data unavailable: malformed line " + std::to_string(number) + " in " + path;
            return false;
        }
    }
    // getline also stops at the normal end of file; only bad() marks a failed read.
    if (file.bad()) {
        error = "Geocoding data unavailable: error while reading " + path;
        return false;
    }
    return true;
}

} // namespace

struct CLPlaceIndex::Tree {
    explicit Tree(std::vector<UnitVector> points)
        : cloud { std::move(points) }
        , index(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10))
    {
    }

    PointCloud cloud;
    KDTree index; // Refers to `cloud`, so it is declared, and built, after it.
};

std::string CLPlaceIndex::defaultCitiesPath() { return "/usr/share/libtimezonemap/ui/cities15000.txt"; }

std::string CLPlaceIndex::defaultZonesPath() { return NSTimeZone::databaseFolder() + "/zone.tab"; }

std::unique_ptr<CLPlaceIndex> CLPlaceIndex::load(
    const std::string& citiesPath, const std::string& zonesPath, std::string& error)
{
    // Cities come first and zones after; the order fixes each place's index in the tree.
    std::vector<CLPlace> places;

    // geonameid, name, asciiname, alternatenames, latitude, longitude, feature class, feature code,
    // country code, cc2, admin1..admin4, population, elevation, dem, timezone, modification date.
    bool citiesRead = readLines(citiesPath, "the list of cities", error, [&](std::string_view line) {
        auto fields = splitFields(line);
        // Exactly 19 fields and a name are needed. The time zone in field 17 is kept as given,
        // even when empty.
        if (fields.size() != 19 || fields[1].empty())
            return false;
        auto latitude = parseDouble(fields[4]);
        auto longitude = parseDouble(fields[5]);
        if (!latitude || !longitude || !isInRange(*latitude, *longitude))
            return false;
        // Keeps the name of field 1, not the asciiname of field 2.
        places.push_back({ std::string(fields[1]), std::string(fields[17]), *latitude, *longitude });
        return true;
    });
    if (!citiesRead)
        return nullptr;

    // Country code, coordinates, zone name, optional comments; lines starting with "#" are notes.
    bool zonesRead = readLines(zonesPath, "the list of time zones", error, [&](std::string_view line) {
        // readLines passes no empty line, so front() always has a character to read.
        if (line.front() == '#')
            return true;
        auto fields = splitFields(line);
        // At least three fields; comment fields after the zone name are ignored.
        if (fields.size() < 3 || fields[2].empty())
            return false;
        auto coordinates = parseZoneCoordinates(fields[1]);
        if (!coordinates)
            return false;
        places.push_back(
            { placeNameForZone(fields[2]), std::string(fields[2]), coordinates->first, coordinates->second });
        return true;
    });
    if (!zonesRead)
        return nullptr;

    // Both files were read but held no place, for example only "#" notes.
    if (places.empty()) {
        error = "Geocoding data unavailable: no place in " + citiesPath + " or " + zonesPath;
        return nullptr;
    }
    // The constructor is private, so new is called here rather than through make_unique.
    return std::unique_ptr<CLPlaceIndex>(new CLPlaceIndex(std::move(places)));
}

CLPlaceIndex::CLPlaceIndex(std::vector<CLPlace> places)
    : m_places(std::move(places))
{
    std::vector<UnitVector> points;
    points.reserve(m_places.size());
    for (auto& place : m_places)
        points.push_back(unitVector(place.latitude, place.longitude));
    m_tree = std::make_unique<Tree>(std::move(points));
}

CLPlaceIndex::~CLPlaceIndex() = default;

CLPlaceIndex::Match CLPlaceIndex::nearest(double latitude, double longitude) const
{
    UnitVector query = unitVector(latitude, longitude);
    uint32_t index = 0;
    double squaredChord = 0;
    // One nearest point. L2_Simple_Adaptor reports the squared Euclidean distance, the squared
    // chord. load() refuses an empty list, so there is always a result.
    m_tree->index.knnSearch(query.data(), 1, &index, &squaredChord);
    // A chord c subtends the central angle 2·asin(c/2) on the unit sphere.
    double halfChord = std::min(1.0, std::sqrt(squaredChord) / 2);
    return { &m_places[index], 2 * std::asin(halfChord) * earthRadiusKilometers };
}
