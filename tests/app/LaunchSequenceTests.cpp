/*
 * Tests the app delegate's launch handler by launching it through AppDelegateFixture and then
 * checking the platform journal: which lines appear, how often, and in what order. They also check
 * the state the launch leaves in the window, the launch screen, cloud services and the
 * social-network SDK. The expected order is script host launch, window made key and visible, cloud
 * services configuration, launch screen, then the social-network SDK. Parameterized suites vary
 * the launch options, the answers of the base and the SDK, and which step raises. Test controls
 * and package changes are always made before the launch call, so the launch sees them.
 */
#include "AppDelegateFixture.h"

#include "socialsdk/SNApplicationDelegate.h"
#include "uikit/UIWindow.h"

#include "runtime/NSException.h"

namespace {

// Adds nothing to the fixture; it only gives these tests their own suite name.
class LaunchSequence : public AppDelegateFixture { };

TEST_F(LaunchSequence, RunsTheStepsInOrderAndAnswersYes)
{
    EXPECT_TRUE(delegate().didFinishLaunchingWithOptions(application, nullptr));

    // journalIndex gives -1 for an absent line, so only launch is asserted present; the chain of
    // EXPECT_LT still catches any later absent line, because a -1 can never be greater than an
    // earlier index that is 0 or more.
    auto launch = journalIndex("script host: launch (module Quillmarsh)");
    auto keyAndVisible = journalIndex("script host: window made key and visible");
    auto configure = journalIndex("cloud services: configure default app");
    auto launchScreen = journalIndex("launch screen: show BootSplash over root view");
    auto social = journalIndex("social-network SDK: did finish launching");
    ASSERT_GE(launch, 0);
    EXPECT_LT(launch, keyAndVisible);
    EXPECT_LT(keyAndVisible, configure);
    EXPECT_LT(configure, launchScreen);
    EXPECT_LT(launchScreen, social);
    // A second configuration in one launch would show here as a count of 2.
    EXPECT_EQ(journalCount("cloud services: configure default app"), 1);
    EXPECT_TRUE(CSApp::defaultApp());
}

TEST_F(LaunchSequence, GivesTheHostTheRootModuleAndEmptyProperties)
{
    delegate().didFinishLaunchingWithOptions(application, nullptr);

    // ASSERT stops the test on a null name, so utf8() below is never called on null.
    ASSERT_TRUE(delegate().moduleName());
    EXPECT_EQ(delegate().moduleName()->utf8(), "Quillmarsh");
    ASSERT_TRUE(delegate().initialProperties());
    EXPECT_EQ(delegate().initialProperties()->count(), 0u);
    // The base had both when it started: it named the module as it launched, and the scripts' root
    // component runs under that name.
    EXPECT_TRUE(journalHas("script host: launch (module Quillmarsh)"));
    // This uses waitForJournal rather than journalHas, so this line may appear after the launch
    // handler has returned.
    EXPECT_TRUE(waitForJournal("script host: run component Quillmarsh"));
}

TEST_F(LaunchSequence, ShowsTheLaunchScreenOverTheRootViewOfAKeyVisibleWindow)
{
    delegate().didFinishLaunchingWithOptions(application, nullptr);

    UIWindow* window = delegate().window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isKeyWindow());
    EXPECT_FALSE(window->isHidden());
    UIView& rootView = window->rootViewController()->view();
    UIView* launchScreen = LSLaunchScreen::viewForTesting();
    ASSERT_TRUE(launchScreen);
    // The launch screen must sit directly on the root view and be its last subview, which in UIKit
    // is the one drawn on top.
    EXPECT_EQ(launchScreen->superview(), &rootView);
    EXPECT_EQ(rootView.subviews().back().ptr(), launchScreen);
    // This compares the window's own "make key and visible" line, not the script host's line
    // checked in the first test.
    EXPECT_LT(
        journalIndex("window: make key and visible"), journalIndex("launch screen: show BootSplash over root view"));
}

struct LaunchOptionsCase {
    const char* name;
    bool withOptions;
};

class LaunchOptions : public AppDelegateFixture, public testing::WithParamInterface<LaunchOptionsCase> { };

TEST_P(LaunchOptions, ReachTheSocialSDKUnchanged)
{
    // A null RefPtr here makes the "none" case pass nullptr as the options.
    RefPtr<NSDictionary> options;
    if (GetParam().withOptions)
        options = NSDictionary::create({ { "UIApplicationLaunchOptionsURLKey", NSString::create("quillmarsh://x") } });

    EXPECT_TRUE(delegate().didFinishLaunchingWithOptions(application, options.get()));

    Ref<SNApplicationDelegate> social = SNApplicationDelegate::sharedInstance();
    EXPECT_TRUE(social->hasFinishedLaunching());
    // This compares pointers, so the SDK must hold the very dictionary passed in, or null in the
    // "none" case.
    EXPECT_EQ(social->launchOptions(), options.get());
    EXPECT_TRUE(LSLaunchScreen::isVisible());
}

// The generator turns each case's name into the test-name suffix, e.g.
// ReachTheSocialSDKUnchanged/some.
INSTANTIATE_TEST_SUITE_P(AppDelegate, LaunchOptions,
    testing::Values(LaunchOptionsCase { "none", false }, LaunchOptionsCase { "some", true }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct AnswersCase {
    const char* name;
    bool baseAnswer;
    bool socialAnswer;
};

class LaunchAnswers : public AppDelegateFixture, public testing::WithParamInterface<AnswersCase> { };

// Neither answer is looked at: every step runs and the launch answers YES.
TEST_P(LaunchAnswers, AreDroppedAndEveryStepStillRuns)
{
    // Both answers are set before the launch so the base and the SDK return them during it.
    SHTestControls::setBaseLaunchAnswer(GetParam().baseAnswer);
    SNTestControls::setLaunchAnswer(GetParam().socialAnswer);

    EXPECT_TRUE(delegate().didFinishLaunchingWithOptions(application, nullptr));

    EXPECT_TRUE(journalHas("cloud services: configure default app"));
    EXPECT_TRUE(journalHas("launch screen: show BootSplash over root view"));
    EXPECT_TRUE(journalHas("social-network SDK: did finish launching"));
}

// The four cases cover every combination of the two answers.
INSTANTIATE_TEST_SUITE_P(AppDelegate, LaunchAnswers,
    testing::Values(AnswersCase { "bothYes", true, true }, AnswersCase { "baseNo", false, true },
        AnswersCase { "socialNo", true, false }, AnswersCase { "bothNo", false, false }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A delegate whose bundle location fails inside the base's own launch handling.
class RaisingLocationDelegate final : public AppDelegate {
public:
    static Ref<RaisingLocationDelegate> create() { return adoptRef(*new RaisingLocationDelegate); }
    // Raising here makes the base's own launch handling fail, before the cloud services, launch
    // screen and SDK steps.
    RefPtr<NSURL> bundleURL() override { NSException::raise("TestLocationException", "no location today"); }
};

struct RaisingStepCase {
    const char* name;
    // Makes that step raise.
    void (*arrange)(TestPackage&);
    const char* exceptionName;
    // When true, the test swaps in RaisingLocationDelegate; the other cases raise from a step set
    // up by arrange.
    bool raisesInBase;
    // The journal lines of the steps that must not have run.
    std::vector<const char*> skipped;
};

class RaisingStep : public AppDelegateFixture, public testing::WithParamInterface<RaisingStepCase> { };

TEST_P(RaisingStep, PassesOutUnchangedAndStopsTheLaunch)
{
    const auto& step = GetParam();
    // arrange runs before the delegate is chosen and before the launch, e.g. removing a file from
    // the test package.
    step.arrange(package);
    if (step.raisesInBase)
        useDelegate(RaisingLocationDelegate::create());
    Ref<NSDictionary> options = NSDictionary::create();
    // Counts are taken before the call so that, after the exception, the test can see nothing is
    // still held.
    int32_t applicationCount = application->retainCount();
    int32_t optionsCount = options->retainCount();

    try {
        delegate().didFinishLaunchingWithOptions(application, options.ptr());
        // This is reached only when the handler returns; an exception other than NSException
        // escapes and fails the test.
        ADD_FAILURE() << "the launch handler answered instead of raising";
    } catch (const NSException& exception) {
        EXPECT_EQ(exception.name(), step.exceptionName);
    }

    for (const char* line : step.skipped)
        EXPECT_FALSE(journalHas(line)) << line;
    // What the handler held is released on the way out; what the host's base kept goes with the
    // delegate.
    EXPECT_EQ(application->retainCount(), applicationCount);
    // The delegate is released before options is checked, because the host's base keeps the
    // options until the delegate goes.
    releaseDelegate();
    EXPECT_EQ(options->retainCount(), optionsCount);
}

// Each case lists the lines of the steps after the one that raises; the socialSDK case lists none
// because its step is last.
INSTANTIATE_TEST_SUITE_P(AppDelegate, RaisingStep,
    testing::Values(RaisingStepCase { "base", [](TestPackage&) {}, "TestLocationException", true,
                        { "cloud services: configure default app", "launch screen: show BootSplash over root view",
                            "social-network SDK: did finish launching" } },
        RaisingStepCase { "cloudServices", [](TestPackage& p) { p.remove("CloudServices-Info.json"); },
            "CSAppConfigurationException", false,
            { "launch screen: show BootSplash over root view", "social-network SDK: did finish launching" } },
        RaisingStepCase { "launchScreen", [](TestPackage& p) { p.remove("BootSplash.storyboard"); },
            NSInvalidArgumentException, false, { "social-network SDK: did finish launching" } },
        RaisingStepCase { "socialSDK",
            [](TestPackage&) { SNTestControls::raiseOnNextCall(SNStep::DelegateDidFinishLaunching); }, SNTestException,
            false, {} }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
