#pragma once

#include "foundation/NSObject.h"
#include "foundation/NSString.h"
#include "foundation/NSTimeZone.h"

// One answer of reverse geocoding: the name of a place and the time zone in force there. Either
// may be absent (a place far from any known one has no time zone). Immutable, so any thread may
// read it.
class CLPlacemark final : public NSObject {
public:
    static const Class& classObject();
    static Ref<CLPlacemark> create(NSString* name, NSTimeZone* timeZone);

    NSString* name() const { return m_name.get(); }
    NSTimeZone* timeZone() const { return m_timeZone.get(); }

    std::string description() const override;

private:
    CLPlacemark(RefPtr<NSString> name, RefPtr<NSTimeZone> timeZone)
        : m_name(std::move(name))
        , m_timeZone(std::move(timeZone))
    {
    }

    const RefPtr<NSString> m_name;
    const RefPtr<NSTimeZone> m_timeZone;
};
