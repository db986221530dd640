/*
 * Runs the built application package as a child process through runProcess and checks its standard
 * output, standard error and exit status. Events are written to the program's standard input one
 * per line (open-url, continue-activity, terminate). With --trace, the launch steps appear as
 * "trace:" lines on standard error. The first test sends empty input and expects status 0; the
 * last runs a copy of the package without its script bundle and expects a failing status.
 */
#include "ProcessRunner.h"

#include "BuildSettings.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>
#include <unistd.h>

#ifndef QM_PACKAGE_DIR
#error "QM_PACKAGE_DIR must name the application package"
#endif

namespace {

// QM_PACKAGE_DIR comes from the build; the #error above stops compilation when it is not defined.
const std::filesystem::path package = QM_PACKAGE_DIR;

// This runs the executable named Quillmarsh inside the given folder, so a copied package folder
// can be run the same way.
ProcessResult runPackage(const std::filesystem::path& folder, const std::string& input, bool trace = false)
{
    std::vector<std::string> arguments;
    if (trace)
        arguments.push_back("--trace");
    return runProcess((folder / "Quillmarsh").string(), arguments, input);
}

// Where each line first stands in the text, or npos.
size_t positionOf(const std::string& text, const std::string& line) { return text.find(line); }

TEST(PackagedApplication, LaunchesInOrderRunsTheBundleAndEndsAtTheEndOfInput)
{
    ProcessResult result = runPackage(package, "", true);
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;

    const std::string& trace = result.standardError;
    std::vector<std::string> inOrder = { "trace: application: did finish launching with AppDelegate",
        "trace: script host: launch (module Quillmarsh)", "trace: bundle: look up resource main.jsbundle",
        "trace: window: make key and visible", "trace: cloud services: configure default app",
        "trace: launch screen: show BootSplash over root view", "trace: social-network SDK: did finish launching" };
    // Each line must be found at or after the position of the line before it; ASSERT_NE stops at
    // the first missing line and prints the whole trace.
    size_t previous = 0;
    for (auto& line : inOrder) {
        size_t at = positionOf(trace, line);
        ASSERT_NE(at, std::string::npos) << line << "\n" << trace;
        EXPECT_GE(at, previous) << line;
        previous = at;
    }
    EXPECT_NE(result.standardOutput.find("Quillmarsh started with properties {}"), std::string::npos);
    EXPECT_NE(result.standardOutput.find("launch screen hidden"), std::string::npos);
}

TEST(PackagedApplication, AURLOnStandardInputReachesTheScriptAndTheGeocoder)
{
    // The output must echo the URL as a url event and show the time zone answer "-> Europe/Paris".
    ProcessResult result = runPackage(package, "open-url quillmarsh://timezone?lat=48.8566&lon=2.3522\n");
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_NE(result.standardOutput.find("url event: quillmarsh://timezone?lat=48.8566&lon=2.3522"), std::string::npos)
        << result.standardOutput;
    EXPECT_NE(result.standardOutput.find("-> Europe/Paris"), std::string::npos) << result.standardOutput;
}

TEST(PackagedApplication, ASocialSDKURLIsTakenByTheSDKAndAnActivityReachesTheScript)
{
    // Built the same way as the social URL in the URL routing tests, from the build's application
    // identifier.
    std::string social = std::string("fb") + QMSocialNetworkApplicationIdentifier + "://authorize";
    ProcessResult result = runPackage(package,
        "open-url " + social + "\ncontinue-activity https://quillmarsh.example/place/1\nnot-an-event\nterminate\n");
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    // The SDK's URL must not reach the script as a url event, while the activity's URL must.
    EXPECT_EQ(result.standardOutput.find("url event: " + social), std::string::npos) << result.standardOutput;
    EXPECT_NE(result.standardOutput.find("url event: https://quillmarsh.example/place/1"), std::string::npos)
        << result.standardOutput;
    // An unknown line is reported on standard error, yet the run still ends with status 0.
    EXPECT_NE(result.standardError.find("'not-an-event' is not an event"), std::string::npos);
}

TEST(PackagedApplication, WithoutTheBundleTheProcessEndsWithTheHostsFatalLoadError)
{
    // mkdtemp replaces the XXXXXX in place, so the buffer ends up holding the new folder's name.
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmarsh-nobundle-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    std::filesystem::path copy = pattern;
    // Every entry of the package except main.jsbundle is copied.
    for (auto& entry : std::filesystem::directory_iterator(package)) {
        if (entry.path().filename() != "main.jsbundle")
            std::filesystem::copy(entry.path(), copy / entry.path().filename());
    }

    ProcessResult result = runPackage(copy, "");
    // The copy is removed right after the run, before any expectation is checked.
    std::filesystem::remove_all(copy);

    EXPECT_NE(result.exitStatus, 0);
    EXPECT_NE(result.standardError.find("Terminating app due to uncaught exception 'SHBundleLoadFailedException'"),
        std::string::npos)
        << result.standardError;
    // No "Quillmarsh started" line shows that the script never ran.
    EXPECT_EQ(result.standardOutput.find("Quillmarsh started"), std::string::npos);
}

} // namespace
