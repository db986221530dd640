#pragma once

#include <string>

// The calls of the social-network SDK that a test can make raise.
enum class SNStep {
    ReporterConfigure,
    ReporterEnable,
    ReporterHandleURL,
    DelegateOpenURL,
    DelegateDidFinishLaunching,
};

// How the shared application delegate answers a URL-opening call.
enum class SNURLAnswer {
    // YES exactly for the URLs whose scheme is "fb" followed by the settings' application identifier.
    BySchemeRule,
    Yes,
    No,
};

// The name of the exception that a step made to raise by raiseOnNextCall() raises.
inline constexpr const char* SNTestException = "SNTestException";

// The answers and failures that tests ask of the social-network SDK. Main thread only, like the SDK.
class SNTestControls {
public:
    SNTestControls() = delete;

    // What the shared delegate's didFinishLaunchingWithOptions() answers; YES until set.
    static void setLaunchAnswer(bool);
    // How the shared delegate answers openURL(); by the scheme rule until set.
    static void setURLAnswer(SNURLAnswer);
    // The next call of that step records its journal line and then raises an SNTestException
    // instead of doing its work; the call after it runs normally again.
    static void raiseOnNextCall(SNStep);

    // Puts the whole SDK back as at the start of the process: the answers and armed failures
    // above, the shared delegate's recorded launch and read settings, and the reporter's
    // configuration and noted URLs.
    static void reset();

    // The SDK's own use.
    static bool launchAnswer();
    static SNURLAnswer urlAnswer();
    // Raises, once, if a test armed the step.
    static void raiseIfRequested(SNStep);
    static std::string nameOfStep(SNStep);
};
