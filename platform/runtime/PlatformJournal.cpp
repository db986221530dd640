/*
 * Keeps one process-wide journal of lines behind a mutex, with a tracing flag read from the
 * environment on first use and changeable at run time. record() echoes the line while tracing,
 * then appends it, dropping the oldest line once past the cap. entries() hands back a copy taken
 * under the lock.
 */
#include "PlatformJournal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

namespace {

constexpr size_t maximumLines = 100000;

struct Journal {
    std::mutex lock;
    std::deque<std::string> lines;
    std::atomic<bool> tracing { [] {
        const char* value = std::getenv("QUILLMARSH_TRACE");
        // Tracing starts on for any non-empty value except "0".
        return value && *value && std::strcmp(value, "0") != 0;
    }() };
};

Journal& journal()
{
    static Journal* instance = new Journal; // Recorded into until the last thread stops.
    return *instance;
}

} // namespace

void PlatformJournal::record(std::string line)
{
    auto& j = journal();
    std::lock_guard lock(j.lock);
    // Printing under the lock keeps echoed lines in the same order as the journal.
    if (j.tracing.load(std::memory_order_relaxed)) {
        std::fprintf(stderr, "trace: %s\n", line.c_str());
        std::fflush(stderr);
    }
    j.lines.push_back(std::move(line));
    // A long-running process records a line for every request; the oldest lines go first.
    if (j.lines.size() > maximumLines)
        j.lines.pop_front();
}

std::vector<std::string> PlatformJournal::entries()
{
    auto& j = journal();
    std::lock_guard lock(j.lock);
    return { j.lines.begin(), j.lines.end() };
}

void PlatformJournal::clear()
{
    auto& j = journal();
    std::lock_guard lock(j.lock);
    j.lines.clear();
}

void PlatformJournal::setTracing(bool tracing) { journal().tracing.store(tracing, std::memory_order_relaxed); }

bool PlatformJournal::isTracing() { return journal().tracing.load(std::memory_order_relaxed); }
