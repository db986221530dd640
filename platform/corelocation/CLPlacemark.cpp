/*
 * Registers CLPlacemark, makes placemarks that keep the given name and time zone, and describes
 * one as "name @ zone", with a placeholder for an absent part.
 */
#include "CLPlacemark.h"

const Class& CLPlacemark::classObject()
{
    static const Class& cls = ClassBuilder<CLPlacemark>("CLPlacemark", &NSObject::classObject()).registerClass();
    return cls;
}

Ref<CLPlacemark> CLPlacemark::create(NSString* name, NSTimeZone* timeZone)
{
    return adoptRef(*new CLPlacemark(name, timeZone));
}

std::string CLPlacemark::description() const
{
    return (m_name ? m_name->utf8() : std::string("(no name)")) + " @ "
        + (m_timeZone ? m_timeZone->name().utf8() : std::string("(no time zone)"));
}
