#pragma once

#include "NSObject.h"

#include <string>
#include <string_view>

// An immutable string of UTF-8 text. An empty NSString is present: only a null NSString* is
// absent. Immutable, so any thread may read it.
class NSString final : public NSObject {
public:
    static const Class& classObject();
    static Ref<NSString> create(std::string_view utf8 = {});

    const std::string& utf8() const { return m_utf8; }
    size_t length() const { return m_utf8.size(); }
    bool isEmpty() const { return m_utf8.empty(); }

    bool isEqual(const NSObject& other) const override;
    bool isEqualToString(std::string_view other) const { return m_utf8 == other; }
    std::string description() const override { return m_utf8; }

private:
    explicit NSString(std::string utf8)
        : m_utf8(std::move(utf8))
    {
    }

    std::string m_utf8;
};

// Equal when both are absent, or both present with the same characters.
bool NSStringsEqual(const NSString* a, const NSString* b);
