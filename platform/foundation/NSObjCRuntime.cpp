/*
 * Converts between class descriptors and their registered names, answering null for a null name.
 */
#include "NSObjCRuntime.h"

Ref<NSString> NSStringFromClass(const Class& cls) { return NSString::create(cls.name()); }

const Class* NSClassFromString(const NSString* name) { return name ? Class::lookup(name->utf8()) : nullptr; }
