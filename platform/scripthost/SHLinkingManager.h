#pragma once

#include "foundation/NSDictionary.h"
#include "foundation/NSObject.h"
#include "foundation/NSURL.h"
#include "foundation/NSUserActivity.h"
#include "uikit/UIApplicationDelegate.h"

class UIApplication;

// The host's linking module: the application delegate hands it incoming URLs and continued user
// activities, and it passes their URLs on to the scripts. Both entries are class-level, answer YES
// for everything, and run on the main thread, where the platform calls the delegate.
//
// A URL goes out as SHLinkingURLNotification (its object the URL's absolute string, an NSString);
// every bridge passes it to its running scripts, whose URL listeners receive it while at least one
// listens. A web-browsing activity (NSUserActivityTypeBrowsingWeb) passes its web-page URL the same
// way; an activity of another type, or one without a web page, reaches no script. The restoration
// handler is never called.
class SHLinkingManager final : public NSObject {
public:
    static const Class& classObject();

    static bool openURL(UIApplication&, NSURL&, NSDictionary& options);
    static bool continueUserActivity(UIApplication&, NSUserActivity&, UIRestorationHandler&);

private:
    SHLinkingManager() = default;
};

inline constexpr const char* SHLinkingURLNotification = "SHLinkingURLNotification";
