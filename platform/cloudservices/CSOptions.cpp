/*
 * Finds the settings file in the main bundle, reads it whole, parses it as JSON and takes three
 * required string fields from it. At the first problem it raises CSAppConfigurationException with
 * a reason that names the file.
 */
#include "CSOptions.h"

#include "foundation/NSBundle.h"
#include "runtime/NSException.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace {

// With the header's constants this gives "CloudServices-Info.json".
std::string settingsFileName() { return std::string(CSSettingsFileName) + "." + CSSettingsFileExtension; }

[[noreturn]] void raiseInvalid(const std::string& what)
{
    NSException::raise(CSAppConfigurationException,
        settingsFileName() + " is invalid: " + what + "; the default app cannot be configured");
}

// Checks presence, then string type, then non-emptiness. For example, "appId": 7 fails as not a
// string and "appId": "" fails as empty. Reasons name the field, never its value.
std::string requiredString(const nlohmann::json& settings, const char* field)
{
    auto it = settings.find(field);
    if (it == settings.end())
        raiseInvalid(std::string("the required field \"") + field + "\" is missing");
    if (!it->is_string())
        raiseInvalid(std::string("the field \"") + field + "\" is not a string");
    auto value = it->get<std::string>();
    if (value.empty())
        raiseInvalid(std::string("the field \"") + field + "\" is empty");
    return value;
}

} // namespace

CSOptions CSOptions::fromMainBundle()
{
    auto bundle = NSBundle::mainBundle();
    auto url = bundle->URLForResource(CSSettingsFileName, CSSettingsFileExtension);
    if (!url) {
        NSException::raise(CSAppConfigurationException,
            settingsFileName() + " was not found in the main bundle (" + bundle->bundlePath()
                + "); the default app cannot be configured without it");
    }

    std::ifstream file(url->path(), std::ios::binary);
    if (!file.is_open())
        NSException::raise(
            CSAppConfigurationException, settingsFileName() + " could not be read (" + url->path() + ")");
    std::ostringstream text;
    text << file.rdbuf();

    nlohmann::json settings;
    try {
        settings = nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::parse_error& error) {
        // Only the position goes into the reason: the parser's own message quotes what it last
        // read, which may be the key.
        raiseInvalid("it is not valid JSON (parse error at byte " + std::to_string(error.byte) + ")");
    }
    // A file holding valid JSON that is an array or a bare string parses but stops here.
    if (!settings.is_object())
        raiseInvalid("its top level is not a JSON object");

    CSOptions options;
    // Fields are read in this order, so the first bad one decides the reason.
    options.projectId = requiredString(settings, "projectId");
    options.appId = requiredString(settings, "appId");
    options.apiKey = requiredString(settings, "apiKey");
    return options;
}
