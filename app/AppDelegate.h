#pragma once

#include "scripthost/SHAppDelegate.h"
#include "scripthost/SHBridge.h"
#include "uikit/UIApplication.h"

// The application delegate: it gives the script host the root module and the bundle location,
// configures the SDKs and shows the launch screen at launch, and routes incoming URLs and
// continued user activities.
//
// The platform makes the one instance from the class name that main() passes, keeps it for the
// life of the process and calls it on the main thread. It stores nothing of its own: the root
// module name, the initial properties and the window live in the host's base.
class AppDelegate : public SHAppDelegate {
public:
    static const Class& classObject();

    bool didFinishLaunchingWithOptions(UIApplication&, NSDictionary* launchOptions) override;

    // The script bundle: the resource main.jsbundle of the main bundle, looked up afresh each time.
    RefPtr<NSURL> bundleURL() override;
    RefPtr<NSURL> sourceURLForBridge(SHBridge*) override;

    bool openURL(UIApplication&, NSURL&, NSDictionary& options) override;
    bool continueUserActivity(UIApplication&, NSUserActivity&, UIRestorationHandler&) override;

protected:
    AppDelegate() = default;
};
