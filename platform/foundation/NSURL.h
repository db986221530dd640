#pragma once

#include "NSObject.h"

#include <string>
#include <string_view>

class NSString;

// An immutable absolute URL. URLWithString() parses the generic URI syntax (a scheme, then the
// rest of the reference with only URI characters and well-formed percent escapes) and answers
// absent for a string that is not such a URL. Immutable, so any thread may read it.
class NSURL final : public NSObject {
public:
    static const Class& classObject();

    static RefPtr<NSURL> URLWithString(std::string_view);
    // A file URL for an absolute path, percent-encoding what the URI syntax does not allow.
    static Ref<NSURL> fileURLWithPath(std::string_view absolutePath);

    const std::string& absoluteString() const { return m_absoluteString; }
    // The scheme in lower case, as the platform compares it.
    const std::string& scheme() const { return m_scheme; }
    // The authority's host, or empty.
    const std::string& host() const { return m_host; }
    // The percent-decoded path.
    std::string path() const;
    // The query without its "?", or empty.
    const std::string& query() const { return m_query; }
    bool isFileURL() const { return m_scheme == "file"; }

    bool isEqual(const NSObject& other) const override;
    std::string description() const override { return m_absoluteString; }

private:
    NSURL(std::string absoluteString, std::string scheme, std::string host, std::string path, std::string query);

    std::string m_absoluteString;
    std::string m_scheme;
    std::string m_host;
    std::string m_path;
    std::string m_query;
};
