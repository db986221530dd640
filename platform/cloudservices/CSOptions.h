#pragma once

#include <string>

// The name of the exception that the SDK raises when the default app cannot be configured: its
// settings file is missing or invalid, or the default app has been configured already.
inline constexpr const char* CSAppConfigurationException = "CSAppConfigurationException";

// The settings with which the SDK configures an app, as read from the SDK's own settings file,
// "CloudServices-Info.json" at the top level of the main bundle. The file is a JSON object whose
// string fields "projectId", "appId" and "apiKey" are required and must not be empty; other fields
// are left alone. The key is a secret of the package: it lives only in that file, and nothing of
// the SDK prints, journals or puts it in an exception's reason. A plain value, read on the main
// thread and immutable afterwards.
struct CSOptions {
    std::string projectId;
    std::string appId;
    std::string apiKey;

    // Reads and checks the settings file of the main bundle. A missing or unreadable file, one
    // that is not JSON, not an object, or lacks a required field (or has one that is not a
    // non-empty string) raises a CSAppConfigurationException whose reason names the file and says
    // what is wrong with it.
    static CSOptions fromMainBundle();
};

inline constexpr const char* CSSettingsFileName = "CloudServices-Info";
inline constexpr const char* CSSettingsFileExtension = "json";
