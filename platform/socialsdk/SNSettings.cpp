/*
 * Finds the settings file in the main bundle, reads it whole, parses it as JSON and checks its
 * appId field. It raises an SNSettingsException that names the file at the first problem found.
 * The checks run in this order: not found, unreadable, not JSON, not an object, appId missing, not
 * a string, wrong form. A file with several faults reports only the earliest.
 */
#include "SNSettings.h"

#include "foundation/NSBundle.h"
#include "runtime/NSException.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace {

constexpr size_t applicationIdentifierLength = 15;

std::string settingsFileName() { return std::string(SNSettingsFileName) + "." + SNSettingsFileExtension; }

[[noreturn]] void raiseInvalid(const std::string& what)
{
    NSException::raise(SNSettingsException, settingsFileName() + " is invalid: " + what);
}

bool isApplicationIdentifier(const std::string& text)
{
    // Exactly fifteen ASCII digits, so "012345678901234" passes, while a fourteen-digit value or
    // one with a sign or a space fails.
    return text.size() == applicationIdentifierLength
        && std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

} // namespace

SNSettings SNSettings::fromMainBundle()
{
    auto bundle = NSBundle::mainBundle();
    auto url = bundle->URLForResource(SNSettingsFileName, SNSettingsFileExtension);
    if (!url) {
        NSException::raise(SNSettingsException,
            settingsFileName() + " was not found in the main bundle (" + bundle->bundlePath() + ")");
    }

    std::ifstream file(url->path(), std::ios::binary);
    if (!file.is_open())
        NSException::raise(SNSettingsException, settingsFileName() + " could not be read (" + url->path() + ")");
    std::ostringstream text;
    text << file.rdbuf();

    nlohmann::json settings;
    try {
        settings = nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::parse_error& error) {
        // The message carries the parser's byte offset, which marks where the text stopped being
        // valid JSON.
        raiseInvalid("it is not valid JSON (parse error at byte " + std::to_string(error.byte) + ")");
    }
    if (!settings.is_object())
        raiseInvalid("its top level is not a JSON object");

    auto it = settings.find("appId");
    if (it == settings.end())
        raiseInvalid("the required field \"appId\" is missing");
    if (!it->is_string())
        raiseInvalid("the field \"appId\" is not a string");
    auto identifier = it->get<std::string>();
    if (!isApplicationIdentifier(identifier))
        raiseInvalid("the field \"appId\" is \"" + identifier + "\", not fifteen decimal digits");
    return SNSettings { std::move(identifier) };
}
