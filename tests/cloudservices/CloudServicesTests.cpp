/*
 * Tests CSApp::configure, which reads CloudServices-Info.json from the main bundle and sets up the
 * default app. Each test gets a fresh temporary folder as the main bundle, plus a reset CSApp and
 * a cleared journal, so no test sees another's default app. The cases cover a first good
 * configuration, a second one that raises and keeps the first app, and each missing or bad
 * settings file. Each bad case carries the words its reason must hold. A folder standing where the
 * file should be is treated as a missing file.
 */
#include "cloudservices/CSApp.h"

#include "foundation/NSBundle.h"
#include "runtime/NSException.h"
#include "runtime/PlatformJournal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

namespace {

// The bad cases below leave out or break only projectId, appId and apiKey; bundleId appears only
// here.
constexpr const char* validSettings = R"({
  "projectId": "quillmarsh-test",
  "appId": "1:111111111111:ios:2222222222222222",
  "apiKey": "s3cret-test-key",
  "bundleId": "com.quillmarsh.test"
})";

// A package folder of the test's own, made the main bundle for the length of the test.
class CSAppTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "cloudservices-XXXXXX").string();
        // If this ASSERT fails, SetUp stops before the main bundle path is set.
        ASSERT_TRUE(mkdtemp(pattern.data()));
        m_package = pattern;
        NSBundle::setMainBundlePathForTesting(m_package.string());
        CSApp::resetForTesting();
        // The journal is cleared last, so a test's entries start with its own calls.
        PlatformJournal::clear();
    }

    void TearDown() override
    {
        // CSApp is reset before the bundle path is dropped and the folder is deleted.
        CSApp::resetForTesting();
        NSBundle::setMainBundlePathForTesting("");
        std::filesystem::remove_all(m_package);
    }

    void writeSettings(const std::string& contents)
    {
        std::ofstream(m_package / "CloudServices-Info.json", std::ios::binary | std::ios::trunc) << contents;
    }

    // The reason of the exception that configure() raises, or nothing if it raises none.
    static std::optional<std::string> reasonOfConfigure()
    {
        try {
            CSApp::configure();
        } catch (const NSException& exception) {
            // Any exception other than NSException escapes and fails the test.
            EXPECT_EQ(exception.name(), CSAppConfigurationException);
            return exception.reason();
        }
        // nullopt means configure returned without raising.
        return std::nullopt;
    }

    std::filesystem::path m_package;
};

TEST_F(CSAppTest, ConfiguresTheDefaultAppOnceFromItsSettingsFile)
{
    writeSettings(validSettings);
    // No default app before configure confirms that the reset in SetUp took effect.
    EXPECT_FALSE(CSApp::defaultApp());

    CSApp::configure();

    auto app = CSApp::defaultApp();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->projectId(), "quillmarsh-test");
    EXPECT_EQ(app->appId(), "1:111111111111:ios:2222222222222222");
    EXPECT_EQ(app->options().apiKey, "s3cret-test-key");
    // This compares pointers: a second call must return the same object.
    EXPECT_EQ(CSApp::defaultApp(), app) << "the default app stays the same object";
    // Exactly two lines, with the configure line written before the bundle lookup.
    EXPECT_THAT(PlatformJournal::entries(),
        ElementsAre("cloud services: configure default app", "bundle: look up resource CloudServices-Info.json"));
}

TEST_F(CSAppTest, SecondConfigurationRaisesAndKeepsTheFirstApp)
{
    writeSettings(validSettings);
    CSApp::configure();
    auto first = CSApp::defaultApp();

    // The new settings differ in every field, so keeping "quillmarsh-test" below shows the second
    // read changed nothing.
    writeSettings(R"({"projectId": "other", "appId": "other", "apiKey": "other"})");
    auto reason = reasonOfConfigure();

    ASSERT_TRUE(reason);
    EXPECT_THAT(*reason, HasSubstr("already been configured"));
    EXPECT_EQ(CSApp::defaultApp(), first);
    EXPECT_EQ(CSApp::defaultApp()->projectId(), "quillmarsh-test");
}

struct BadSettingsCase {
    const char* name;
    std::optional<std::string> contents; // None: no settings file at all.
    std::vector<std::string> reasonParts;
};

class CSAppBadSettingsTest : public CSAppTest, public testing::WithParamInterface<BadSettingsCase> { };

TEST_P(CSAppBadSettingsTest, RaisesSayingWhatIsWrongAndConfiguresNothing)
{
    const auto& badCase = GetParam();
    // With no contents, no file is written at all.
    if (badCase.contents)
        writeSettings(*badCase.contents);

    auto reason = reasonOfConfigure();

    ASSERT_TRUE(reason) << "configure() raised nothing";
    // Every reason names the settings file, in addition to the case's own words.
    EXPECT_THAT(*reason, HasSubstr("CloudServices-Info.json"));
    for (const auto& part : badCase.reasonParts)
        EXPECT_THAT(*reason, HasSubstr(part));
    // Several cases put the key's value in the file; it must appear neither in the reason nor in
    // any journal line.
    EXPECT_THAT(*reason, Not(HasSubstr("s3cret"))) << "the key must never reach a message";
    for (const auto& line : PlatformJournal::entries())
        EXPECT_THAT(line, Not(HasSubstr("s3cret")));
    // A failed configuration leaves no default app behind.
    EXPECT_FALSE(CSApp::defaultApp());

    // A failed configuration does not count: once the file is good, configuring succeeds.
    writeSettings(validSettings);
    CSApp::configure();
    EXPECT_TRUE(CSApp::defaultApp());
}

// Example: UnterminatedKey leaves the apiKey string unclosed, so the reason must hold the file
// name and "not valid JSON".
INSTANTIATE_TEST_SUITE_P(CSApp, CSAppBadSettingsTest,
    testing::Values(BadSettingsCase { "MissingFile", std::nullopt, { "not found" } },
        BadSettingsCase { "EmptyFile", "", { "not valid JSON" } },
        BadSettingsCase { "UnterminatedKey", R"({"projectId": "p", "apiKey": "s3cret-test-key)", { "not valid JSON" } },
        BadSettingsCase { "NotAnObject", R"(["projectId", "appId", "apiKey"])", { "not a JSON object" } },
        BadSettingsCase { "MissingProjectId", R"({"appId": "a", "apiKey": "s3cret"})", { "\"projectId\"", "missing" } },
        BadSettingsCase { "MissingAppId", R"({"projectId": "p", "apiKey": "s3cret"})", { "\"appId\"", "missing" } },
        BadSettingsCase { "MissingApiKey", R"({"projectId": "p", "appId": "a"})", { "\"apiKey\"", "missing" } },
        BadSettingsCase { "ProjectIdNotAString", R"({"projectId": 7, "appId": "a", "apiKey": "s3cret"})",
            { "\"projectId\"", "not a string" } },
        BadSettingsCase { "ApiKeyNotAString", R"({"projectId": "p", "appId": "a", "apiKey": null})",
            { "\"apiKey\"", "not a string" } },
        BadSettingsCase {
            "EmptyAppId", R"({"projectId": "p", "appId": "", "apiKey": "s3cret"})", { "\"appId\"", "empty" } }),
    [](const testing::TestParamInfo<BadSettingsCase>& parameter) { return std::string(parameter.param.name); });

TEST_F(CSAppTest, AFolderInPlaceOfTheFileCountsAsMissing)
{
    // A folder with the file's name must give the same "not found" reason as a missing file.
    std::filesystem::create_directory(m_package / "CloudServices-Info.json");
    auto reason = reasonOfConfigure();
    ASSERT_TRUE(reason);
    EXPECT_THAT(*reason, AllOf(HasSubstr("CloudServices-Info.json"), HasSubstr("not found")));
}

} // namespace
