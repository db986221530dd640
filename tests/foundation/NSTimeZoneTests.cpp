/*
 * Tests NSTimeZone lookup by identifier in the zone database. Known names resolve and report their
 * own name, and malformed or path-like names are refused. With TZDIR pointing at a private folder,
 * only files whose contents begin with the zone-data header count as zones.
 */
#include "foundation/NSTimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class KnownTimeZone : public testing::TestWithParam<const char*> { };

TEST_P(KnownTimeZone, IsNamedByItsIdentifier)
{
    RefPtr<NSTimeZone> zone = NSTimeZone::timeZoneWithName(GetParam());
    ASSERT_TRUE(zone) << GetParam() << " under " << NSTimeZone::databaseFolder();
    EXPECT_EQ(zone->name().utf8(), GetParam());
    // name() returns a reference to one stored string, not a fresh copy on each call.
    EXPECT_EQ(&zone->name(), &zone->name());
    EXPECT_EQ(zone->description(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(NSTimeZone, KnownTimeZone,
    testing::Values(
        "Europe/Paris", "UTC", "America/New_York", "Asia/Tokyo", "America/Argentina/Buenos_Aires", "Etc/GMT+5"));

class UnknownTimeZone : public testing::TestWithParam<const char*> { };

TEST_P(UnknownTimeZone, IsAbsent)
{
    EXPECT_FALSE(NSTimeZone::timeZoneWithName(GetParam())) << '"' << GetParam() << '"';
}

// Refuses an empty name, a bare folder, path tricks such as ".." and leading or doubled slashes,
// wrong case, a trailing blank or newline, and a database file that is not a zone.
INSTANTIATE_TEST_SUITE_P(NSTimeZone, UnknownTimeZone,
    testing::Values("", "Mars/Olympus_Mons", "../etc/passwd", "/etc/passwd", "Europe", "Europe/", "Europe//Paris",
        "/Europe/Paris", "Europe/Paris/", "europe/paris ", "Europe/../UTC", "zone.tab", "Europe/Paris\n"));

TEST(NSTimeZone, ZonesOfOneNameAreEqual)
{
    RefPtr<NSTimeZone> paris = NSTimeZone::timeZoneWithName("Europe/Paris");
    RefPtr<NSTimeZone> again = NSTimeZone::timeZoneWithName("Europe/Paris");
    RefPtr<NSTimeZone> utc = NSTimeZone::timeZoneWithName("UTC");
    ASSERT_TRUE(paris && again && utc);
    EXPECT_TRUE(paris->isEqual(*again));
    EXPECT_FALSE(paris->isEqual(*utc));
}

// A database of its own, through TZDIR: only files that are zone data name a zone.
TEST(NSTimeZone, OnlyZoneDataInTheDatabaseNamesAZone)
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "qm-zoneinfo-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    fs::create_directory(folder / "Test");
    // Written in binary mode so the header bytes reach the file unchanged.
    std::ofstream(folder / "Test" / "Zone", std::ios::binary) << "TZif2 and the rest";
    std::ofstream(folder / "Test" / "NotAZone") << "# a table, not zone data";
    std::ofstream(folder / "Test" / "Short") << "TZ";

    // TZDIR is saved so it can be restored afterwards, because the environment is process-wide.
    const char* previous = std::getenv("TZDIR");
    const std::string saved = previous ? previous : "";
    setenv("TZDIR", folder.c_str(), 1);
    EXPECT_EQ(NSTimeZone::databaseFolder(), folder.string());
    RefPtr<NSTimeZone> zone = NSTimeZone::timeZoneWithName("Test/Zone");
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->name().utf8(), "Test/Zone");
    EXPECT_FALSE(NSTimeZone::timeZoneWithName("Test/NotAZone"));
    EXPECT_FALSE(NSTimeZone::timeZoneWithName("Test/Short"));
    // A directory is not a zone.
    EXPECT_FALSE(NSTimeZone::timeZoneWithName("Test"));
    // With TZDIR moved, the system's own zones are no longer found.
    EXPECT_FALSE(NSTimeZone::timeZoneWithName("Europe/Paris"));
    if (previous)
        setenv("TZDIR", saved.c_str(), 1);
    else
        unsetenv("TZDIR");
    fs::remove_all(folder);
}

} // namespace
