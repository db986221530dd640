/*
 * Implements the script host's application delegate, registered as a subclass of UIResponder with
 * three selectors. On launch it checks that a module name is set and that only classic mode is
 * requested. It then builds a root view factory once, whose callbacks call back into the
 * delegate's overridable hooks. It asks the factory for the root view and installs it in a new
 * window through a controller. bundleURL and sourceURLForBridge raise unless a subclass overrides
 * them.
 */
#include "SHAppDelegate.h"

#include "SHTestControls.h"

#include "SHRootView.h"

#include "runtime/MainThread.h"
#include "runtime/NSException.h"
#include "runtime/PlatformJournal.h"
#include "uikit/UIApplication.h"
#include "uikit/UIScreen.h"

const Class& SHAppDelegate::classObject()
{
    // The selectors map the platform's launch, bundle location and bridge source calls onto the
    // member functions below.
    static const Class& cls = ClassBuilder<SHAppDelegate>("SHAppDelegate", &UIResponder::classObject())
                                  .instanceMethod<&SHAppDelegate::didFinishLaunchingWithOptions>(
                                      "application:didFinishLaunchingWithOptions:")
                                  .instanceMethod<&SHAppDelegate::bundleURL>("bundleURL")
                                  .instanceMethod<&SHAppDelegate::sourceURLForBridge>("sourceURLForBridge:")
                                  .registerClass();
    return cls;
}

SHAppDelegate::~SHAppDelegate()
{
    // The factory's callbacks refer to this object; the factory, and with it the bridge, goes first.
    m_rootViewFactory = nullptr;
}

bool SHAppDelegate::didFinishLaunchingWithOptions(UIApplication&, NSDictionary* launchOptions)
{
    ASSERT_MAIN_THREAD();
    RefPtr<NSString> name = moduleName();
    RefPtr<NSDictionary> properties = initialProperties();
    // The launch is journaled before the checks, so a failing launch still leaves its line; with
    // no name the line reads "module none".
    PlatformJournal::record("script host: launch (module " + (name ? name->utf8() : std::string("none")) + ")");
    if (!name)
        NSException::raise(NSInternalInconsistencyException,
            "SHAppDelegate: no root module name; set it before calling the base's launch handler");
    // Any one of the four switches turned on ends the launch with an exception before a factory or
    // window is made.
    if (isModernModeEnabled() || isModernRendererEnabled() || isModernModuleSystemEnabled()
        || isBridgelessModeEnabled())
        NSException::raise(NSInternalInconsistencyException,
            "SHAppDelegate: this script host runs in classic mode only; leave isModernModeEnabled() and the "
            "switches that follow it at their defaults");

    // The factory is made only on the first launch; a later call reuses the same factory and its
    // bridge.
    if (!m_rootViewFactory) {
        // The delegate outlives the factory (it owns it and lets it go first), so the callbacks may
        // refer to it without holding it.
        SHRootViewFactoryConfiguration configuration;
        configuration.bundleURL = [this] {
            PlatformJournal::record("script host: ask bundle location");
            return bundleURL();
        };
        configuration.createBridge = [this](SHBridgeDelegate& delegate, NSDictionary* options) {
            return createBridgeWithDelegate(delegate, options);
        };
        configuration.createRootView = [this](SHBridge& bridge, NSString& module, NSDictionary* props) {
            return createRootViewWithBridge(bridge, module, props);
        };
        configuration.extraModuleClasses = [this](SHBridge& bridge) { return extraModuleClassesForBridge(bridge); };
        configuration.extraModules = [this](SHBridge& bridge) { return extraModulesForBridge(bridge); };
        m_rootViewFactory = SHRootViewFactory::create(std::move(configuration));
    }

    // Properties may be absent, in which case a null dictionary is passed on.
    Ref<UIView> rootView = m_rootViewFactory->viewWithModuleName(*name, properties.get(), launchOptions);
    Ref<UIWindow> window = UIWindow::create(UIScreen::mainScreen().bounds());
    Ref<UIViewController> rootViewController = createRootViewController();
    // The view is placed in its controller and customized before the controller reaches the window
    // and the window becomes key.
    setRootView(rootView, rootViewController);
    customizeRootView(rootView);
    window->setRootViewController(rootViewController.ptr());
    setWindow(window.ptr());
    window->makeKeyAndVisible();
    PlatformJournal::record("script host: window made key and visible");
    // The answer is read from SHTestControls rather than fixed at true.
    return SHTestControls::baseLaunchAnswer();
}

RefPtr<NSURL> SHAppDelegate::bundleURL()
{
    NSException::raise(NSInternalInconsistencyException,
        "SHAppDelegate: bundleURL() is not implemented; a subclass must provide the location of the script bundle");
}

RefPtr<NSURL> SHAppDelegate::sourceURLForBridge(SHBridge*)
{
    NSException::raise(NSInternalInconsistencyException,
        "SHAppDelegate: sourceURLForBridge() is not implemented; a subclass must provide the location of the "
        "script bundle");
}

Ref<SHBridge> SHAppDelegate::createBridgeWithDelegate(SHBridgeDelegate& delegate, NSDictionary* launchOptions)
{
    return SHBridge::create(delegate, launchOptions);
}

Ref<UIView> SHAppDelegate::createRootViewWithBridge(SHBridge& bridge, NSString& module, NSDictionary* properties)
{
    return SHRootView::create(bridge, module, properties);
}

Ref<UIViewController> SHAppDelegate::createRootViewController() { return UIViewController::create(); }

// The default hook only makes the view the controller's view; a subclass may do more.
void SHAppDelegate::setRootView(UIView& rootView, UIViewController& controller) { controller.setView(&rootView); }
