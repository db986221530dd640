#pragma once

#include "SHBridge.h"
#include "SHBridgeDelegate.h"
#include "SHRootViewFactory.h"

#include "foundation/NSDictionary.h"
#include "foundation/NSString.h"
#include "foundation/NSURL.h"
#include "uikit/UIApplicationDelegate.h"
#include "uikit/UIResponder.h"
#include "uikit/UIView.h"
#include "uikit/UIViewController.h"
#include "uikit/UIWindow.h"

#include <vector>

class UIApplication;

// The script host's application-delegate base. An application's delegate derives from it, sets
// the root module name and the initial properties, calls the base's launch handler and supplies
// the bundle location through bundleURL().
//
// The launch handler makes the root-view factory (its location callback asks bundleURL() each time
// and hands the answer on unchanged), asks it for the root view of the root module, and puts that
// view in a window with the main screen's bounds, under a plain view controller, and makes the
// window key and visible. The host runs in its classic mode, in which the factory is the bridge's
// delegate; the modern architecture is not available, so the switches answer no and a subclass
// that turns one on makes the launch handler raise.
//
// Every hook is virtual so that a subclass may override it; the base's bundleURL() and
// sourceURLForBridge() raise, since the base has no location of its own. The base defines neither
// the open-URL nor the continue-user-activity callback: its class descriptor registers neither, so
// the platform calls them only on a subclass that provides them.
//
// Main thread only. The platform owns the delegate; the delegate owns the root module name, the
// initial properties, the window and, for the life of the process, the root-view factory.
class SHAppDelegate : public UIResponder, public UIApplicationDelegate, public SHBridgeDelegate {
public:
    // Registers "application:didFinishLaunchingWithOptions:", "bundleURL" and "sourceURLForBridge:".
    // No factory: only a subclass is ever made.
    static const Class& classObject();

    // The name under which the root component runs, and the properties it receives; absent until set.
    virtual NSString* moduleName() const { return m_moduleName.get(); }
    virtual void setModuleName(NSString* name) { m_moduleName = name; }
    virtual NSDictionary* initialProperties() const { return m_initialProperties.get(); }
    virtual void setInitialProperties(NSDictionary* properties) { m_initialProperties = properties; }

    UIWindow* window() const override { return m_window.get(); }
    void setWindow(UIWindow* window) override { m_window = window; }

    // "application:didFinishLaunchingWithOptions:". Raises when the root module name is absent.
    // Answers true.
    bool didFinishLaunchingWithOptions(UIApplication&, NSDictionary* launchOptions) override;

    // The location of the script bundle, asked at each set-up of the bridge. The base raises an
    // NSException: a subclass must provide it.
    virtual RefPtr<NSURL> bundleURL();
    // The bridge-delegate form of the same question, for a bridge that names the delegate itself as
    // its delegate (in classic mode the factory is the delegate, so the host never asks this one).
    // The base raises an NSException: a subclass must provide it.
    RefPtr<NSURL> sourceURLForBridge(SHBridge*) override;

    // The architecture switches: one master switch and three that follow it.
    virtual bool isModernModeEnabled() const { return false; }
    virtual bool isModernRendererEnabled() const { return isModernModeEnabled(); }
    virtual bool isModernModuleSystemEnabled() const { return isModernModeEnabled(); }
    virtual bool isBridgelessModeEnabled() const { return isModernModeEnabled(); }

    // Makes the script runtime's bridge with that delegate (the root-view factory).
    virtual Ref<SHBridge> createBridgeWithDelegate(SHBridgeDelegate&, NSDictionary* launchOptions);
    // Makes the root view for the module: by default the host's classic root view, SHRootView.
    virtual Ref<UIView> createRootViewWithBridge(SHBridge&, NSString& moduleName, NSDictionary* initialProperties);
    // Makes the window's root view controller: by default a plain UIViewController.
    virtual Ref<UIViewController> createRootViewController();
    // Puts the root view in the controller: by default it becomes the controller's view.
    virtual void setRootView(UIView& rootView, UIViewController&);
    // Adjusts the root view once it is in place; by default nothing.
    virtual void customizeRootView(UIView&) { }

    // Module classes and instances beyond the module registry's; by default none.
    std::vector<const Class*> extraModuleClassesForBridge(SHBridge&) override { return {}; }
    std::vector<SHModuleInstance> extraModulesForBridge(SHBridge&) override { return {}; }

    // Background and window-scene callbacks. The classic host has nothing to pause or to move
    // between scenes, so the defaults do nothing.
    virtual void applicationDidEnterBackground(UIApplication&) { }
    virtual void windowSceneDidBecomeActive(UIWindow&) { }

    // Absent until the launch handler has run.
    SHRootViewFactory* rootViewFactory() const { return m_rootViewFactory.get(); }

    ~SHAppDelegate() override;

protected:
    SHAppDelegate() = default;

private:
    RefPtr<NSString> m_moduleName;
    RefPtr<NSDictionary> m_initialProperties;
    RefPtr<UIWindow> m_window;
    RefPtr<SHRootViewFactory> m_rootViewFactory;
};
