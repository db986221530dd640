#pragma once

#include "NSObject.h"
#include "NSString.h"
#include "NSURL.h"

#include <string_view>

// A user activity handed to the application to continue: its type and, for web browsing, the
// web page's URL. Set up by its maker before it is handed on; read-only afterwards.
class NSUserActivity final : public NSObject {
public:
    static const Class& classObject();
    static Ref<NSUserActivity> create(std::string_view activityType, NSURL* webpageURL = nullptr);

    const NSString& activityType() const { return m_activityType; }
    NSURL* webpageURL() const { return m_webpageURL.get(); }

private:
    NSUserActivity(Ref<NSString> type, RefPtr<NSURL> url)
        : m_activityType(std::move(type))
        , m_webpageURL(std::move(url))
    {
    }

    Ref<NSString> m_activityType;
    RefPtr<NSURL> m_webpageURL;
};

inline constexpr const char* NSUserActivityTypeBrowsingWeb = "NSUserActivityTypeBrowsingWeb";
