/*
 * Registers the array class and implements bounds-checked access, element-wise equality and a
 * parenthesized description.
 */
#include "NSArray.h"

#include "runtime/NSException.h"

const Class& NSArray::classObject()
{
    static const Class& cls = ClassBuilder<NSArray>("NSArray", &NSObject::classObject()).registerClass();
    return cls;
}

Ref<NSArray> NSArray::create(std::vector<Ref<NSObject>> objects) { return adoptRef(*new NSArray(std::move(objects))); }

NSObject& NSArray::objectAtIndex(size_t index) const
{
    // An index equal to count is already past the end; for a 3-element array, index 3 raises.
    if (index >= m_objects.size()) {
        NSException::raise(NSRangeException,
            "index " + std::to_string(index) + " beyond bounds of an array of " + std::to_string(m_objects.size()));
    }
    return m_objects[index].get();
}

bool NSArray::isEqual(const NSObject& other) const
{
    auto* array = dynamic_cast<const NSArray*>(&other);
    // A non-array, or an array of a different length, is unequal without comparing any elements.
    if (!array || array->count() != count())
        return false;
    for (size_t i = 0; i < count(); ++i) {
        if (!m_objects[i]->isEqual(array->m_objects[i].get()))
            return false;
    }
    return true;
}

std::string NSArray::description() const
{
    std::string text = "(";
    for (size_t i = 0; i < m_objects.size(); ++i)
        text += (i ? ", " : "") + m_objects[i]->description();
    return text + ")";
}
