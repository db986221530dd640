#include "MainThread.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {
// Static initialization runs on the main thread, before main().
const std::thread::id mainThreadId = std::this_thread::get_id();
} // namespace

bool isMainThread() { return std::this_thread::get_id() == mainThreadId; }

void assertIsMainThreadFailed(const char* file, int line)
{
    std::fprintf(stderr, "%s:%d: used off the main thread\n", file, line);
    std::abort();
}
