/*
 * Runs a program as a child process, with one pipe each for its standard input, output and error.
 * It writes the whole input, then closes the input pipe, reads both outputs until each reaches end
 * of file, and only then waits for the child's status. Reading both outputs through one poll loop
 * means the child is not left blocked on a full pipe that nobody reads. If a signal ends the
 * child, exitStatus keeps its -1 and signal holds the signal number.
 */
#include "ProcessRunner.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

ProcessResult runProcess(
    const std::string& program, const std::vector<std::string>& arguments, const std::string& input)
{
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err))
        throw std::runtime_error("pipe failed");

    // argv[0] is the program path itself; the final nullptr is the terminator execv needs.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        // In the child, the pipe ends become descriptors 0, 1 and 2, and all six originals are
        // closed, so the parent later sees end of file once the child exits.
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (int fd : { in[0], in[1], out[0], out[1], err[0], err[1] })
            close(fd);
        execv(program.c_str(), argv.data());
        // This is reached only if execv fails; _exit skips the forked copy's exit handlers and the
        // result reports status 127.
        _exit(127);
    }
    // The parent closes the child's ends; while out[1] or err[1] stayed open here, the reads below
    // would never reach end of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);

    // The child may stop reading early (it ended); a broken pipe must not end the test.
    signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    while (written < input.size()) {
        ssize_t n = write(in[1], input.data() + written, input.size() - written);
        // On a write error or a zero-byte write, the rest of the input is dropped.
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    // Closing the write end is what gives the child end of input.
    close(in[1]);

    ProcessResult result;
    pollfd fds[2] = { { out[0], POLLIN, 0 }, { err[0], POLLIN, 0 } };
    std::string* sinks[2] = { &result.standardOutput, &result.standardError };
    // open counts the pipes that have not yet reached end of file or an error.
    int open = 2;
    char buffer[4096];
    while (open > 0) {
        // A timeout of -1 waits without limit; EINTR retries, and any other poll error stops
        // reading.
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // poll ignores negative descriptors, so a closed pipe is marked -1 and skipped.
            if (fds[i].fd < 0 || !fds[i].revents)
                continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    // The child is reaped only after both outputs are closed.
    waitpid(child, &status, 0);
    if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}
