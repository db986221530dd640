/*
 * Tests how the app delegate routes opened URLs and continued user activities. openURL goes
 * through the social-network SDK's measurement reporter (configure, enable, handle URL) and then
 * the SDK's own open URL. It reaches the script host's linking only when the SDK declines.
 * continueUserActivity is expected to bypass the SDK entirely. Checks read the platform journal;
 * where a script must hear something, a later URL is opened as a marker and waited for, since
 * scripts hear URLs in order.
 */
#include "AppDelegateFixture.h"

#include "BuildSettings.h"

#include "runtime/NSException.h"
#include "socialsdk/SNApplicationDelegate.h"

#include <string>

namespace {

// Under BySchemeRule the SDK takes socialURL and declines appURL, as the OpenURL cases below
// expect.
const std::string socialURL = std::string("fb") + QMSocialNetworkApplicationIdentifier + "://authorize";
const std::string appURL = "quillmarsh://timezone?lat=1&lon=2";

class URLRouting : public AppDelegateFixture {
protected:
    // Launches with a bundle whose root component listens for URLs, and waits until it runs.
    void launchListening()
    {
        package.write("main.jsbundle", TestPackage::listeningBundle());
        delegate().didFinishLaunchingWithOptions(application, nullptr);
        // An ASSERT inside this void helper only returns from the helper; the calling test goes on
        // running.
        ASSERT_TRUE(waitForJournal("script host: run component Quillmarsh"));
        // The journal is cleared so a test sees only the lines of what it does after the launch.
        PlatformJournal::clear();
    }

    bool open(const std::string& text, NSDictionary* options = nullptr)
    {
        RefPtr<NSURL> url = NSURL::URLWithString(text);
        EXPECT_TRUE(url);
        // When no options are passed, noOptions is used, so openURL always gets a dictionary
        // reference.
        Ref<NSDictionary> noOptions = NSDictionary::create();
        return delegate().openURL(application, *url, options ? *options : noOptions.get());
    }
};

struct OpenURLCase {
    const char* name;
    std::string url;
    SNURLAnswer socialAnswer;
    bool linkingAsked;
};

class OpenURL : public URLRouting, public testing::WithParamInterface<OpenURLCase> { };

TEST_P(OpenURL, ReporterFirstThenTheSocialSDKThenLinkingWhenDeclined)
{
    const auto& c = GetParam();
    // The answer is set before the URL is opened, so the SDK's open URL step returns it.
    SNTestControls::setURLAnswer(c.socialAnswer);

    EXPECT_TRUE(open(c.url));

    // The configure line carries the build's application identifier, with "none" for networker and
    // reporter.
    auto configure = journalIndex(std::string("social-network SDK: reporter configure (networker none, app id ")
        + QMSocialNetworkApplicationIdentifier + ", reporter none)");
    auto enable = journalIndex("social-network SDK: reporter enable");
    auto handle = journalIndex("social-network SDK: reporter handle URL " + c.url);
    // A prefix count is used because the SDK's line may carry more after the URL; exactly one call
    // is expected.
    auto social = journalCountWithPrefix("social-network SDK: open URL " + c.url);
    ASSERT_GE(configure, 0);
    EXPECT_LT(configure, enable);
    EXPECT_LT(enable, handle);
    EXPECT_EQ(social, 1);
    EXPECT_EQ(journalHas("script host: linking open URL " + c.url), c.linkingAsked);
    // The reporter must have noted exactly this one URL.
    EXPECT_EQ(SNMeasurementReporter::notedURLs(), std::vector<std::string> { c.url });
}

// The SDK's answer alone decides linking: a forced No sends even socialURL to linking, and a
// forced Yes keeps appURL from it.
INSTANTIATE_TEST_SUITE_P(AppDelegate, OpenURL,
    testing::Values(OpenURLCase { "socialSDKHandles", socialURL, SNURLAnswer::BySchemeRule, false },
        OpenURLCase { "socialSDKDeclines", appURL, SNURLAnswer::BySchemeRule, true },
        OpenURLCase { "socialSDKForcedYes", appURL, SNURLAnswer::Yes, false },
        OpenURLCase { "socialSDKForcedNo", socialURL, SNURLAnswer::No, true }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// This test never launches; each open still repeats configure, enable and handle URL, giving six
// reporter lines for two URLs.
TEST_F(URLRouting, ConfiguresAndEnablesTheReporterAgainForEveryURL)
{
    open(appURL);
    open("quillmarsh://second");

    auto entries = PlatformJournal::entries();
    std::vector<std::string> reporter;
    for (auto& line : entries) {
        if (line.starts_with("social-network SDK: reporter"))
            reporter.push_back(line);
    }
    std::string configure = std::string("social-network SDK: reporter configure (networker none, app id ")
        + QMSocialNetworkApplicationIdentifier + ", reporter none)";
    EXPECT_EQ(reporter,
        (std::vector<std::string> { configure, "social-network SDK: reporter enable",
            "social-network SDK: reporter handle URL " + appURL, configure, "social-network SDK: reporter enable",
            "social-network SDK: reporter handle URL quillmarsh://second" }));
}

TEST_F(URLRouting, ADeclinedURLReachesAListeningScript)
{
    launchListening();
    EXPECT_TRUE(open(appURL));
    EXPECT_TRUE(waitForJournal("script host: URL " + appURL + " to 1 listener(s)"));
}

TEST_F(URLRouting, ASocialSDKURLReachesNoScript)
{
    launchListening();
    EXPECT_TRUE(open(socialURL));
    // The next URL is the marker: scripts hear URLs in order, so once it arrived the first would have.
    open(appURL);
    ASSERT_TRUE(waitForJournal("script host: URL " + appURL + " to 1 listener(s)"));
    // A prefix count of 0 means socialURL never reached a listener.
    EXPECT_EQ(journalCountWithPrefix("script host: URL " + socialURL), 0);
}

TEST_F(URLRouting, OptionsPassThroughUnchangedAndAreNotKept)
{
    Ref<NSDictionary> empty = NSDictionary::create();
    Ref<NSDictionary> some = NSDictionary::create(
        { { "UIApplicationOpenURLOptionsSourceApplicationKey", NSString::create("com.example.browser") } });
    for (NSDictionary* options : { empty.ptr(), some.ptr() }) {
        int32_t before = options->retainCount();
        // The retain count must come back to its value before the call, so openURL keeps no hold
        // on the options.
        EXPECT_TRUE(open(appURL, options));
        EXPECT_EQ(options->retainCount(), before);
    }
}

struct RaisingURLStep {
    const char* name;
    SNStep step;
    // Lines of the steps after the failing one.
    std::vector<std::string> skipped;
};

class RaisingURLStepTest : public URLRouting, public testing::WithParamInterface<RaisingURLStep> { };

TEST_P(RaisingURLStepTest, PassesOutReleasingWhatTheMethodHolds)
{
    // The named SDK step raises on its next call, which is the one made by this openURL.
    SNTestControls::raiseOnNextCall(GetParam().step);
    // url and options are test-owned Refs, so their counts can still be read after the exception.
    Ref<NSURL> url = *NSURL::URLWithString(appURL);
    Ref<NSDictionary> options = NSDictionary::create();
    int32_t applicationCount = application->retainCount();
    int32_t urlCount = url->retainCount();
    int32_t optionsCount = options->retainCount();
    // The SDK's shared instance is counted too; the method must drop any hold it took on it.
    int32_t socialCount = SNApplicationDelegate::sharedInstance()->retainCount();

    EXPECT_THROW(delegate().openURL(application, url, options), NSException);

    for (auto& line : GetParam().skipped)
        EXPECT_EQ(journalCountWithPrefix(line), 0) << line;
    EXPECT_EQ(application->retainCount(), applicationCount);
    EXPECT_EQ(url->retainCount(), urlCount);
    EXPECT_EQ(options->retainCount(), optionsCount);
    EXPECT_EQ(SNApplicationDelegate::sharedInstance()->retainCount(), socialCount);
}

// Each case lists the lines of the steps after the raising one; delegateOpenURL is the last SDK
// step, so only linking is skipped.
INSTANTIATE_TEST_SUITE_P(AppDelegate, RaisingURLStepTest,
    testing::Values(
        RaisingURLStep { "reporterConfigure", SNStep::ReporterConfigure,
            { "social-network SDK: reporter enable", "social-network SDK: open URL", "script host: linking" } },
        RaisingURLStep { "reporterEnable", SNStep::ReporterEnable,
            { "social-network SDK: reporter handle URL", "social-network SDK: open URL", "script host: linking" } },
        RaisingURLStep { "reporterHandleURL", SNStep::ReporterHandleURL,
            { "social-network SDK: open URL", "script host: linking" } },
        RaisingURLStep { "delegateOpenURL", SNStep::DelegateOpenURL, { "script host: linking" } }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

struct ActivityCase {
    const char* name;
    const char* activityType;
    bool reachesScripts;
};

class ContinueActivity : public URLRouting, public testing::WithParamInterface<ActivityCase> { };

TEST_P(ContinueActivity, GoesToLinkingAloneAndNeverCallsTheHandler)
{
    launchListening();
    const std::string page = "https://quillmarsh.example/place/1";
    Ref<NSUserActivity> activity = NSUserActivity::create(GetParam().activityType, NSURL::URLWithString(page).get());
    bool handlerCalled = false;
    // The handler only records that it was called; the flag is captured by reference.
    Ref<UIRestorationHandler> handler = UIRestorationHandler::create([&](NSArray*) { handlerCalled = true; });

    EXPECT_TRUE(delegate().continueUserActivity(application, activity, handler));

    open(appURL); // The marker: once it reached the script, the activity's URL would have too.
    ASSERT_TRUE(waitForJournal("script host: URL " + appURL + " to 1 listener(s)"));
    EXPECT_EQ(journalHas("script host: URL " + page + " to 1 listener(s)"), GetParam().reachesScripts);
    EXPECT_FALSE(handlerCalled);
    // A count of 1 means only the test's own Ref still holds the handler once the call returns.
    EXPECT_EQ(handler->retainCount(), 1);
    // Only the marker URL went through the social-network SDK.
    EXPECT_EQ(journalCountWithPrefix("social-network SDK: reporter handle URL " + page), 0);
    EXPECT_EQ(journalCountWithPrefix("social-network SDK: open URL " + page), 0);
}

// Only the web-browsing type should carry its URL to the scripts; the other type reaches none.
INSTANTIATE_TEST_SUITE_P(AppDelegate, ContinueActivity,
    testing::Values(ActivityCase { "webBrowsing", NSUserActivityTypeBrowsingWeb, true },
        ActivityCase { "otherType", "com.quillmarsh.activity.reading", false }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(URLRouting, TheDelegateAnswersBothURLCallbacksButNoOther)
{
    const Class& cls = AppDelegate::classObject();
    EXPECT_TRUE(cls.respondsToSelector(UIApplicationOpenURLSelector));
    EXPECT_TRUE(cls.respondsToSelector(UIApplicationContinueUserActivitySelector));
    // The older four-part open URL selector must not be answered.
    EXPECT_FALSE(cls.respondsToSelector("application:openURL:sourceApplication:annotation:"));
    // The host's base answers neither: the delegate's methods are its whole answer.
    EXPECT_FALSE(SHAppDelegate::classObject().respondsToSelector(UIApplicationOpenURLSelector));
    EXPECT_FALSE(SHAppDelegate::classObject().respondsToSelector(UIApplicationContinueUserActivitySelector));
}

} // namespace
