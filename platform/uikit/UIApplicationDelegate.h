#pragma once

#include "foundation/NSArray.h"
#include "foundation/NSDictionary.h"
#include "foundation/NSURL.h"
#include "foundation/NSUserActivity.h"
#include "runtime/Block.h"
#include "runtime/MethodArgument.h"

#include <string>

class UIApplication;
class UIWindow;

// The restoration handler handed with a user activity: the receiver may call it with the objects
// that restore the activity. It may be called from any thread, or never.
using UIRestorationHandler = Block<void(NSArray* restorableObjects)>;

// A block has no class descriptor of its own; a delegate that registers
// "application:continueUserActivity:restorationHandler:" records its parameter under this name.
template <> struct RuntimeTypeName<UIRestorationHandler> {
    static std::string value() { return "UIRestorationHandler"; }
};

// The application-delegate interface. The platform calls it on the main thread.
//
// The URL and user-activity callbacks are optional, as on the platform: the application calls one
// only when the delegate's class answers its selector (it registers the method in its class
// descriptor under "application:openURL:options:" or
// "application:continueUserActivity:restorationHandler:"). The defaults here answer NO and are never
// reached for a class that does not register them.
class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;

    // "application:didFinishLaunchingWithOptions:", once per process, before any other callback.
    virtual bool didFinishLaunchingWithOptions(UIApplication&, NSDictionary* launchOptions) = 0;

    // "application:openURL:options:".
    virtual bool openURL(UIApplication&, NSURL&, NSDictionary& /*options*/) { return false; }

    // "application:continueUserActivity:restorationHandler:".
    virtual bool continueUserActivity(UIApplication&, NSUserActivity&, UIRestorationHandler&) { return false; }

    // The delegate's "window" property.
    virtual UIWindow* window() const = 0;
    virtual void setWindow(UIWindow*) = 0;
};

inline constexpr const char* UIApplicationOpenURLSelector = "application:openURL:options:";
inline constexpr const char* UIApplicationContinueUserActivitySelector
    = "application:continueUserActivity:restorationHandler:";
