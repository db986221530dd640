#pragma once

#include "CSOptions.h"

#include "foundation/NSObject.h"

// The cloud-services SDK's app: one configured set of the SDK's settings. The process has at most
// one default app, made by configure() from the SDK's own settings file (CSOptions.h) and kept by
// the SDK for the rest of the process.
//
// configure(), defaultApp() and resetForTesting() belong to the main thread. An app is immutable
// once made, so a caller that holds one may read it anywhere.
class CSApp final : public NSObject {
public:
    static const Class& classObject();

    // Configures the default app from the settings file of the main bundle, and records
    // "cloud services: configure default app" in the platform journal. Raises a
    // CSAppConfigurationException, leaving no default app behind, when the settings file is missing
    // or invalid, and when the default app has been configured already (the one that exists stays).
    static void configure();

    // The default app, or absent before configure() has succeeded.
    static RefPtr<CSApp> defaultApp();

    // Forgets the default app, so that a test can configure it anew.
    static void resetForTesting();

    const std::string& projectId() const { return m_options.projectId; }
    const std::string& appId() const { return m_options.appId; }
    const CSOptions& options() const { return m_options; }

private:
    explicit CSApp(CSOptions options)
        : m_options(std::move(options))
    {
    }

    CSOptions m_options;
};
