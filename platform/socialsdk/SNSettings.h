#pragma once

#include <string>

// The name of the exception that the SDK raises when its settings file is missing or invalid.
inline constexpr const char* SNSettingsException = "SNSettingsException";

inline constexpr const char* SNSettingsFileName = "SocialNetwork-Info";
inline constexpr const char* SNSettingsFileExtension = "json";

// The social-network SDK's settings, as read from its own settings file, "SocialNetwork-Info.json"
// at the top level of the main bundle: a JSON object whose field "appId" is required and holds the
// application's identifier with the social network, fifteen decimal digits. Other fields are left
// alone. A plain value.
struct SNSettings {
    std::string applicationIdentifier;

    // Reads and checks the settings file of the main bundle. A missing or unreadable file, one
    // that is not JSON or not an object, or an "appId" that is missing, not a string or not fifteen
    // decimal digits raises an SNSettingsException whose reason names the file and says what is
    // wrong with it.
    static SNSettings fromMainBundle();
};
