/*
 * Resolves a zone name to an NSTimeZone only when the name is well formed and the file of that
 * name under the database folder begins with the TZif signature.
 */
#include "NSTimeZone.h"

#include <cstdlib>
#include <fstream>

namespace {

// A database name is one or more segments of letters, digits and "+-_", joined by "/"; this
// keeps a name from reaching outside the database folder.
bool isWellFormedZoneName(std::string_view name)
{
    if (name.empty() || name.size() > 255)
        return false;
    size_t segmentLength = 0;
    for (char c : name) {
        if (c == '/') {
            // An empty segment fails, so a leading, trailing or doubled slash rejects the name:
            // "/UTC" and "Europe//Paris" both fail.
            if (segmentLength == 0)
                return false;
            segmentLength = 0;
            continue;
        }
        // '.' is not allowed, so no segment can be "..": "Europe/../x" fails here.
        bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+'
            || c == '-' || c == '_';
        if (!allowed)
            return false;
        ++segmentLength;
    }
    return segmentLength > 0;
}

} // namespace

const Class& NSTimeZone::classObject()
{
    static const Class& cls = ClassBuilder<NSTimeZone>("NSTimeZone", &NSObject::classObject()).registerClass();
    return cls;
}

std::string NSTimeZone::databaseFolder()
{
    const char* folder = std::getenv("TZDIR");
    // An empty TZDIR counts as unset.
    return folder && *folder ? folder : "/usr/share/zoneinfo";
}

RefPtr<NSTimeZone> NSTimeZone::timeZoneWithName(std::string_view name)
{
    if (!isWellFormedZoneName(name))
        return nullptr;
    std::ifstream file(databaseFolder() + "/" + std::string(name), std::ios::binary);
    char magic[4] = {};
    // A missing file and a file shorter than four bytes both fail the read; only the signature is
    // checked, not the rest of the file.
    if (!file.read(magic, sizeof magic) || std::string_view(magic, sizeof magic) != "TZif")
        return nullptr;
    return adoptRef(*new NSTimeZone(NSString::create(name)));
}

bool NSTimeZone::isEqual(const NSObject& other) const
{
    auto* zone = dynamic_cast<const NSTimeZone*>(&other);
    // Zones are equal when their identifiers are equal strings.
    return zone && zone->m_name->isEqual(m_name.get());
}
