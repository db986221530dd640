#pragma once

#include "foundation/NSBundle.h"

#include <filesystem>
#include <string>

// A temporary application package for one test: the main bundle points at it while it lives.
// It holds what the real package holds (a script bundle, the launch storyboard and the SDKs'
// settings files); a test removes or replaces any of them to see the shell cope.
class TestPackage {
public:
    TestPackage();
    ~TestPackage();
    TestPackage(const TestPackage&) = delete;
    TestPackage& operator=(const TestPackage&) = delete;

    const std::filesystem::path& folder() const { return m_folder; }
    void write(const std::string& name, const std::string& contents) const;
    void remove(const std::string& name) const;

    // A bundle whose root component listens for URL events.
    static const char* listeningBundle();
    // A bundle whose root component does not listen.
    static const char* silentBundle();

private:
    std::filesystem::path m_folder;
};
