#pragma once

#include "NSObject.h"
#include "NSURL.h"

#include <string>
#include <string_view>

// A bundle: a folder on disk whose top-level files are its resources. The main bundle is the
// folder that holds the running executable, as in an application package; a test may point it
// at any folder. Bundles are immutable; lookups read the disk afresh each time, from any thread.
class NSBundle final : public NSObject {
public:
    static const Class& classObject();

    static Ref<NSBundle> mainBundle();
    static Ref<NSBundle> bundleWithPath(std::string_view folder);

    // Points mainBundle() at a folder; an empty path restores the executable's folder.
    static void setMainBundlePathForTesting(std::string_view folder);

    const std::string& bundlePath() const { return m_path; }

    // The file URL of the top-level resource NAME.EXTENSION, or absent when there is no such
    // regular file. An empty extension looks NAME up as it stands.
    RefPtr<NSURL> URLForResource(std::string_view name, std::string_view extension) const;

private:
    explicit NSBundle(std::string path)
        : m_path(std::move(path))
    {
    }

    std::string m_path;
};
