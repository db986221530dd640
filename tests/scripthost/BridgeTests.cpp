/*
 * Tests the bridge between the native host and the script runtime. A reload asks the delegate for
 * the bundle location again and builds a fresh runtime with new module instances; delegate answers
 * decide whether the kept location changes; a missing location or unreadable file reaches the
 * fatal error path; and linked URLs and user activities reach script listeners. Each case makes a
 * bridge with makeBridge and a TestBridgeDelegate, then waits on events added to testEvents, since
 * set-up and script runs happen asynchronously. fatalReasons holds the messages of fatal errors
 * raised during a case.
 */
#include "ScriptHostTestSupport.h"
#include "TestModules.h"

#include "foundation/NSNotificationCenter.h"
#include "foundation/NSUserActivity.h"
#include "runtime/MainThread.h"
#include "runtime/PlatformJournal.h"
#include "scripthost/SHLinkingManager.h"
#include "scripthost/SHScriptRuntime.h"
#include "uikit/UIApplication.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;
using ::testing::StartsWith;

using ScriptHostBridge = ScriptHostTest;

TEST_F(ScriptHostBridge, ReloadAsksTheLocationAgainAndRunsWithNewInstancesAndAFreshContext)
{
    TestBridgeDelegate& delegate = delegateWithBundle("main_queue.js");
    Ref<SHBridge> bridge = makeBridge(delegate);
    ASSERT_TRUE(waitForEvent("ping"));
    EXPECT_EQ(delegate.asks, 1);
    int initsBefore = TestMainQueueModule::initCount;

    RefPtr<SHScriptRuntime> firstRuntime = bridge->runtime();
    bool firstInstanceGone = false;
    // The observer sets the flag and notifies the queue's state, so the waitFor below can see the
    // old instance destroyed.
    firstRuntime->moduleNamed("TestMainQueueModule")->instance()->addDestructionObserverForTesting([&] {
        firstInstanceGone = true;
        DispatchQueue::notifyStateChanged();
    });

    // As the platform requests it: a notification, and the set-up in a task of the main queue.
    NSNotificationCenter::defaultCenter().postNotificationName(UIApplicationReloadRequestNotification);
    // Posting the notification does not reload at once; the delegate is only asked when the
    // main-queue task runs.
    EXPECT_EQ(delegate.asks, 1);
    ASSERT_TRUE(waitFor([] { return testEvents().count("ping") == 2; }));
    EXPECT_EQ(delegate.asks, 2);
    // The reload makes exactly one new instance of the module.
    EXPECT_EQ(TestMainQueueModule::initCount - initsBefore, 1);
    EXPECT_NE(bridge->runtime(), firstRuntime.get());
    // The old runtime is invalidated; later its module reports the invalidation and its first
    // instance is destroyed.
    EXPECT_FALSE(firstRuntime->isValid());
    ASSERT_TRUE(waitForEvent("main-queue invalidated"));
    ASSERT_TRUE(waitFor([&] { return firstInstanceGone; }));
    EXPECT_TRUE(fatalReasons.empty());
}

TEST_F(ScriptHostBridge, PresentNewAnswersReplaceTheLocationAbsentOrRepeatedOnesKeepIt)
{
    TestBridgeDelegate& delegate = delegateWithBundle("bundle_a.js");
    Ref<NSURL> a = bundleNamed("bundle_a.js");
    Ref<NSURL> b = bundleNamed("bundle_b.js");
    // Each set-up takes the next answer in order: the first from makeBridge, then one per reload.
    delegate.answers = { a.ptr(), nullptr, b.ptr(), b.ptr(), nullptr };
    struct Step {
        NSURL* location;
        const char* ran;
        size_t times;
    };
    // For set-up i: the location the bridge should then hold, the event its bundle adds, and how
    // many times that event should have been seen.
    const Step steps[] = {
        { a.ptr(), "bundle A ran", 1 }, { a.ptr(), "bundle A ran", 2 }, // absent: kept
        { b.ptr(), "bundle B ran", 1 }, // differs: replaced
        { b.ptr(), "bundle B ran", 2 }, // the same again: kept
        { b.ptr(), "bundle B ran", 3 }, // absent: kept
    };
    Ref<SHBridge> bridge = makeBridge(delegate);
    for (size_t i = 0; i < std::size(steps); ++i) {
        // The first set-up comes from makeBridge itself; the later ones come from reload.
        if (i)
            bridge->reload();
        ASSERT_TRUE(waitFor([&] { return testEvents().count(steps[i].ran) == steps[i].times; })) << "set-up " << i + 1;
        ASSERT_TRUE(bridge->bundleURL());
        EXPECT_TRUE(bridge->bundleURL()->isEqual(*steps[i].location)) << "set-up " << i + 1;
        EXPECT_EQ(delegate.asks, static_cast<int>(i + 1));
    }
    EXPECT_TRUE(fatalReasons.empty());
}

TEST_F(ScriptHostBridge, NoLocationAnnouncesTheFailedLoadThenRaisesTheFatalError)
{
    TestBridgeDelegate& delegate = delegateWithBundle("basic.js");
    delegate.answers = { nullptr };
    SHBridge* announcedBridge = nullptr;
    // The observer captures announcedBridge by reference, so it is removed right after the wait,
    // before an ASSERT could leave the case early.
    auto observer
        = NSNotificationCenter::defaultCenter().addObserver(SHBundleDidFailToLoadNotification, [&](NSObject* object) {
              EXPECT_TRUE(isMainThread());
              announcedBridge = dynamic_cast<SHBridge*>(object);
              testEvents().add("failed load announced");
          });
    Ref<SHBridge> bridge = makeBridge(delegate);
    bool failed = waitForEvent("fatal error");
    NSNotificationCenter::defaultCenter().removeObserver(observer);
    ASSERT_TRUE(failed);
    EXPECT_EQ(bridge->bundleURL(), nullptr);
    EXPECT_EQ(announcedBridge, bridge.ptr());
    auto events = testEvents().entries();
    auto announced = std::find(events.begin(), events.end(), "failed load announced");
    // The failed load must be announced before the fatal error is raised.
    EXPECT_LT(announced, std::find(events.begin(), events.end(), "fatal error"));
    ASSERT_EQ(fatalReasons.size(), 1u);
    EXPECT_THAT(fatalReasons[0], StartsWith("No bundle URL present"));
    EXPECT_FALSE(testEvents().contains("bundle ran"));
}

TEST_F(ScriptHostBridge, UnreadableBundleIsFatal)
{
    TestBridgeDelegate& delegate = delegateWithBundle("basic.js");
    delegate.answers = { NSURL::fileURLWithPath("/nonexistent/main.jsbundle").ptr() };
    makeBridge(delegate);
    ASSERT_TRUE(waitForEvent("fatal error"));
    ASSERT_EQ(fatalReasons.size(), 1u);
    EXPECT_EQ(
        fatalReasons[0], "Could not read the script bundle at /nonexistent/main.jsbundle: No such file or directory");
}

TEST_F(ScriptHostBridge, LinkedURLsReachTheListenersWhileSomeListen)
{
    makeBridge(delegateWithBundle("urls.js"));
    ASSERT_TRUE(waitForEvent("listening"));
    Ref<UIApplication> application = UIApplication::createForTesting();
    Ref<NSDictionary> options = NSDictionary::create();

    Ref<NSURL> opened = *NSURL::URLWithString("quillmarsh://open/1");
    EXPECT_TRUE(SHLinkingManager::openURL(application, opened, options));
    ASSERT_TRUE(waitForEvent("second quillmarsh://open/1"));
    EXPECT_EQ(testEvents().count("first quillmarsh://open/1"), 1u); // added twice, called once
    EXPECT_EQ(journalCount("script host: linking open URL quillmarsh://open/1"), 1u);

    int restorations = 0;
    Ref<UIRestorationHandler> handler = UIRestorationHandler::create([&](NSArray*) { ++restorations; });
    // A non-web activity type is accepted but not delivered to scripts; the web activity after it
    // is delivered.
    Ref<NSUserActivity> other
        = NSUserActivity::create("com.example.reading", NSURL::URLWithString("https://example.com/other").get());
    EXPECT_TRUE(SHLinkingManager::continueUserActivity(application, other, handler));
    Ref<NSUserActivity> web
        = NSUserActivity::create(NSUserActivityTypeBrowsingWeb, NSURL::URLWithString("https://example.com/page").get());
    EXPECT_TRUE(SHLinkingManager::continueUserActivity(application, web, handler));
    ASSERT_TRUE(waitForEvent("second https://example.com/page"));
    EXPECT_FALSE(testEvents().contains("first https://example.com/other")); // it would have come first
    // The restoration handler is never called for either activity.
    EXPECT_EQ(restorations, 0);

    Ref<NSURL> stop = *NSURL::URLWithString("quillmarsh://open/stop");
    // The stop URL makes the script remove its listeners.
    SHLinkingManager::openURL(application, stop, options);
    ASSERT_TRUE(waitForEvent("listeners removed"));
    Ref<NSURL> unheard = *NSURL::URLWithString("quillmarsh://open/unheard");
    // openURL still returns true when nothing listens; the journal then records that the URL
    // reached no script.
    EXPECT_TRUE(SHLinkingManager::openURL(application, unheard, options));
    ASSERT_TRUE(waitForJournal("script host: URL quillmarsh://open/unheard reached no script"));
    EXPECT_FALSE(testEvents().contains("first quillmarsh://open/unheard"));
}

TEST_F(ScriptHostBridge, URLWithoutListenersReachesNoScript)
{
    makeBridge(delegateWithBundle("bundle_a.js"));
    ASSERT_TRUE(waitForEvent("bundle A ran"));
    Ref<UIApplication> application = UIApplication::createForTesting();
    Ref<NSDictionary> options = NSDictionary::create();
    Ref<NSURL> url = *NSURL::URLWithString("quillmarsh://nobody");
    EXPECT_TRUE(SHLinkingManager::openURL(application, url, options));
    // bundle_a.js adds no URL listener, so the URL is accepted but journaled as reaching no
    // script.
    ASSERT_TRUE(waitForJournal("script host: URL quillmarsh://nobody reached no script"));
}
