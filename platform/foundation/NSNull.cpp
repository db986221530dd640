/*
 * Registers the NSNull class under NSObject and hands out one shared instance, made on first use.
 */
#include "NSNull.h"

const Class& NSNull::classObject()
{
    static const Class& cls = ClassBuilder<NSNull>("NSNull", &NSObject::classObject()).registerClass();
    return cls;
}

NSNull& NSNull::null()
{
    static NSNull* instance = new NSNull; // Never released: the platform's singleton.
    return *instance;
}
