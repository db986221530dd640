/*
 * Starts a thread that polls the input descriptor and a wake pipe, cuts the bytes into lines, and
 * posts each line, then the end, to the main queue. The destructor writes one byte to the pipe to
 * stop the thread, joins it and then closes the pipe.
 */
#include "UIEventReader.h"

#include "dispatch/DispatchQueue.h"

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

UIEventReader::UIEventReader(int fd, LineHandler onLine, EndHandler onEnd)
    : m_fd(fd)
    , m_onLine(std::move(onLine))
    , m_onEnd(std::move(onEnd))
{
    if (pipe(m_wakePipe) != 0) {
        std::perror("platform: cannot make the event reader's pipe");
        // With -1 here the thread polls the input alone, and the destructor writes nothing.
        m_wakePipe[0] = m_wakePipe[1] = -1;
    }
    m_thread = std::thread([this] { run(); });
}

UIEventReader::~UIEventReader()
{
    if (m_wakePipe[1] >= 0) {
        char byte = 0;
        [[maybe_unused]] ssize_t written = write(m_wakePipe[1], &byte, 1);
    }
    m_thread.join();
    for (int fd : m_wakePipe) {
        if (fd >= 0)
            close(fd);
    }
}

void UIEventReader::run()
{
    std::string pending;
    char buffer[4096];
    // Drops one trailing carriage return, so "reload\r\n" arrives as "reload"; each posted task
    // carries its own copy of the handler.
    auto deliver = [this](std::string line) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        DispatchQueue::main().async([handler = m_onLine, line = std::move(line)] { handler(line); });
    };
    while (true) {
        pollfd fds[2] = { { m_fd, POLLIN, 0 }, { m_wakePipe[0], POLLIN, 0 } };
        int ready = poll(fds, m_wakePipe[0] >= 0 ? 2 : 1, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // A stop through the pipe returns without posting the end handler; only end of input or a
        // read or poll error posts it.
        if (fds[1].revents)
            return; // The owner is going; it no longer waits for events.
        if (!fds[0].revents)
            continue;
        ssize_t count = read(m_fd, buffer, sizeof buffer);
        if (count < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (count <= 0)
            break;
        pending.append(buffer, static_cast<size_t>(count));
        // A partial line stays in pending until its newline arrives, or until input ends and it is
        // delivered as it is.
        for (size_t newline; (newline = pending.find('\n')) != std::string::npos;) {
            deliver(pending.substr(0, newline));
            pending.erase(0, newline + 1);
        }
    }
    if (!pending.empty())
        deliver(pending);
    DispatchQueue::main().async([handler = m_onEnd] { handler(); });
}
