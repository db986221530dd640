#pragma once

#include <string>
#include <vector>

// Runs a program to its end with the given standard input, and hands back what it printed and how
// it ended. For the tests that treat the packaged application as a whole process.
struct ProcessResult {
    int exitStatus = -1; // The exit code, or -1 when a signal ended the process.
    int signal = 0;
    std::string standardOutput;
    std::string standardError;
};

ProcessResult runProcess(
    const std::string& program, const std::vector<std::string>& arguments, const std::string& input);
