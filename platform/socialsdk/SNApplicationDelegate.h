#pragma once

#include "foundation/NSDictionary.h"
#include "foundation/NSObject.h"
#include "foundation/NSURL.h"
#include "uikit/UIApplication.h"

#include <optional>
#include <string>

// The social-network SDK's application delegate: the one shared object to which an application
// forwards its launch and the URLs it is asked to open. The SDK makes it on first use and keeps it
// for the life of the process; callers get a reference of their own from sharedInstance(). Main
// thread only.
//
// The delegate keeps its own reference to the launch options it is given. It reads the SDK's
// settings file (SNSettings.h) when it first needs it, at the first URL-opening call, and keeps
// what it read; a missing or invalid file raises an SNSettingsException at every such call until
// a good one is in place.
class SNApplicationDelegate final : public NSObject {
public:
    static const Class& classObject();

    static Ref<SNApplicationDelegate> sharedInstance();

    // "application:didFinishLaunchingWithOptions:". Records the launch options (the very object,
    // or absent) and answers YES, or what SNTestControls::setLaunchAnswer() asked for. Journal:
    // "social-network SDK: did finish launching".
    bool didFinishLaunchingWithOptions(UIApplication&, NSDictionary* launchOptions);

    // "application:openURL:options:". Answers YES for the URLs that belong to the SDK, those whose
    // scheme is "fb" followed by the application identifier of the settings file (schemes compare
    // without regard to case), and NO for every other; SNTestControls::setURLAnswer() may force
    // either answer. The options are not read. Journal:
    // "social-network SDK: open URL <absolute string> (handled)", "(not handled)" or, when the
    // call raises, "(raised)".
    bool openURL(UIApplication&, NSURL&, NSDictionary& options);

    // Whether didFinishLaunchingWithOptions() has been called, and the options it was given.
    bool hasFinishedLaunching() const { return m_hasFinishedLaunching; }
    NSDictionary* launchOptions() const { return m_launchOptions.get(); }

private:
    friend class SNTestControls;

    SNApplicationDelegate() = default;

    const std::string& applicationIdentifier();
    bool belongsToSDK(const NSURL&);
    void resetForTesting();

    bool m_hasFinishedLaunching = false;
    RefPtr<NSDictionary> m_launchOptions;
    std::optional<std::string> m_applicationIdentifier;
};
