// A small application for the script host's whole-process tests. Its delegate runs the root
// module "Quillmarsh" from the bundle named by QM_HARNESS_BUNDLE (no location when it is unset or
// empty) and hands incoming URLs to the host's linking module.

#include "foundation/NSObjCRuntime.h"
#include "foundation/NSURL.h"
#include "runtime/AutoreleasePool.h"
#include "scripthost/SHAppDelegate.h"
#include "scripthost/SHLinkingManager.h"
#include "uikit/UIApplication.h"
#include "uikit/UIApplicationMain.h"

#include <cstdlib>

namespace {

class HarnessAppDelegate final : public SHAppDelegate {
public:
    static const Class& classObject()
    {
        static const Class& cls = ClassBuilder<HarnessAppDelegate>("HarnessAppDelegate", &SHAppDelegate::classObject(),
            [] { return NSObject::initialize(adoptRef(*new HarnessAppDelegate)); })
                                      .instanceMethod<&HarnessAppDelegate::openURL>(UIApplicationOpenURLSelector)
                                      .registerClass();
        return cls;
    }

    bool didFinishLaunchingWithOptions(UIApplication& application, NSDictionary* launchOptions) override
    {
        Ref<NSString> name = NSString::create("Quillmarsh");
        setModuleName(name.ptr());
        setInitialProperties(NSDictionary::create().ptr());
        SHAppDelegate::didFinishLaunchingWithOptions(application, launchOptions);
        return true;
    }

    RefPtr<NSURL> bundleURL() override
    {
        const char* path = std::getenv("QM_HARNESS_BUNDLE");
        if (!path || !*path)
            return nullptr;
        return NSURL::fileURLWithPath(path);
    }

    RefPtr<NSURL> sourceURLForBridge(SHBridge*) override { return bundleURL(); }

    bool openURL(UIApplication& application, NSURL& url, NSDictionary& options) override
    {
        return SHLinkingManager::openURL(application, url, options);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    AutoreleasePool pool;
    Ref<NSString> delegateClassName = NSStringFromClass(HarnessAppDelegate::classObject());
    return UIApplicationMain(argc, argv, nullptr, delegateClassName.ptr());
}
