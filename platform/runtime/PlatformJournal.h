#pragma once

#include <mutex>
#include <string>
#include <vector>

// The ordered journal of the calls that the shell makes into the platform's stand-ins. Every
// stand-in records one plain line a call ("cloud services: configure default app"). With tracing
// on (the --trace argument, or QUILLMARSH_TRACE=1 in the environment) each line is also printed on
// standard error as it is recorded. Any thread may record; lines keep the order of recording. The
// journal keeps the latest hundred thousand lines.
class PlatformJournal {
public:
    static void record(std::string line);

    static std::vector<std::string> entries();
    static void clear();

    static void setTracing(bool);
    static bool isTracing();
};
