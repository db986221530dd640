/*
 * Builds NSNumbers from a bool, an integer or a double, and converts among the three kinds with
 * std::visit over the stored variant.
 */
#include "NSNumber.h"

#include <cstdio>

const Class& NSNumber::classObject()
{
    static const Class& cls = ClassBuilder<NSNumber>("NSNumber", &NSObject::classObject()).registerClass();
    return cls;
}

Ref<NSNumber> NSNumber::numberWithBool(bool value) { return adoptRef(*new NSNumber(Value(value))); }

Ref<NSNumber> NSNumber::numberWithInteger(int64_t value) { return adoptRef(*new NSNumber(Value(value))); }

Ref<NSNumber> NSNumber::numberWithDouble(double value) { return adoptRef(*new NSNumber(Value(value))); }

bool NSNumber::boolValue() const
{
    // Every kind is tested against zero, so 0.0 reads as false and 0.5 as true.
    return std::visit([](auto value) { return value != 0; }, m_value);
}

int64_t NSNumber::integerValue() const
{
    // The cast truncates a double toward zero: 2.9 gives 2.
    return std::visit([](auto value) { return static_cast<int64_t>(value); }, m_value);
}

double NSNumber::doubleValue() const
{
    return std::visit([](auto value) { return static_cast<double>(value); }, m_value);
}

bool NSNumber::isEqual(const NSObject& other) const
{
    auto* number = dynamic_cast<const NSNumber*>(&other);
    if (!number)
        return false;
    // Two integers compare exactly; any other pairing, a bool included, compares as doubles, so
    // true equals the integer 1 and the integer 2 equals 2.0.
    if (isInteger() && number->isInteger())
        return integerValue() == number->integerValue();
    return doubleValue() == number->doubleValue();
}

std::string NSNumber::description() const
{
    if (isBool())
        return boolValue() ? "1" : "0";
    if (isInteger())
        return std::to_string(integerValue());
    char buffer[32];
    // Seventeen significant digits let the text read back as the same double: 0.1 prints as
    // 0.10000000000000001.
    std::snprintf(buffer, sizeof buffer, "%.17g", doubleValue());
    return buffer;
}
