/*
 * Turns incoming URLs and continued web-browsing activities into SHLinkingURLNotification posts
 * carrying the absolute string, which every listening bridge forwards to its runtime.
 */
#include "SHLinkingManager.h"

#include "foundation/NSNotificationCenter.h"
#include "foundation/NSString.h"
#include "runtime/MainThread.h"
#include "runtime/PlatformJournal.h"

namespace {

void sendToScripts(NSURL& url)
{
    // The URL goes out as a string because the bridge's observer accepts only an NSString and
    // drops anything else.
    Ref<NSString> absoluteString = NSString::create(url.absoluteString());
    NSNotificationCenter::defaultCenter().postNotificationName(SHLinkingURLNotification, absoluteString.ptr());
}

} // namespace

const Class& SHLinkingManager::classObject()
{
    static const Class& cls
        = ClassBuilder<SHLinkingManager>("SHLinkingManager", &NSObject::classObject()).registerClass();
    return cls;
}

bool SHLinkingManager::openURL(UIApplication&, NSURL& url, NSDictionary&)
{
    ASSERT_MAIN_THREAD();
    PlatformJournal::record("script host: linking open URL " + url.absoluteString());
    sendToScripts(url);
    return true;
}

bool SHLinkingManager::continueUserActivity(UIApplication&, NSUserActivity& activity, UIRestorationHandler&)
{
    ASSERT_MAIN_THREAD();
    PlatformJournal::record("script host: linking continue activity " + activity.activityType().utf8());
    // Any other activity is only journaled, and the method still answers true.
    if (activity.activityType().isEqualToString(NSUserActivityTypeBrowsingWeb) && activity.webpageURL())
        sendToScripts(*activity.webpageURL());
    return true;
}
