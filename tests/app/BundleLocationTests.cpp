/*
 * Tests the delegate's two bundle hooks. Both answer the package's main.jsbundle as a file URL,
 * and each ask looks the resource up again. A misnamed file gives no answer, and the bridge
 * argument changes nothing. A subclass override of bundleURL is what the source hook answers, and
 * a reload request looks the bundle up once more and runs the component a second time.
 */
#include "AppDelegateFixture.h"

#include "foundation/NSNotificationCenter.h"
#include "scripthost/SHRootView.h"
#include "uikit/UIWindow.h"

namespace {

class BundleLocation : public AppDelegateFixture { };

TEST_F(BundleLocation, BothHooksAnswerTheTopLevelResource)
{
    RefPtr<NSURL> bundleURL = delegate().bundleURL();
    RefPtr<NSURL> sourceURL = delegate().sourceURLForBridge(nullptr);
    ASSERT_TRUE(bundleURL);
    ASSERT_TRUE(sourceURL);
    EXPECT_TRUE(bundleURL->isFileURL());
    EXPECT_EQ(bundleURL->path(), (package.folder() / "main.jsbundle").string());
    EXPECT_TRUE(bundleURL->isEqual(*sourceURL));
}

TEST_F(BundleLocation, EveryAskIsAFreshLookup)
{
    delegate().bundleURL();
    delegate().bundleURL();
    // Two asks make two lookups, so nothing is cached between them.
    EXPECT_EQ(journalCount("bundle: look up resource main.jsbundle"), 2);

    // A bundle added between two asks is found by the second.
    package.remove("main.jsbundle");
    // The file is removed and then written back between asks, so only a fresh lookup can explain
    // the change in answer.
    EXPECT_FALSE(delegate().bundleURL());
    package.write("main.jsbundle", TestPackage::silentBundle());
    EXPECT_TRUE(delegate().bundleURL());
}

struct MisnamedBundle {
    const char* fileName;
};

class WithoutTheResource : public AppDelegateFixture, public testing::WithParamInterface<MisnamedBundle> { };

// Each parameter is a near-miss file name, and neither hook falls back to it.
TEST_P(WithoutTheResource, BothHooksAnswerAbsentWithNoFallback)
{
    package.remove("main.jsbundle");
    package.write(GetParam().fileName, TestPackage::silentBundle());
    EXPECT_FALSE(delegate().bundleURL());
    EXPECT_FALSE(delegate().sourceURLForBridge(nullptr));
}

INSTANTIATE_TEST_SUITE_P(AppDelegate, WithoutTheResource,
    testing::Values(MisnamedBundle { "index.jsbundle" }, MisnamedBundle { "main.bundle" }, MisnamedBundle { "main.js" },
        MisnamedBundle { "main.jsbundle.txt" }));

TEST_F(BundleLocation, SourceHookIgnoresTheBridge)
{
    // Launched first so that a root view, and with it a bridge, exists to pass.
    delegate().didFinishLaunchingWithOptions(application, nullptr);
    SHRootViewFactory* factory = delegate().rootViewFactory();
    ASSERT_TRUE(factory);
    // The root controller's view is expected to be the script host's root view, which owns the
    // bridge.
    auto* rootView = dynamic_cast<SHRootView*>(&delegate().window()->rootViewController()->view());
    ASSERT_TRUE(rootView);

    RefPtr<NSURL> withBridge = delegate().sourceURLForBridge(&rootView->bridge());
    RefPtr<NSURL> withoutBridge = delegate().sourceURLForBridge(nullptr);
    ASSERT_TRUE(withBridge);
    ASSERT_TRUE(withoutBridge);
    EXPECT_TRUE(withBridge->isEqual(*withoutBridge));
}

// A subclass that moves the bundle: the source hook must answer through the overridable hook.
class MovedBundleDelegate final : public AppDelegate {
public:
    static Ref<MovedBundleDelegate> create() { return adoptRef(*new MovedBundleDelegate); }
    RefPtr<NSURL> bundleURL() override
    {
        ++asks;
        return NSURL::fileURLWithPath("/elsewhere/other.jsbundle");
    }
    int asks = 0;
};

TEST_F(BundleLocation, SubclassOverrideAnswersThroughTheSourceHook)
{
    // Made directly rather than through the fixture. The journal cleared in SetUp lets the zero
    // count show that the base lookup never ran.
    Ref<MovedBundleDelegate> moved = MovedBundleDelegate::create();
    RefPtr<NSURL> answer = moved->sourceURLForBridge(nullptr);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->absoluteString(), "file:///elsewhere/other.jsbundle");
    EXPECT_EQ(moved->asks, 1);
    EXPECT_EQ(journalCount("bundle: look up resource main.jsbundle"), 0);
}

TEST_F(BundleLocation, ReloadAsksAgain)
{
    delegate().didFinishLaunchingWithOptions(application, nullptr);
    ASSERT_TRUE(waitForJournal("script host: run component Quillmarsh"));
    // Baseline taken after launch's own lookups, so the wait below needs exactly one more.
    auto lookups = journalCount("bundle: look up resource main.jsbundle");

    // The same notification the "reload" event posts, sent directly with the test application as
    // sender.
    NSNotificationCenter::defaultCenter().postNotificationName(
        UIApplicationReloadRequestNotification, application.ptr());
    ASSERT_TRUE(DispatchQueue::runMainQueueUntil(
        [&] { return journalCount("bundle: look up resource main.jsbundle") == lookups + 1; }));
    // A second run of the component confirms that the reload went on to load the script again.
    EXPECT_TRUE(
        DispatchQueue::runMainQueueUntil([] { return journalCount("script host: run component Quillmarsh") == 2; }));
}

} // namespace
