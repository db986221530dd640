/*
 * Registers the root class with no superclass, whose factory makes a plain NSObject and runs
 * init() on it; its description shows the object's address.
 */
#include "NSObject.h"

#include <cstdio>

const Class& NSObject::classObject()
{
    static const Class& cls = ClassBuilder<NSObject>("NSObject", nullptr, [] {
        return initialize(adoptRef(*new NSObject));
    }).registerClass();
    return cls;
}

Ref<NSObject> NSObject::create() { return adoptRef(*new NSObject); }

std::string NSObject::description() const
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "<NSObject: %p>", static_cast<const void*>(this));
    return buffer;
}
