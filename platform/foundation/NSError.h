#pragma once

#include "NSDictionary.h"
#include "NSObject.h"
#include "NSString.h"

#include <cstdint>
#include <string>

// An immutable error value: a domain, a signed integer code and optional user info.
class NSError final : public NSObject {
public:
    static const Class& classObject();
    // The platform's initWithDomain:code:userInfo:; the user info may be absent.
    static Ref<NSError> create(std::string_view domain, int64_t code, NSDictionary* userInfo = nullptr);

    const NSString& domain() const { return m_domain; }
    int64_t code() const { return m_code; }
    NSDictionary* userInfo() const { return m_userInfo.get(); }

    // The user info's description entry when it is a string, otherwise the platform's default:
    // "The operation couldn’t be completed. (DOMAIN error CODE.)". A new string each time.
    Ref<NSString> localizedDescription() const;

    std::string description() const override;

private:
    NSError(Ref<NSString> domain, int64_t code, RefPtr<NSDictionary> userInfo)
        : m_domain(std::move(domain))
        , m_code(code)
        , m_userInfo(std::move(userInfo))
    {
    }

    Ref<NSString> m_domain;
    int64_t m_code;
    RefPtr<NSDictionary> m_userInfo;
};

inline constexpr const char* NSLocalizedDescriptionKey = "NSLocalizedDescription";
