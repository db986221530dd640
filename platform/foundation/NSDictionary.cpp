/*
 * Registers the dictionary class and implements key lookup, order-independent equality and a
 * sorted description over a std::map.
 */
#include "NSDictionary.h"

const Class& NSDictionary::classObject()
{
    static const Class& cls = ClassBuilder<NSDictionary>("NSDictionary", &NSObject::classObject()).registerClass();
    return cls;
}

Ref<NSDictionary> NSDictionary::create(Storage entries) { return adoptRef(*new NSDictionary(std::move(entries))); }

NSObject* NSDictionary::objectForKey(std::string_view key) const
{
    // The transparent std::less<> comparator lets find take the string_view directly, without
    // building a std::string.
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : it->second.ptr();
}

bool NSDictionary::isEqual(const NSObject& other) const
{
    auto* dictionary = dynamic_cast<const NSDictionary*>(&other);
    // Equal counts, plus every one of our keys found with an equal value, mean both dictionaries
    // have the same key set, because map keys are unique.
    if (!dictionary || dictionary->count() != count())
        return false;
    for (auto& [key, value] : m_entries) {
        NSObject* theirs = dictionary->objectForKey(key);
        if (!theirs || !value->isEqual(*theirs))
            return false;
    }
    return true;
}

std::string NSDictionary::description() const
{
    std::string text = "{";
    bool first = true;
    for (auto& [key, value] : m_entries) {
        // The map iterates in key order, so the output is sorted; for example, "{a = 1, b = 2}".
        text += (first ? "" : ", ") + key + " = " + value->description();
        first = false;
    }
    return text + "}";
}
