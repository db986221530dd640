#pragma once

#include "NSObject.h"
#include "NSString.h"

#include <string_view>

// A time zone of the system's time-zone database, known by its identifier ("Europe/Paris").
// timeZoneWithName() answers absent for a name that the installed database does not know, so an
// NSTimeZone is never invalid. Immutable, so any thread may read it.
class NSTimeZone final : public NSObject {
public:
    static const Class& classObject();
    static RefPtr<NSTimeZone> timeZoneWithName(std::string_view name);

    // The identifier, the same string object each time.
    NSString& name() const { return m_name; }

    bool isEqual(const NSObject& other) const override;
    std::string description() const override { return m_name->utf8(); }

    // The folder of the database: $TZDIR, or /usr/share/zoneinfo.
    static std::string databaseFolder();

private:
    explicit NSTimeZone(Ref<NSString> name)
        : m_name(std::move(name))
    {
    }

    Ref<NSString> m_name;
};
