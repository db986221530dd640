/*
 * Tests for the social-network SDK's application delegate, settings reading, measurement reporter
 * and test controls. Every test runs in a fixture that makes a fresh temporary folder the main
 * bundle and resets the SDK at both ends, so the shared delegate and the reporter start from the
 * same state each time. The tests check return values, retain counts, exceptions and the exact
 * lines in the platform journal. Table-driven suites cover the URL scheme rule, bad settings
 * files, the states that let the reporter note URLs, and arming each step to raise once.
 */
#include "socialsdk/SNApplicationDelegate.h"
#include "socialsdk/SNMeasurementReporter.h"
#include "socialsdk/SNSettings.h"
#include "socialsdk/SNTestControls.h"

#include "foundation/NSBundle.h"
#include "foundation/NSNumber.h"
#include "runtime/NSException.h"
#include "runtime/PlatformJournal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

namespace {

// Fifteen digits, the same identifier validSettings carries, so the "fb" scheme built from it is
// the one the SDK accepts.
constexpr const char* applicationIdentifier = "123456789012345";
constexpr const char* validSettings = R"({"appId": "123456789012345", "displayName": "Quillmarsh"})";

// The name and reason of what the call raises, or nothing if it raises nothing.
std::optional<NSException> raisedBy(const std::function<void()>& call)
{
    // Only an NSException is caught; any other exception leaves the call and fails the test.
    try {
        call();
    } catch (const NSException& exception) {
        return exception;
    }
    return std::nullopt;
}

Ref<NSURL> url(const char* text)
{
    auto parsed = NSURL::URLWithString(text);
    // An unparsable literal throws instead of passing null on, so a typo in a test fails loudly.
    if (!parsed)
        throw std::invalid_argument(std::string("not a URL: ") + text);
    return parsed.releaseNonNull();
}

// A package folder of the test's own, made the main bundle for the length of the test, with the
// SDK put back as at the start of the process.
class SocialSDKTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing XXXXXX in place, so after the call the buffer names the
        // folder it made.
        std::string pattern = (std::filesystem::temp_directory_path() / "socialsdk-XXXXXX").string();
        // A failed assertion here stops the test before the bundle path is set.
        ASSERT_TRUE(mkdtemp(pattern.data()));
        m_package = pattern;
        // From here on, bundle lookups by the SDK resolve inside the test's own folder.
        NSBundle::setMainBundlePathForTesting(m_package.string());
        // Clears SDK state left by an earlier test before the journal is emptied, so the journal
        // starts clean.
        SNTestControls::reset();
        PlatformJournal::clear();
    }

    void TearDown() override
    {
        // The SDK is reset before the bundle path is changed and the folder is removed.
        SNTestControls::reset();
        NSBundle::setMainBundlePathForTesting("");
        std::filesystem::remove_all(m_package);
    }

    void writeSettings(const std::string& contents)
    {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before the next call reads it; trunc replaces any earlier contents.
        std::ofstream(m_package / "SocialNetwork-Info.json", std::ios::binary | std::ios::trunc) << contents;
    }

    bool openURL(const char* text)
    {
        auto delegate = SNApplicationDelegate::sharedInstance();
        // Every URL is opened with the fixture's application and empty options.
        return delegate->openURL(m_application, url(text), m_options);
    }

    std::filesystem::path m_package;
    Ref<UIApplication> m_application = UIApplication::createForTesting();
    Ref<NSDictionary> m_options = NSDictionary::create();
};

TEST_F(SocialSDKTest, SharedInstanceIsOneObject)
{
    auto first = SNApplicationDelegate::sharedInstance();
    auto second = SNApplicationDelegate::sharedInstance();
    // Both calls yield the same object, which is why each test's SetUp and TearDown reset it.
    EXPECT_EQ(first.ptr(), second.ptr());
}

// Launch side.

TEST_F(SocialSDKTest, LaunchKeepsTheVeryOptionsAndAnswersYes)
{
    auto options = NSDictionary::create({ { "key", NSNumber::numberWithBool(true) } });
    auto delegate = SNApplicationDelegate::sharedInstance();
    EXPECT_FALSE(delegate->hasFinishedLaunching());

    EXPECT_TRUE(delegate->didFinishLaunchingWithOptions(m_application, options.ptr()));

    EXPECT_TRUE(delegate->hasFinishedLaunching());
    EXPECT_EQ(delegate->launchOptions(), options.ptr());
    // One reference belongs to the test and the other to the delegate, so the options object
    // itself is kept rather than a copy.
    EXPECT_EQ(options->retainCount(), 2) << "the delegate keeps a reference of its own";
    EXPECT_THAT(PlatformJournal::entries(), ElementsAre("social-network SDK: did finish launching"));

    SNTestControls::reset();
    // Reset releases the delegate's reference and also clears the finished-launching state.
    EXPECT_EQ(options->retainCount(), 1) << "reset lets the options go";
    EXPECT_FALSE(delegate->hasFinishedLaunching());
}

TEST_F(SocialSDKTest, LaunchWithoutOptionsRecordsThemAbsent)
{
    auto delegate = SNApplicationDelegate::sharedInstance();
    // A first launch stores an empty dictionary, so the nullptr launch below has something to
    // replace.
    delegate->didFinishLaunchingWithOptions(m_application, NSDictionary::create().ptr());

    EXPECT_TRUE(delegate->didFinishLaunchingWithOptions(m_application, nullptr));

    EXPECT_TRUE(delegate->hasFinishedLaunching());
    EXPECT_EQ(delegate->launchOptions(), nullptr) << "absent options replace the earlier ones";
}

TEST_F(SocialSDKTest, LaunchAnswerFollowsTheControl)
{
    auto delegate = SNApplicationDelegate::sharedInstance();
    SNTestControls::setLaunchAnswer(false);
    // The return value follows the control and not the options, which are null in both calls.
    EXPECT_FALSE(delegate->didFinishLaunchingWithOptions(m_application, nullptr));
    SNTestControls::setLaunchAnswer(true);
    EXPECT_TRUE(delegate->didFinishLaunchingWithOptions(m_application, nullptr));
}

// URL side.

struct SchemeCase {
    const char* url;
    bool handled;
};

class SNSchemeRuleTest : public SocialSDKTest, public testing::WithParamInterface<SchemeCase> { };

TEST_P(SNSchemeRuleTest, HandlesOnlyTheSDKsOwnScheme)
{
    // Valid settings are written first, because the scheme rule uses the identifier read from
    // them.
    writeSettings(validSettings);
    EXPECT_EQ(openURL(GetParam().url), GetParam().handled) << GetParam().url;
    // Each URL leaves a journal line ending in "(handled)" or "(not handled)", matching the
    // answer.
    EXPECT_THAT(PlatformJournal::entries(),
        testing::Contains(std::string("social-network SDK: open URL ") + GetParam().url
            + (GetParam().handled ? " (handled)" : " (not handled)")));
}

// The accepted scheme is "fb" followed by the fifteen-digit identifier, with case ignored; each
// rejected case changes the length, adds a letter, or moves the identifier out of the scheme.
INSTANTIATE_TEST_SUITE_P(SNApplicationDelegate, SNSchemeRuleTest,
    testing::Values(SchemeCase { "fb123456789012345://authorize", true },
        SchemeCase { "FB123456789012345://x", true }, // Schemes compare without regard to case.
        SchemeCase { "fb1234://x", false }, // A shorter identifier.
        SchemeCase { "fb1234567890123456://x", false }, // The identifier with a digit more.
        SchemeCase { "fb12345678901234://x", false }, // The identifier with a digit less.
        SchemeCase { "fb123456789012345x://x", false }, SchemeCase { "https://fb123456789012345", false },
        SchemeCase { "quillmarsh://timezone", false }));

TEST_F(SocialSDKTest, URLAnswerCanBeForcedEitherWay)
{
    writeSettings(validSettings);
    SNTestControls::setURLAnswer(SNURLAnswer::Yes);
    // Yes makes even a URL outside the scheme handled, No refuses the SDK's own scheme, and
    // BySchemeRule brings back the scheme check.
    EXPECT_TRUE(openURL("quillmarsh://timezone"));
    SNTestControls::setURLAnswer(SNURLAnswer::No);
    EXPECT_FALSE(openURL("fb123456789012345://authorize"));
    SNTestControls::setURLAnswer(SNURLAnswer::BySchemeRule);
    EXPECT_TRUE(openURL("fb123456789012345://authorize"));
}

TEST_F(SocialSDKTest, SettingsAreReadAtTheFirstURLAndKept)
{
    writeSettings(validSettings);
    auto delegate = SNApplicationDelegate::sharedInstance();
    delegate->didFinishLaunchingWithOptions(m_application, nullptr);
    // The launch line is the only journal entry, so the launch reads no settings.
    EXPECT_THAT(PlatformJournal::entries(), ElementsAre("social-network SDK: did finish launching"))
        << "the launch needs no settings";

    EXPECT_TRUE(openURL("fb123456789012345://authorize"));
    std::filesystem::remove(m_package / "SocialNetwork-Info.json");
    // The file is already gone, yet the URL is still handled because the settings read the first
    // time are kept.
    EXPECT_TRUE(openURL("fb123456789012345://authorize")) << "what was read is kept";

    // The single "look up resource" line shows the file was looked up once, at the first URL,
    // across both openings.
    EXPECT_THAT(PlatformJournal::entries(),
        ElementsAre("social-network SDK: did finish launching", "bundle: look up resource SocialNetwork-Info.json",
            "social-network SDK: open URL fb123456789012345://authorize (handled)",
            "social-network SDK: open URL fb123456789012345://authorize (handled)"));
}

TEST_F(SocialSDKTest, SettingsWithAnotherIdentifierMoveTheScheme)
{
    // With identifier 999999999999999 the accepted scheme becomes "fb999999999999999", so the
    // default identifier's URL is refused.
    writeSettings(R"({"appId": "999999999999999"})");
    EXPECT_FALSE(openURL("fb123456789012345://authorize"));
    EXPECT_TRUE(openURL("fb999999999999999://authorize"));
}

struct BadSettingsCase {
    const char* name;
    // With no contents, the case writes no file, which tests the missing-file path.
    std::optional<std::string> contents; // None: no settings file at all.
    std::vector<std::string> reasonParts;
};

class SNBadSettingsTest : public SocialSDKTest, public testing::WithParamInterface<BadSettingsCase> { };

TEST_P(SNBadSettingsTest, FirstURLRaisesSayingWhatIsWrong)
{
    const auto& badCase = GetParam();
    if (badCase.contents)
        writeSettings(*badCase.contents);
    // Even with the answer forced to Yes, the settings are still read and checked.
    SNTestControls::setURLAnswer(SNURLAnswer::Yes); // A forced answer still needs the settings.

    auto raised = raisedBy([&] { openURL("fb123456789012345://authorize"); });

    ASSERT_TRUE(raised) << "opening a URL raised nothing";
    EXPECT_EQ(raised->name(), SNSettingsException);
    // Every reason names the settings file; the case's parts then name what was wrong with it.
    EXPECT_THAT(raised->reason(), HasSubstr("SocialNetwork-Info.json"));
    for (const auto& part : badCase.reasonParts)
        EXPECT_THAT(raised->reason(), HasSubstr(part));
    // Even a URL that raises leaves a journal line, ending in "(raised)".
    EXPECT_EQ(PlatformJournal::entries().back(), "social-network SDK: open URL fb123456789012345://authorize (raised)");

    // A bad file is not remembered: once it is good, the next URL is answered.
    writeSettings(validSettings);
    EXPECT_TRUE(openURL("fb123456789012345://authorize"));
}

// The name generator uses each case's name field, so every name must be unique and made only of
// letters, digits or underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(SNApplicationDelegate, SNBadSettingsTest,
    testing::Values(BadSettingsCase { "MissingFile", std::nullopt, { "not found" } },
        BadSettingsCase { "NotJSON", "appId = 123456789012345", { "not valid JSON" } },
        BadSettingsCase { "NotAnObject", R"("123456789012345")", { "not a JSON object" } },
        BadSettingsCase { "MissingAppId", R"({"displayName": "Quillmarsh"})", { "\"appId\"", "missing" } },
        BadSettingsCase { "AppIdNotAString", R"({"appId": 123456789012345})", { "\"appId\"", "not a string" } },
        BadSettingsCase { "AppIdTooShort", R"({"appId": "12345"})", { "\"12345\"", "fifteen decimal digits" } },
        BadSettingsCase { "AppIdNotDigits", R"({"appId": "12345678901234a"})", { "fifteen decimal digits" } },
        BadSettingsCase { "AppIdEmpty", R"({"appId": ""})", { "fifteen decimal digits" } }),
    [](const testing::TestParamInfo<BadSettingsCase>& parameter) { return std::string(parameter.param.name); });

// The reporter.

TEST_F(SocialSDKTest, ReporterJournalsEachCall)
{
    auto identifier = NSString::create(applicationIdentifier);
    auto someObject = NSObject::create();
    // Two configurations with opposite arguments show how each argument is journaled: a null
    // argument as "none", any other object as "given", and the identifier by its text.
    SNMeasurementReporter::configure(nullptr, identifier.ptr(), nullptr);
    SNMeasurementReporter::configure(someObject.ptr(), nullptr, someObject.ptr());
    SNMeasurementReporter::enable();
    SNMeasurementReporter::handleURL(url("fb123456789012345://authorize"));

    EXPECT_THAT(PlatformJournal::entries(),
        ElementsAre("social-network SDK: reporter configure (networker none, app id 123456789012345, reporter none)",
            "social-network SDK: reporter configure (networker given, app id none, reporter given)",
            "social-network SDK: reporter enable",
            "social-network SDK: reporter handle URL fb123456789012345://authorize"));
}

struct ReporterCase {
    const char* name;
    bool configureWithIdentifier;
    bool configure;
    bool enable;
    // notes is the expected outcome; it holds only when configure, configureWithIdentifier and
    // enable are all set.
    bool notes;
};

class SNReporterTest : public SocialSDKTest, public testing::WithParamInterface<ReporterCase> { };

TEST_P(SNReporterTest, NotesURLsOnlyWhenConfiguredWithAnIdentifierAndEnabled)
{
    const auto& reporterCase = GetParam();
    auto identifier = NSString::create(applicationIdentifier);
    // configureWithIdentifier matters only when configure is set, which the EnabledNotConfigured
    // case relies on.
    if (reporterCase.configure)
        SNMeasurementReporter::configure(
            nullptr, reporterCase.configureWithIdentifier ? identifier.ptr() : nullptr, nullptr);
    if (reporterCase.enable)
        SNMeasurementReporter::enable();

    SNMeasurementReporter::handleURL(url("fb123456789012345://authorize"));
    // A URL outside the SDK's scheme is noted as well, so the noting does not apply the scheme
    // rule.
    SNMeasurementReporter::handleURL(url("quillmarsh://timezone"));

    if (reporterCase.notes)
        EXPECT_THAT(
            SNMeasurementReporter::notedURLs(), ElementsAre("fb123456789012345://authorize", "quillmarsh://timezone"));
    else
        EXPECT_THAT(SNMeasurementReporter::notedURLs(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(SNMeasurementReporter, SNReporterTest,
    testing::Values(ReporterCase { "ConfiguredAndEnabled", true, true, true, true },
        ReporterCase { "ConfiguredNotEnabled", true, true, false, false },
        ReporterCase { "EnabledNotConfigured", false, false, true, false },
        ReporterCase { "EnabledConfiguredWithoutIdentifier", false, true, true, false },
        ReporterCase { "Untouched", false, false, false, false }),
    [](const testing::TestParamInfo<ReporterCase>& parameter) { return std::string(parameter.param.name); });

TEST_F(SocialSDKTest, ReporterKeepsItsOwnIdentifierAndAConfigurationWithoutOneStopsTheNoting)
{
    auto identifier = NSString::create(applicationIdentifier);
    SNMeasurementReporter::configure(nullptr, identifier.ptr(), nullptr);
    // The reporter keeps a reference of its own, which is why the count is 2.
    EXPECT_EQ(identifier->retainCount(), 2);
    SNMeasurementReporter::enable();
    SNMeasurementReporter::handleURL(url("fb123456789012345://first"));

    // A configuration with no identifier releases the old one and stops the noting, even though
    // enable was never undone.
    SNMeasurementReporter::configure(nullptr, nullptr, nullptr);
    EXPECT_EQ(identifier->retainCount(), 1) << "the new configuration lets the old identifier go";
    SNMeasurementReporter::handleURL(url("fb123456789012345://second"));

    EXPECT_THAT(SNMeasurementReporter::notedURLs(), ElementsAre("fb123456789012345://first"));
    SNTestControls::reset();
    // Reset clears both the noted URLs and the enabled state.
    EXPECT_THAT(SNMeasurementReporter::notedURLs(), IsEmpty());
    EXPECT_FALSE(SNMeasurementReporter::isEnabled());
}

// Raising on request.

class SNRaiseTest : public SocialSDKTest, public testing::WithParamInterface<SNStep> {
protected:
    void call(SNStep step)
    {
        // A fresh identifier for each call, released when the call returns.
        auto identifier = NSString::create(applicationIdentifier);
        // Each step has a case that returns, so every step in the loop below makes exactly one SDK
        // call.
        switch (step) {
        case SNStep::ReporterConfigure:
            SNMeasurementReporter::configure(nullptr, identifier.ptr(), nullptr);
            return;
        case SNStep::ReporterEnable:
            SNMeasurementReporter::enable();
            return;
        case SNStep::ReporterHandleURL:
            SNMeasurementReporter::handleURL(url("fb123456789012345://authorize"));
            return;
        case SNStep::DelegateOpenURL:
            openURL("fb123456789012345://authorize");
            return;
        case SNStep::DelegateDidFinishLaunching:
            SNApplicationDelegate::sharedInstance()->didFinishLaunchingWithOptions(m_application, nullptr);
            return;
        }
    }
};

TEST_P(SNRaiseTest, ArmedStepRaisesExactlyOnceAndOthersDoNot)
{
    // The settings are written so that the open-URL step, whether armed or not, does not raise for
    // a missing file.
    writeSettings(validSettings);
    SNTestControls::raiseOnNextCall(GetParam());

    // Every step except the armed one runs first and must not raise, so arming applies to one step
    // only and survives calls to the others.
    for (auto other : { SNStep::ReporterConfigure, SNStep::ReporterEnable, SNStep::ReporterHandleURL,
             SNStep::DelegateOpenURL, SNStep::DelegateDidFinishLaunching }) {
        if (other != GetParam()) {
            EXPECT_FALSE(raisedBy([&] { call(other); })) << SNTestControls::nameOfStep(other) << " raised";
        }
    }

    auto raised = raisedBy([&] { call(GetParam()); });
    ASSERT_TRUE(raised);
    EXPECT_EQ(raised->name(), SNTestException);
    EXPECT_THAT(raised->reason(), HasSubstr(SNTestControls::nameOfStep(GetParam())));
    // A second call of the armed step runs normally, which shows the arming is used up after one
    // raise.
    EXPECT_FALSE(raisedBy([&] { call(GetParam()); })) << "the next call runs normally again";
}

INSTANTIATE_TEST_SUITE_P(SNTestControls, SNRaiseTest,
    testing::Values(SNStep::ReporterConfigure, SNStep::ReporterEnable, SNStep::ReporterHandleURL,
        SNStep::DelegateOpenURL, SNStep::DelegateDidFinishLaunching),
    [](const testing::TestParamInfo<SNStep>& parameter) {
        std::string name = SNTestControls::nameOfStep(parameter.param);
        // Spaces are removed because gtest parameter names may hold only letters, digits and
        // underscores.
        std::erase(name, ' ');
        return name;
    });

TEST_F(SocialSDKTest, RaisingStepDoesNoWork)
{
    writeSettings(validSettings);
    auto identifier = NSString::create(applicationIdentifier);
    SNMeasurementReporter::configure(nullptr, identifier.ptr(), nullptr);
    SNMeasurementReporter::enable();
    SNTestControls::raiseOnNextCall(SNStep::ReporterHandleURL);
    EXPECT_TRUE(raisedBy([] { SNMeasurementReporter::handleURL(url("fb123456789012345://authorize")); }));
    // The armed handleURL raised even though the reporter was configured and enabled, and it noted
    // nothing.
    EXPECT_THAT(SNMeasurementReporter::notedURLs(), IsEmpty());

    auto options = NSDictionary::create();
    SNTestControls::raiseOnNextCall(SNStep::DelegateDidFinishLaunching);
    auto delegate = SNApplicationDelegate::sharedInstance();
    EXPECT_TRUE(raisedBy([&] { delegate->didFinishLaunchingWithOptions(m_application, options.ptr()); }));
    // The launch that raised neither marks the delegate as launched nor keeps the options, so
    // their retain count stays at the test's single reference.
    EXPECT_FALSE(delegate->hasFinishedLaunching());
    EXPECT_EQ(options->retainCount(), 1);

    // IsSupersetOf ignores order and other lines, and it checks that both calls that raised were
    // still written to the journal.
    EXPECT_THAT(PlatformJournal::entries(),
        testing::IsSupersetOf({ "social-network SDK: reporter handle URL fb123456789012345://authorize",
            "social-network SDK: did finish launching" }))
        << "a raising call is still recorded";
}

TEST_F(SocialSDKTest, ResetDisarmsAndRestoresTheAnswers)
{
    writeSettings(validSettings);
    SNTestControls::raiseOnNextCall(SNStep::ReporterEnable);
    SNTestControls::setLaunchAnswer(false);
    SNTestControls::setURLAnswer(SNURLAnswer::No);

    // A single reset disarms the step and restores both answers to their defaults, which the three
    // checks below confirm.
    SNTestControls::reset();

    EXPECT_FALSE(raisedBy([] { SNMeasurementReporter::enable(); }));
    EXPECT_TRUE(SNApplicationDelegate::sharedInstance()->didFinishLaunchingWithOptions(m_application, nullptr));
    EXPECT_TRUE(openURL("fb123456789012345://authorize"));
}

} // namespace
