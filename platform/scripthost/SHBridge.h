#pragma once

#include "SHBridgeDelegate.h"

#include "foundation/NSDictionary.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSObject.h"
#include "foundation/NSURL.h"

#include <string>
#include <vector>

class SHModuleData;
class SHRootView;
class SHScriptRuntime;

// The host's classic bridge: it sets up a script runtime for the bundle location that its delegate
// gives, and sets it up anew for each reload.
//
// At each set-up the bridge asks its delegate once for the source location and applies its rule:
// a present answer that differs from the previous set-up's answer becomes the bundle location;
// an absent answer, or the same one again, leaves the location it has (none at first). It then
// makes the module records (the delegate's instances, the delegate's extra classes, then the module
// registry's classes; a later module whose derived name is taken is reported and left out), tears
// the previous runtime down and starts a new one, and asks it to run every root view's component.
//
// A reload (UIApplicationReloadRequestNotification) sets the bridge up again from a task on the main
// queue. A URL from the linking module (SHLinkingURLNotification) goes to the running runtime. A
// runtime that cannot load its bundle makes the bridge post SHBundleDidFailToLoadNotification (its
// object is the bridge) and then report a fatal error (SHFatalError), both on the main thread.
//
// Main thread only. The bridge does not own its delegate; whoever owns the bridge calls invalidate()
// before the delegate goes (the root-view factory does so when it goes). Root views hold the
// bridge; the bridge knows them without holding them.
class SHBridge final : public NSObject {
public:
    static const Class& classObject();

    // Makes the bridge and sets it up.
    static Ref<SHBridge> create(SHBridgeDelegate&, NSDictionary* launchOptions);

    SHBridgeDelegate* delegate() const { return m_delegate; }
    NSDictionary* launchOptions() const { return m_launchOptions.get(); }
    // The location the runtime reads the bundle from; absent until a set-up has been given one.
    NSURL* bundleURL() const { return m_bundleURL.get(); }
    SHScriptRuntime* runtime() const { return m_runtime.get(); }
    bool isValid() const { return m_isValid; }

    // Queues a set-up on the main queue, as a reload request does: it asks the location again,
    // makes new module instances and a fresh context, and tears the old runtime down.
    void reload();

    // Tears the runtime down, stops listening for reloads and URLs and forgets the delegate.
    void invalidate();

    // SHRootView's own use.
    void addRootView(SHRootView&);
    void removeRootView(SHRootView&);

    ~SHBridge() override;

private:
    SHBridge(SHBridgeDelegate&, NSDictionary* launchOptions);
    void setUp();
    std::vector<Ref<SHModuleData>> makeModuleRecords();
    void bundleDidFailToLoad(const std::string& reason);

    SHBridgeDelegate* m_delegate;
    RefPtr<NSDictionary> m_launchOptions;
    RefPtr<NSURL> m_bundleURL;
    RefPtr<NSURL> m_previousAnswer;
    RefPtr<SHScriptRuntime> m_runtime;
    std::vector<SHRootView*> m_rootViews;
    NSNotificationCenter::Token m_reloadObserver = 0;
    NSNotificationCenter::Token m_linkingObserver = 0;
    bool m_isValid = true;
};

// Posted on the main thread when the script bundle could not be loaded, before the host's fatal error.
inline constexpr const char* SHBundleDidFailToLoadNotification = "SHBundleDidFailToLoadNotification";
