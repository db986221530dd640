/*
 * Tests the script host's application delegate: launch builds a key window whose root view
 * controller shows an SHRootView, with the root view factory serving as the bridge's delegate; the
 * base location hooks raise until a subclass supplies them; and the defaults keep the host in
 * classic mode. LocatingDelegate counts how often the host asks for the bundle location, which
 * shows which hook each path uses. A second group runs the launch harness as a separate process
 * through the shell, feeding platform events on standard input and checking its exit status and
 * output.
 */
#include "ScriptHostTestSupport.h"
#include "TestModules.h"

#include "runtime/NSException.h"
#include "runtime/PlatformJournal.h"
#include "scripthost/SHAppDelegate.h"
#include "scripthost/SHRootView.h"
#include "uikit/UIApplication.h"
#include "uikit/UIScreen.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// A delegate as an application writes one: it answers the location hooks and supplies the test
// modules; it counts the asks.
class LocatingDelegate : public SHAppDelegate {
public:
    static Ref<LocatingDelegate> create(RefPtr<NSURL> location)
    {
        return adoptRef(*new LocatingDelegate(std::move(location)));
    }

    // Counts every ask, so tests can see how many times the host wanted the location.
    RefPtr<NSURL> bundleURL() override
    {
        ++bundleAsks;
        return m_location;
    }
    // Forwards to bundleURL, so a call here raises both counters; sourceAsks staying at 0 shows
    // classic mode never uses this hook.
    RefPtr<NSURL> sourceURLForBridge(SHBridge*) override
    {
        ++sourceAsks;
        return bundleURL();
    }
    // Supplies the test modules, so that bundles can call them.
    std::vector<const Class*> extraModuleClassesForBridge(SHBridge&) override { return testModuleClasses(); }

    int bundleAsks = 0;
    int sourceAsks = 0;

protected:
    explicit LocatingDelegate(RefPtr<NSURL> location)
        : m_location(std::move(location))
    {
    }

private:
    RefPtr<NSURL> m_location;
};

// Overrides nothing.
class BareDelegate final : public SHAppDelegate {
public:
    static Ref<BareDelegate> create() { return adoptRef(*new BareDelegate); }
};

class ModernDelegate final : public LocatingDelegate {
public:
    static Ref<ModernDelegate> create() { return adoptRef(*new ModernDelegate); }
    // Only the master switch is overridden; the test expects the other modern flags to follow it.
    bool isModernModeEnabled() const override { return true; }

private:
    ModernDelegate()
        : LocatingDelegate(bundleNamed("basic.js").ptr())
    {
    }
};

// Runs action and returns the raised NSException as "name: reason", or "(nothing raised)" if
// action returns normally; other exception types pass through.
std::string raisedReason(const std::function<void()>& action)
{
    try {
        action();
    } catch (const NSException& exception) {
        return exception.name() + ": " + exception.reason();
    }
    return "(nothing raised)";
}

} // namespace

using ScriptHostAppDelegate = ScriptHostTest;

TEST_F(ScriptHostAppDelegate, LaunchMakesTheRootViewTheWindowAndTheScriptRuntime)
{
    Ref<UIApplication> application = UIApplication::createForTesting();
    Ref<LocatingDelegate> delegate = LocatingDelegate::create(bundleNamed("basic.js").ptr());
    // A new delegate starts with no module name, no initial properties and no window.
    EXPECT_EQ(delegate->moduleName(), nullptr);
    EXPECT_EQ(delegate->initialProperties(), nullptr);
    EXPECT_EQ(delegate->window(), nullptr);
    Ref<NSString> name = NSString::create("Test");
    delegate->setModuleName(name.ptr());
    delegate->setInitialProperties(NSDictionary::create().ptr());

    // Launch has done everything up to showing the window by the time it returns, so the journal
    // can be checked at once.
    EXPECT_TRUE(delegate->didFinishLaunchingWithOptions(application, nullptr));

    // The location is asked once, before the bridge is set up, and making the window key and
    // visible comes last.
    EXPECT_THAT(PlatformJournal::entries(),
        ElementsAre("script host: launch (module Test)", "script host: ask bundle location",
            "script host: set up bridge with bundle " + bundleNamed("basic.js")->absoluteString(),
            "script host: root view for Test", "window: make key and visible",
            "script host: window made key and visible"));
    EXPECT_EQ(delegate->bundleAsks, 1);
    EXPECT_EQ(delegate->sourceAsks, 0); // in classic mode the factory is the bridge's delegate

    UIWindow* window = delegate->window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_FALSE(window->isHidden());
    // The window fills the main screen's bounds.
    EXPECT_EQ(window->frame(), UIScreen::mainScreen().bounds());
    UIViewController* controller = window->rootViewController();
    ASSERT_NE(controller, nullptr);
    auto* rootView = dynamic_cast<SHRootView*>(&controller->view());
    ASSERT_NE(rootView, nullptr);
    EXPECT_TRUE(rootView->moduleName().isEqualToString("Test"));
    ASSERT_NE(delegate->rootViewFactory(), nullptr);
    // The root view uses the bridge held by the factory, and that bridge names the factory as its
    // delegate.
    EXPECT_EQ(&rootView->bridge(), delegate->rootViewFactory()->bridge());
    EXPECT_EQ(rootView->bridge().delegate(), static_cast<SHBridgeDelegate*>(delegate->rootViewFactory()));

    // The bundle runs asynchronously; waits for its first run, with empty properties, before the
    // reload.
    ASSERT_TRUE(waitForEvent("component ran with {}"));

    // A reload asks the delegate's bundle-location hook again, through the factory.
    rootView->bridge().reload();
    // The reload runs basic.js again, so the event count reaches 2.
    ASSERT_TRUE(waitFor([] { return testEvents().count("component ran with {}") == 2; }));
    EXPECT_EQ(delegate->bundleAsks, 2);
    EXPECT_EQ(delegate->sourceAsks, 0);
}

TEST_F(ScriptHostAppDelegate, BaseHooksRaiseUntilASubclassProvidesThem)
{
    Ref<BareDelegate> delegate = BareDelegate::create();
    EXPECT_EQ(raisedReason([&] { delegate->bundleURL(); }),
        "NSInternalInconsistencyException: SHAppDelegate: bundleURL() is not implemented; a subclass must provide the "
        "location of the script bundle");
    EXPECT_EQ(raisedReason([&] { delegate->sourceURLForBridge(nullptr); }),
        "NSInternalInconsistencyException: SHAppDelegate: sourceURLForBridge() is not implemented; a subclass must "
        "provide the location of the script bundle");

    // The launch handler meets the raising hook at the first ask, and lets the exception pass.
    Ref<UIApplication> application = UIApplication::createForTesting();
    // Without a module name, launch raises before it asks for the location; only once a name is
    // set does it reach bundleURL, and either way no window is made.
    EXPECT_THAT(raisedReason([&] { delegate->didFinishLaunchingWithOptions(application, nullptr); }),
        HasSubstr("no root module name"));
    Ref<NSString> name = NSString::create("Test");
    delegate->setModuleName(name.ptr());
    EXPECT_THAT(raisedReason([&] { delegate->didFinishLaunchingWithOptions(application, nullptr); }),
        HasSubstr("bundleURL() is not implemented"));
    EXPECT_EQ(delegate->window(), nullptr);
}

TEST_F(ScriptHostAppDelegate, DefaultsLeaveTheHostInClassicMode)
{
    Ref<BareDelegate> delegate = BareDelegate::create();
    EXPECT_FALSE(delegate->isModernModeEnabled());
    EXPECT_FALSE(delegate->isModernRendererEnabled());
    EXPECT_FALSE(delegate->isModernModuleSystemEnabled());
    EXPECT_FALSE(delegate->isBridgelessModeEnabled());
    Ref<UIViewController> controller = delegate->createRootViewController();
    UIViewController& made = controller.get();
    EXPECT_EQ(typeid(made), typeid(UIViewController));

    const Class& cls = SHAppDelegate::classObject();
    // The base delegate is registered under UIResponder and cannot make instances.
    EXPECT_EQ(cls.superclass(), &UIResponder::classObject());
    EXPECT_FALSE(cls.canMakeInstances());
    // Only the launch selector is answered; the URL and user-activity selectors are not, on the
    // base class.
    EXPECT_TRUE(cls.respondsToSelector("application:didFinishLaunchingWithOptions:"));
    EXPECT_FALSE(cls.respondsToSelector(UIApplicationOpenURLSelector));
    EXPECT_FALSE(cls.respondsToSelector(UIApplicationContinueUserActivitySelector));

    Ref<ModernDelegate> modern = ModernDelegate::create();
    EXPECT_TRUE(modern->isBridgelessModeEnabled()); // the followers follow the master switch
    Ref<NSString> name = NSString::create("Test");
    modern->setModuleName(name.ptr());
    Ref<UIApplication> application = UIApplication::createForTesting();
    // With the modern switch on, launch raises an exception saying it supports classic mode only.
    EXPECT_THAT(raisedReason([&] { modern->didFinishLaunchingWithOptions(application, nullptr); }),
        HasSubstr("classic mode only"));
}

// The launch harness, run as a whole process: its delegate answers the location given in
// QM_HARNESS_BUNDLE, and its standard input carries platform events.
namespace {

struct ProcessResult {
    // Stays -1 when runHarness cannot make its folder and returns a default result with empty
    // output.
    int status = -1;
    std::string out;
    std::string err;
};

std::string readFile(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

ProcessResult runHarness(const std::string& bundle, const std::string& input)
{
    // mkdtemp replaces the XXXXXX in place, so the name must live in a writable array.
    char folder[] = "/tmp/scripthost-harness-XXXXXX";
    if (!mkdtemp(folder))
        return {};
    std::string dir = folder;
    {
        std::ofstream(dir + "/in") << input;
    }
    // For an empty bundle, env -u removes QM_HARNESS_BUNDLE from the child's environment, so the
    // harness sees it absent rather than empty. QM_SCRIPTHOST_HARNESS is pasted between the quotes
    // as a string literal at compile time.
    std::string command
        = (bundle.empty() ? std::string("env -u QM_HARNESS_BUNDLE ") : "QM_HARNESS_BUNDLE='" + bundle + "' ")
        + "'" QM_SCRIPTHOST_HARNESS "' < " + dir + "/in > " + dir + "/out 2> " + dir + "/err";
    int raw = std::system(command.c_str());
    ProcessResult result;
    // std::system returns a wait status: a normal exit gives its exit code, and a death by signal
    // is reported as 128.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
    result.out = readFile(dir + "/out");
    result.err = readFile(dir + "/err");
    // The files go first, because rmdir removes only empty directories.
    for (const char* name : { "/in", "/out", "/err" })
        std::remove((dir + name).c_str());
    rmdir(dir.c_str());
    return result;
}

} // namespace

TEST(ScriptHostProcess, MissingBundleEndsTheProcessWithTheFatalLoadError)
{
    // An empty bundle argument leaves the variable unset, which must end the process with the
    // bundle-load exception.
    ProcessResult result = runHarness("", "");
    EXPECT_NE(result.status, 0);
    EXPECT_THAT(result.err,
        HasSubstr("Terminating app due to uncaught exception 'SHBundleLoadFailedException', "
                  "reason: 'No bundle URL present."));
    // The bundle never ran.
    EXPECT_THAT(result.out, Not(HasSubstr("component ran")));

    ProcessResult unreadable = runHarness("/nonexistent/main.jsbundle", "");
    EXPECT_NE(unreadable.status, 0);
    EXPECT_THAT(unreadable.err, HasSubstr("reason: 'Could not read the script bundle at /nonexistent/main.jsbundle"));
}

TEST(ScriptHostProcess, RunsTheBundleDeliversURLsAndEndsOnceIdle)
{
    // One line of standard input asks the harness to open a URL; the process must then exit with
    // status 0 once idle.
    ProcessResult result = runHarness(bundleNamed("harness_main.js")->path(), "open-url quillmarsh://deep/link\n");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("component ran with {}\n"));
    EXPECT_THAT(result.out, HasSubstr("url quillmarsh://deep/link\n"));
}
