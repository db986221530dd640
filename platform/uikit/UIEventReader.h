#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

// Reads platform events, one a line, from a file descriptor on a thread of its own, and hands
// each line to the main queue in order; after the last line it hands over the end of input. The
// reader never blocks its owner: destroying it wakes the thread and joins it. Owned by the main
// loop, on the main thread.
class UIEventReader {
public:
    using LineHandler = std::function<void(const std::string& line)>;
    using EndHandler = std::function<void()>;

    UIEventReader(int fd, LineHandler onLine, EndHandler onEnd);
    ~UIEventReader();
    UIEventReader(const UIEventReader&) = delete;
    UIEventReader& operator=(const UIEventReader&) = delete;

private:
    void run();

    int m_fd;
    int m_wakePipe[2] = { -1, -1 };
    LineHandler m_onLine;
    EndHandler m_onEnd;
    std::thread m_thread;
};
