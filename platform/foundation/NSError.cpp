/*
 * Registers the error class and builds an error's text, preferring a description string from the
 * user info.
 */
#include "NSError.h"

const Class& NSError::classObject()
{
    static const Class& cls = ClassBuilder<NSError>("NSError", &NSObject::classObject()).registerClass();
    return cls;
}

Ref<NSError> NSError::create(std::string_view domain, int64_t code, NSDictionary* userInfo)
{
    return adoptRef(*new NSError(NSString::create(domain), code, userInfo));
}

Ref<NSString> NSError::localizedDescription() const
{
    if (m_userInfo) {
        // A value under the key that is not an NSString falls through to the default text.
        if (auto* text = dynamic_cast<NSString*>(m_userInfo->objectForKey(NSLocalizedDescriptionKey)))
            return NSString::create(text->utf8());
    }
    // For example, domain "X" with code -1 gives "The operation couldn’t be completed. (X error
    // -1.)".
    return NSString::create(
        "The operation couldn\u2019t be completed. (" + m_domain->utf8() + " error " + std::to_string(m_code) + ".)");
}

std::string NSError::description() const
{
    return "Error Domain=" + m_domain->utf8() + " Code=" + std::to_string(m_code) + " \""
        + localizedDescription()->utf8() + "\"";
}
