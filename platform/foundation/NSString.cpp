/*
 * Registers the string class with a factory that makes an empty string; equality compares the
 * UTF-8 bytes exactly.
 */
#include "NSString.h"

const Class& NSString::classObject()
{
    static const Class& cls = ClassBuilder<NSString>("NSString", &NSObject::classObject(), [] {
        return initialize(create());
    }).registerClass();
    return cls;
}

Ref<NSString> NSString::create(std::string_view utf8) { return adoptRef(*new NSString(std::string(utf8))); }

bool NSString::isEqual(const NSObject& other) const
{
    auto* string = dynamic_cast<const NSString*>(&other);
    return string && string->m_utf8 == m_utf8;
}

bool NSStringsEqual(const NSString* a, const NSString* b)
{
    // A null pointer equals only another null pointer.
    if (!a || !b)
        return a == b;
    return a->isEqual(*b);
}
