#include "uikit/UIApplicationMain.h"

#include "dispatch/DispatchQueue.h"
#include "dispatch/PlatformActivity.h"
#include "foundation/NSNotificationCenter.h"
#include "runtime/MainThread.h"
#include "runtime/NSException.h"
#include "runtime/PlatformJournal.h"
#include "uikit/UIApplication.h"
#include "uikit/UIScreen.h"
#include "uikit/UIWindow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unistd.h>
#include <vector>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// What the test's delegates and observers saw, in order. The platform promises the main thread,
// so an entry made anywhere else says so and no longer matches.
std::mutex callLogLock;
std::vector<std::string> callLog;

void record(std::string entry)
{
    if (!isMainThread())
        entry += " [off the main thread]";
    std::lock_guard lock(callLogLock);
    callLog.push_back(std::move(entry));
}

std::vector<std::string> recordedCalls()
{
    std::lock_guard lock(callLogLock);
    return callLog;
}

void clearRecordedCalls()
{
    std::lock_guard lock(callLogLock);
    callLog.clear();
}

// What a test has its delegate do. The runtime makes the delegate through its class's factory, so
// the test hands its wishes over here rather than to a constructor.
struct DelegateActions {
    std::function<void(UIApplication&, UIApplicationDelegate&)> onLaunch;
    std::function<void(NSURL&)> onOpenURL;
};
DelegateActions delegateActions;

std::atomic<int> delegatesMade { 0 };
std::atomic<int> liveDelegates { 0 };

// Answers every callback of the interface and records it. Subclasses differ only in which optional
// selectors their class descriptor registers.
class RecordingDelegate : public UIResponder, public UIApplicationDelegate {
public:
    bool didFinishLaunchingWithOptions(UIApplication& application, NSDictionary* launchOptions) override
    {
        record(launchOptions ? "launch with options" : "launch");
        EXPECT_EQ(UIApplication::sharedApplication(), &application);
        EXPECT_EQ(application.delegate(), this);
        EXPECT_EQ(application.delegateObject(), this);
        if (delegateActions.onLaunch)
            delegateActions.onLaunch(application, *this);
        return true;
    }

    bool openURL(UIApplication& application, NSURL& url, NSDictionary& options) override
    {
        record("open-url " + url.absoluteString());
        EXPECT_EQ(UIApplication::sharedApplication(), &application);
        EXPECT_EQ(options.count(), 0u);
        if (delegateActions.onOpenURL)
            delegateActions.onOpenURL(url);
        return true;
    }

    bool continueUserActivity(
        UIApplication&, NSUserActivity& activity, UIRestorationHandler& restorationHandler) override
    {
        NSURL* url = activity.webpageURL();
        record(
            "continue-activity " + activity.activityType().utf8() + " " + (url ? url->absoluteString() : "(no URL)"));
        restorationHandler(nullptr);
        return true;
    }

    UIWindow* window() const override { return m_window.get(); }
    void setWindow(UIWindow* window) override { m_window = window; }

    ~RecordingDelegate() override { --liveDelegates; }

protected:
    RecordingDelegate()
    {
        ++delegatesMade;
        ++liveDelegates;
    }

private:
    RefPtr<UIWindow> m_window;
};

// Registers both optional selectors.
class FullDelegate final : public RecordingDelegate {
public:
    static const Class& classObject()
    {
        static const Class& cls
            = ClassBuilder<FullDelegate>("UIKitTestsFullDelegate", &UIResponder::classObject(),
                [] { return initialize(adoptRef(*new FullDelegate)); })
                  .instanceMethod<&FullDelegate::openURL>(UIApplicationOpenURLSelector)
                  .instanceMethod<&FullDelegate::continueUserActivity>(UIApplicationContinueUserActivitySelector)
                  .registerClass();
        return cls;
    }

private:
    FullDelegate() = default;
};

// Registers only the URL selector.
class URLOnlyDelegate final : public RecordingDelegate {
public:
    static const Class& classObject()
    {
        static const Class& cls = ClassBuilder<URLOnlyDelegate>("UIKitTestsURLOnlyDelegate",
            &UIResponder::classObject(), [] { return initialize(adoptRef(*new URLOnlyDelegate)); })
                                      .instanceMethod<&URLOnlyDelegate::openURL>(UIApplicationOpenURLSelector)
                                      .registerClass();
        return cls;
    }

private:
    URLOnlyDelegate() = default;
};

// Registers no optional selector: the C++ overrides exist but the platform must not reach them.
class PlainDelegate final : public RecordingDelegate {
public:
    static const Class& classObject()
    {
        static const Class& cls
            = ClassBuilder<PlainDelegate>("UIKitTestsPlainDelegate", &UIResponder::classObject(), [] {
                  return initialize(adoptRef(*new PlainDelegate));
              }).registerClass();
        return cls;
    }

private:
    PlainDelegate() = default;
};

// An application class of the test's own, for a run that names its principal class.
class TestApplication final : public UIApplication {
public:
    static const Class& classObject()
    {
        static const Class& cls
            = ClassBuilder<TestApplication>("UIKitTestsApplication", &UIApplication::classObject(), [] {
                  return initialize(adoptRef(*new TestApplication));
              }).registerClass();
        return cls;
    }

private:
    TestApplication() = default;
};

// Runs `last` after `hops` main-queue tasks, each queuing the next.
void hopOnMainQueue(int hops, std::function<void()> last)
{
    if (hops == 0) {
        last();
        return;
    }
    DispatchQueue::main().async([hops, last = std::move(last)] { hopOnMainQueue(hops - 1, last); });
}

int runApplication(const char* delegateClassName, const char* principalClassName = nullptr)
{
    char program[] = "uikit_tests";
    char* argv[] = { program, nullptr };
    RefPtr<NSString> delegateName;
    if (delegateClassName)
        delegateName = NSString::create(delegateClassName);
    RefPtr<NSString> principalName;
    if (principalClassName)
        principalName = NSString::create(principalClassName);
    return UIApplicationMain(1, argv, principalName.get(), delegateName.get());
}

// Each test feeds the platform events through a pipe of its own and leaves nothing behind: no
// shared application, no key window, no delegate, no outstanding work, no object.
class UIApplicationMainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A class is found by name only once it has been obtained.
        FullDelegate::classObject();
        URLOnlyDelegate::classObject();
        PlainDelegate::classObject();
        TestApplication::classObject();
        // Singletons that a run brings to life stay for the process; make them before counting.
        DispatchQueue::main();
        NSNotificationCenter::defaultCenter();
        UIScreen::mainScreen();

        ASSERT_EQ(pipe(m_input), 0);
        UIApplicationSetEventInputForTesting(m_input[0]);
        clearRecordedCalls();
        PlatformJournal::clear();
        delegatesMade = 0;
        m_liveObjects = RTObject::liveObjectCountForTesting();
    }

    void TearDown() override
    {
        UIApplicationSetEventInputForTesting(-1);
        closeInput();
        close(m_input[0]);
        for (auto token : m_observers)
            NSNotificationCenter::defaultCenter().removeObserver(token);
        delegateActions = {};

        EXPECT_EQ(UIApplication::sharedApplication(), nullptr);
        EXPECT_EQ(UIWindow::keyWindow(), nullptr);
        EXPECT_EQ(liveDelegates.load(), 0);
        EXPECT_EQ(PlatformActivity::outstanding(), 0u);
        EXPECT_TRUE(DispatchQueue::allQueuesIdle());
        EXPECT_EQ(RTObject::liveObjectCountForTesting(), m_liveObjects);
    }

    void writeInput(std::string_view text)
    {
        while (!text.empty()) {
            ssize_t written = write(m_input[1], text.data(), text.size());
            ASSERT_GT(written, 0);
            text.remove_prefix(static_cast<size_t>(written));
        }
    }

    void closeInput()
    {
        if (m_input[1] >= 0)
            close(std::exchange(m_input[1], -1));
    }

    // Records each reload request as the delegate's calls are recorded.
    void observeReloadRequests()
    {
        m_observers.push_back(NSNotificationCenter::defaultCenter().addObserver(
            UIApplicationReloadRequestNotification, [](NSObject* object) {
                record("reload");
                EXPECT_NE(UIApplication::sharedApplication(), nullptr);
                EXPECT_EQ(object, UIApplication::sharedApplication());
            }));
    }

private:
    int m_input[2] = { -1, -1 };
    int64_t m_liveObjects = 0;
    std::vector<NSNotificationCenter::Token> m_observers;
};

TEST_F(UIApplicationMainTest, LaunchesOnceOnTheMainThreadBeforeAnyEvent)
{
    writeInput("open-url app://first\nreload\n");
    closeInput();
    observeReloadRequests();
    bool applicationDestroyed = false;
    delegateActions.onLaunch = [&](UIApplication& application, UIApplicationDelegate&) {
        EXPECT_EQ(application.delegateClass(), &FullDelegate::classObject());
        EXPECT_EQ(delegatesMade.load(), 1);
        application.addDestructionObserverForTesting([&] { applicationDestroyed = true; });
    };

    EXPECT_EQ(runApplication("UIKitTestsFullDelegate"), 0);

    EXPECT_THAT(recordedCalls(), ElementsAre("launch", "open-url app://first", "reload"));
    EXPECT_EQ(delegatesMade.load(), 1);
    // The run ends with the application and its delegate released.
    EXPECT_TRUE(applicationDestroyed);
}

TEST_F(UIApplicationMainTest, NamedPrincipalClassMakesTheApplication)
{
    closeInput();
    delegateActions.onLaunch = [](UIApplication& application, UIApplicationDelegate&) {
        EXPECT_NE(dynamic_cast<TestApplication*>(&application), nullptr);
    };
    EXPECT_EQ(runApplication("UIKitTestsFullDelegate", "UIKitTestsApplication"), 0);
    EXPECT_THAT(recordedCalls(), ElementsAre("launch"));
}

TEST_F(UIApplicationMainTest, DeliversEventsInOrder)
{
    // Blanks around an event, a CRLF ending and a last line without its newline are all still events.
    writeInput("open-url quillmarsh://timezone?lat=1&lon=2\n"
               "continue-activity https://quillmarsh.example/place/7\n"
               "reload\n"
               "  open-url app://second \r\n"
               "continue-activity https://quillmarsh.example/place/8");
    closeInput();
    observeReloadRequests();

    EXPECT_EQ(runApplication("UIKitTestsFullDelegate"), 0);

    EXPECT_THAT(recordedCalls(),
        ElementsAre("launch", "open-url quillmarsh://timezone?lat=1&lon=2",
            "continue-activity NSUserActivityTypeBrowsingWeb https://quillmarsh.example/place/7", "reload",
            "open-url app://second",
            "continue-activity NSUserActivityTypeBrowsingWeb https://quillmarsh.example/place/8"));
    auto journal = PlatformJournal::entries();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "application: restoration handler called"), 2);
}

TEST_F(UIApplicationMainTest, ReportsBadLinesAndBadURLsAndGoesOn)
{
    writeInput("bogus\n"
               "open-url\n"
               "open-url not a url\n"
               "continue-activity http://bad host/\n"
               "\n"
               "   \n"
               "reload now\n"
               "terminate later\n"
               "open-url app://still-served\n");
    closeInput();

    testing::internal::CaptureStderr();
    int status = runApplication("UIKitTestsFullDelegate");
    std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(status, 0);
    EXPECT_THAT(recordedCalls(), ElementsAre("launch", "open-url app://still-served"));
    EXPECT_THAT(errors, HasSubstr("'bogus' is not an event"));
    EXPECT_THAT(errors, HasSubstr("'open-url' is not an event"));
    EXPECT_THAT(errors, HasSubstr("'not a url' is not a URL"));
    EXPECT_THAT(errors, HasSubstr("'http://bad host/' is not a URL"));
    EXPECT_THAT(errors, HasSubstr("'reload now' is not an event"));
    EXPECT_THAT(errors, HasSubstr("'terminate later' is not an event"));
    // One report a bad line; blank lines are not events and not errors.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 6) << errors;
}

struct OptionalSelectorCase {
    const char* name;
    const char* delegateClassName;
    std::vector<std::string> expectedCalls;
};

class UIApplicationMainOptionalSelectorTest : public UIApplicationMainTest,
                                              public ::testing::WithParamInterface<OptionalSelectorCase> { };

TEST_P(UIApplicationMainOptionalSelectorTest, URLCallbacksReachOnlyRegisteredSelectors)
{
    writeInput("open-url app://a\ncontinue-activity https://quillmarsh.example/b\nreload\n");
    closeInput();
    observeReloadRequests();

    EXPECT_EQ(runApplication(GetParam().delegateClassName), 0);

    EXPECT_THAT(recordedCalls(), ElementsAreArray(GetParam().expectedCalls));
    // The platform received both events, whether or not the delegate answers them.
    auto journal = PlatformJournal::entries();
    EXPECT_THAT(journal, testing::Contains("application: open URL app://a"));
    EXPECT_THAT(journal, testing::Contains("application: continue web-browsing activity https://quillmarsh.example/b"));
}

INSTANTIATE_TEST_SUITE_P(Delegates, UIApplicationMainOptionalSelectorTest,
    ::testing::Values(
        OptionalSelectorCase { "BothSelectors", "UIKitTestsFullDelegate",
            { "launch", "open-url app://a",
                "continue-activity NSUserActivityTypeBrowsingWeb https://quillmarsh.example/b", "reload" } },
        OptionalSelectorCase {
            "URLSelectorOnly", "UIKitTestsURLOnlyDelegate", { "launch", "open-url app://a", "reload" } },
        OptionalSelectorCase { "NoSelectors", "UIKitTestsPlainDelegate", { "launch", "reload" } }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(UIApplicationDelegateDescriptor, RegistersOptionalSelectorsWithTheirParameterTypes)
{
    const InstanceMethod* openURL = FullDelegate::classObject().findInstanceMethod(UIApplicationOpenURLSelector);
    ASSERT_NE(openURL, nullptr);
    EXPECT_THAT(openURL->parameterTypes, ElementsAre("UIApplication*", "NSURL*", "NSDictionary*"));
    const InstanceMethod* continueActivity
        = FullDelegate::classObject().findInstanceMethod(UIApplicationContinueUserActivitySelector);
    ASSERT_NE(continueActivity, nullptr);
    EXPECT_THAT(
        continueActivity->parameterTypes, ElementsAre("UIApplication*", "NSUserActivity*", "UIRestorationHandler"));
    EXPECT_FALSE(PlainDelegate::classObject().respondsToSelector(UIApplicationOpenURLSelector));
    EXPECT_FALSE(PlainDelegate::classObject().respondsToSelector(UIApplicationContinueUserActivitySelector));
}

TEST_F(UIApplicationMainTest, TerminateEndsTheLoopWithInputOpenAndWorkOutstanding)
{
    // Nothing closes the input, and a request stays outstanding: terminate alone ends the run,
    // and no event after it reaches the delegate.
    PlatformActivity::Token outstandingRequest;
    writeInput("open-url app://before\nterminate\nopen-url app://after\nreload\n");
    observeReloadRequests();

    EXPECT_EQ(runApplication("UIKitTestsFullDelegate"), 0);

    EXPECT_THAT(recordedCalls(), ElementsAre("launch", "open-url app://before"));
    EXPECT_THAT(PlatformJournal::entries(), testing::Contains("application: terminate"));
}

TEST_F(UIApplicationMainTest, TerminateLetsWorkAlreadyQueuedOnTheMainQueueRun)
{
    writeInput("open-url app://queue-a-reply\nterminate\n");
    delegateActions.onOpenURL = [](NSURL&) { DispatchQueue::main().async([] { record("reply"); }); };

    EXPECT_EQ(runApplication("UIKitTestsFullDelegate"), 0);

    EXPECT_THAT(recordedCalls(), ElementsAre("launch", "open-url app://queue-a-reply", "reply"));
}

// The main-queue side of work done on a serial queue: each round goes to the queue and back, and
// the last reply finishes the work. Between rounds the main queue is empty while the serial queue
// works, and no token is held: only the queue's own state says that work is under way.
void serveOnQueue(Ref<DispatchQueue> queue, int rounds)
{
    if (rounds == 0) {
        record("work finished");
        return;
    }
    queue->async(
        [queue, rounds] { DispatchQueue::main().async([queue, rounds] { serveOnQueue(queue, rounds - 1); }); });
}

// A request served on a thread of its own, outside every dispatch queue (as a network request
// would be), holding a token until its last reply. It and the main queue take turns: between
// turns every queue is idle and only the token says that work is outstanding.
class RoundTripThread {
public:
    explicit RoundTripThread(int rounds)
        : m_state(std::make_shared<State>())
        , m_thread([state = m_state, rounds, token = PlatformActivity::Token()]() mutable {
            serve(state, rounds, std::move(token));
        })
    {
    }

    ~RoundTripThread()
    {
        {
            std::lock_guard lock(m_state->lock);
            m_state->stopping = true;
        }
        m_state->condition.notify_all();
        m_thread.join();
    }

    RoundTripThread(const RoundTripThread&) = delete;
    RoundTripThread& operator=(const RoundTripThread&) = delete;

private:
    struct State {
        std::mutex lock;
        std::condition_variable condition;
        bool mainQueueTurnDone = false;
        bool stopping = false;
    };

    // Main-queue tasks hold the state too: one queued when a test stops the thread must not
    // outlive it.
    static void serve(const std::shared_ptr<State>& state, int rounds, PlatformActivity::Token token)
    {
        for (int round = 0; round < rounds; ++round) {
            DispatchQueue::main().async([state] {
                std::lock_guard lock(state->lock);
                state->mainQueueTurnDone = true;
                state->condition.notify_all();
            });
            std::unique_lock lock(state->lock);
            state->condition.wait(lock, [&] { return state->mainQueueTurnDone || state->stopping; });
            if (state->stopping)
                return;
            state->mainQueueTurnDone = false;
        }
        DispatchQueue::main().async([] { record("work finished"); });
        PlatformActivity::Token last = std::move(token); // Ends the request once its reply is queued.
    }

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

// Work that a launch starts and that outlives the end of input; it lives as long as the test.
struct OutstandingWork {
    RefPtr<DispatchQueue> queue;
    std::unique_ptr<RoundTripThread> thread;
};

struct EndOfInputCase {
    const char* name;
    void (*start)(OutstandingWork&);
};

class UIApplicationMainEndOfInputTest : public UIApplicationMainTest,
                                        public ::testing::WithParamInterface<EndOfInputCase> { };

// Input has ended before the launch; each case's work goes on long after the platform has served
// the end of input.
TEST_P(UIApplicationMainEndOfInputTest, EndsOnlyOnceOutstandingWorkHasFinished)
{
    closeInput();
    OutstandingWork work;
    delegateActions.onLaunch = [&](UIApplication&, UIApplicationDelegate&) { GetParam().start(work); };

    EXPECT_EQ(runApplication("UIKitTestsPlainDelegate"), 0);

    EXPECT_THAT(recordedCalls(), ElementsAre("launch", "work finished"));
    EXPECT_EQ(PlatformActivity::outstanding(), 0u);
    EXPECT_TRUE(DispatchQueue::allQueuesIdle());
    work.thread = nullptr;
    work.queue = nullptr;
    // Whatever a run left behind would surface here.
    DispatchQueue::drainMainQueue();
    EXPECT_THAT(recordedCalls(), ElementsAre("launch", "work finished"));
}

constexpr int roundTrips = 1000;

INSTANTIATE_TEST_SUITE_P(Work, UIApplicationMainEndOfInputTest,
    ::testing::Values(EndOfInputCase { "MainQueueTaskChain",
                          [](OutstandingWork&) { hopOnMainQueue(roundTrips, [] { record("work finished"); }); } },
        EndOfInputCase { "SerialQueueRoundTrips",
            [](OutstandingWork& work) {
                Ref<DispatchQueue> queue = DispatchQueue::createSerial("uikit-tests.work");
                work.queue = queue.ptr();
                serveOnQueue(queue, roundTrips);
            } },
        EndOfInputCase { "TokenHeldOutsideEveryQueue",
            [](OutstandingWork& work) { work.thread = std::make_unique<RoundTripThread>(roundTrips); } }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(UIApplicationMainTest, WindowMadeAtLaunchIsKeyAndGoesWithTheDelegate)
{
    writeInput("open-url app://check-window\n");
    closeInput();
    bool windowDestroyed = false;
    delegateActions.onLaunch = [&](UIApplication&, UIApplicationDelegate& delegate) {
        Ref<UIWindow> window = UIWindow::create(UIScreen::mainScreen().bounds());
        window->addDestructionObserverForTesting([&] { windowDestroyed = true; });
        Ref<UIViewController> controller = UIViewController::create();
        window->setRootViewController(controller.ptr());
        delegate.setWindow(window.ptr());
        window->makeKeyAndVisible();
    };
    delegateActions.onOpenURL = [](NSURL&) {
        UIApplicationDelegate* delegate = UIApplication::sharedApplication()->delegate();
        ASSERT_NE(delegate->window(), nullptr);
        EXPECT_EQ(UIWindow::keyWindow(), delegate->window());
        EXPECT_FALSE(delegate->window()->isHidden());
    };

    EXPECT_EQ(runApplication("UIKitTestsFullDelegate"), 0);

    EXPECT_THAT(recordedCalls(), ElementsAre("launch", "open-url app://check-window"));
    EXPECT_TRUE(windowDestroyed);
}

struct BadClassCase {
    const char* name;
    const char* principalClassName;
    const char* delegateClassName;
    const char* message;
};

class UIApplicationMainBadClassTest : public UIApplicationMainTest,
                                      public ::testing::WithParamInterface<BadClassCase> { };

TEST_P(UIApplicationMainBadClassTest, FailsWithAClearMessage)
{
    closeInput();
    testing::internal::CaptureStderr();
    int status = runApplication(GetParam().delegateClassName, GetParam().principalClassName);
    std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_NE(status, 0);
    EXPECT_THAT(errors, HasSubstr(GetParam().message));
    EXPECT_THAT(recordedCalls(), IsEmpty());
    EXPECT_EQ(delegatesMade.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Classes, UIApplicationMainBadClassTest,
    ::testing::Values(BadClassCase { "UnknownDelegate", nullptr, "UIKitTestsNoSuchDelegate",
                          "UIApplicationMain: no delegate class named 'UIKitTestsNoSuchDelegate'" },
        BadClassCase { "AbsentDelegateName", nullptr, nullptr, "UIApplicationMain: no delegate class named '(none)'" },
        BadClassCase { "DelegateClassThatIsNoDelegate", nullptr, "NSObject",
            "UIApplicationMain: class 'NSObject' is not an application delegate" },
        BadClassCase { "DelegateClassThatMakesNoInstances", nullptr, "UIResponder",
            "UIApplicationMain: delegate class 'UIResponder' cannot make instances" },
        BadClassCase { "UnknownPrincipal", "UIKitTestsNoSuchApplication", "UIKitTestsFullDelegate",
            "UIApplicationMain: no application class named 'UIKitTestsNoSuchApplication'" },
        BadClassCase { "PrincipalThatIsNoApplication", "NSString", "UIKitTestsFullDelegate",
            "UIApplicationMain: no application class named 'NSString'" }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

using UIApplicationMainDeathTest = UIApplicationMainTest;

TEST_F(UIApplicationMainDeathTest, UncaughtExceptionEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* expected = "Terminating app due to uncaught exception 'UIKitTestsError', reason: 'it failed'";

    // Raised by the launch handler.
    delegateActions.onLaunch
        = [](UIApplication&, UIApplicationDelegate&) { NSException::raise("UIKitTestsError", "it failed"); };
    EXPECT_EXIT(runApplication("UIKitTestsFullDelegate"), ::testing::ExitedWithCode(EXIT_FAILURE), expected);

    // Raised while an event is delivered.
    delegateActions = {};
    delegateActions.onOpenURL = [](NSURL&) { NSException::raise("UIKitTestsError", "it failed"); };
    writeInput("open-url app://raise\n");
    EXPECT_EXIT(runApplication("UIKitTestsFullDelegate"), ::testing::ExitedWithCode(EXIT_FAILURE), expected);

    // Raised by a main-queue task.
    delegateActions = {};
    delegateActions.onLaunch = [](UIApplication&, UIApplicationDelegate&) {
        DispatchQueue::main().async([] { NSException::raise("UIKitTestsError", "it failed"); });
    };
    EXPECT_EXIT(runApplication("UIKitTestsFullDelegate"), ::testing::ExitedWithCode(EXIT_FAILURE), expected);
}

} // namespace
