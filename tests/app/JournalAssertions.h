#pragma once

#include "runtime/PlatformJournal.h"

#include <algorithm>
#include <string>
#include <vector>

// Reading the platform journal in tests: where a line first stands, and how often it stands there.
inline std::ptrdiff_t journalIndex(const std::string& line)
{
    auto entries = PlatformJournal::entries();
    auto it = std::find(entries.begin(), entries.end(), line);
    return it == entries.end() ? -1 : it - entries.begin();
}

inline std::ptrdiff_t journalCount(const std::string& line)
{
    auto entries = PlatformJournal::entries();
    return std::count(entries.begin(), entries.end(), line);
}

inline bool journalHas(const std::string& line) { return journalIndex(line) >= 0; }

// How many lines begin with the prefix.
inline std::ptrdiff_t journalCountWithPrefix(const std::string& prefix)
{
    auto entries = PlatformJournal::entries();
    return std::count_if(entries.begin(), entries.end(), [&](const std::string& e) { return e.starts_with(prefix); });
}
