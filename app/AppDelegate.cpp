/*
 * Registers AppDelegate with the runtime under the selectors the platform calls, then implements
 * each of them. At launch it gives the base the root module name and empty initial properties, and
 * lets the base start the script runtime and build the window. It then configures the cloud
 * services, shows the launch screen over the root view and forwards the launch to the social SDK.
 * The script bundle is a resource of the main bundle. Incoming URLs go first to the social SDK and
 * then to the linking manager, while continued user activities go to the linking manager only.
 */
#include "app/AppDelegate.h"

#include "BuildSettings.h"

#include "cloudservices/CSApp.h"
#include "foundation/NSBundle.h"
#include "launchscreen/LSLaunchScreen.h"
#include "scripthost/SHLinkingManager.h"
#include "socialsdk/SNApplicationDelegate.h"
#include "socialsdk/SNMeasurementReporter.h"
#include "uikit/UIViewController.h"
#include "uikit/UIWindow.h"

namespace {

constexpr const char* rootModuleName = "Quillmarsh";
constexpr const char* launchStoryboardName = "BootSplash";
constexpr const char* bundleResourceName = "main";
constexpr const char* bundleResourceExtension = "jsbundle";

} // namespace

const Class& AppDelegate::classObject()
{
    // A function-local static, so the class is built and registered on the first call only, and
    // every later call returns that same Class. Its factory makes each instance through
    // initialize(adoptRef(...)).
    static const Class& cls
        = ClassBuilder<AppDelegate>(
            "AppDelegate", &SHAppDelegate::classObject(), [] { return initialize(adoptRef(*new AppDelegate)); })
              .instanceMethod<&AppDelegate::didFinishLaunchingWithOptions>("application:didFinishLaunchingWithOptions:")
              .instanceMethod<&AppDelegate::bundleURL>("bundleURL")
              .instanceMethod<&AppDelegate::sourceURLForBridge>("sourceURLForBridge:")
              .instanceMethod<&AppDelegate::openURL>(UIApplicationOpenURLSelector)
              .instanceMethod<&AppDelegate::continueUserActivity>(UIApplicationContinueUserActivitySelector)
              .registerClass();
    return cls;
}

bool AppDelegate::didFinishLaunchingWithOptions(UIApplication& application, NSDictionary* launchOptions)
{
    // Held for the whole launch; an exception from any step releases them on its way out.
    Ref<UIApplication> heldApplication(application);
    RefPtr<NSDictionary> heldLaunchOptions(launchOptions);

    // The base reads both while it starts the script runtime.
    setModuleName(NSString::create(rootModuleName).ptr());
    setInitialProperties(NSDictionary::create().ptr());
    // Must follow the two setters, since the base reads their values while it starts.
    SHAppDelegate::didFinishLaunchingWithOptions(heldApplication, heldLaunchOptions.get());

    CSApp::configure();

    {
        // The window, its root view controller and the root view exist only once the base has run.
        Ref<UIWindow> window(*this->window());
        // Both dereferences rely on the base having set a window and a root view controller.
        Ref<UIViewController> rootViewController(*window->rootViewController());
        Ref<UIView> rootView(rootViewController->view());
        LSLaunchScreen::showWithStoryboard(NSString::create(launchStoryboardName), rootView);
    }

    {
        Ref<SNApplicationDelegate> socialDelegate = SNApplicationDelegate::sharedInstance();
        // The social SDK sees the same application and launch options that the base saw.
        socialDelegate->didFinishLaunchingWithOptions(heldApplication, heldLaunchOptions.get());
    }
    // Answers true whatever the SDKs did.
    return true;
}

RefPtr<NSURL> AppDelegate::bundleURL()
{
    Ref<NSBundle> mainBundle = NSBundle::mainBundle();
    return mainBundle->URLForResource(bundleResourceName, bundleResourceExtension);
}

// The bridge is ignored, so the bridge loads the same URL that bundleURL() answers.
RefPtr<NSURL> AppDelegate::sourceURLForBridge(SHBridge*) { return bundleURL(); }

bool AppDelegate::openURL(UIApplication& application, NSURL& url, NSDictionary& options)
{
    Ref<UIApplication> heldApplication(application);
    Ref<NSURL> heldURL(url);
    Ref<NSDictionary> heldOptions(options);

    // The measurement reporter is configured, enabled and shown the URL on every open, before
    // either handler is asked about it.
    SNMeasurementReporter::configure(nullptr, NSString::create(QMSocialNetworkApplicationIdentifier).ptr(), nullptr);
    SNMeasurementReporter::enable();
    SNMeasurementReporter::handleURL(heldURL);

    bool handled;
    {
        Ref<SNApplicationDelegate> socialDelegate = SNApplicationDelegate::sharedInstance();
        handled = socialDelegate->openURL(heldApplication, heldURL, heldOptions);
    }
    // The linking manager is asked only when the social SDK declines the URL, so at most one of
    // them handles it.
    if (handled)
        return true;
    return SHLinkingManager::openURL(heldApplication, heldURL, heldOptions);
}

bool AppDelegate::continueUserActivity(
    UIApplication& application, NSUserActivity& userActivity, UIRestorationHandler& restorationHandler)
{
    return SHLinkingManager::continueUserActivity(application, userActivity, restorationHandler);
}
