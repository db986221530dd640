/*
 * Declares the number object, whose variant keeps the kind it was made with, so equality and text
 * depend on that kind.
 */
#pragma once

#include "NSObject.h"

#include <cstdint>
#include <variant>

// An immutable number: a boolean, a signed integer or a double, kept exactly as given.
class NSNumber final : public NSObject {
public:
    static const Class& classObject();
    static Ref<NSNumber> numberWithBool(bool);
    static Ref<NSNumber> numberWithInteger(int64_t);
    static Ref<NSNumber> numberWithDouble(double);

    bool isBool() const { return std::holds_alternative<bool>(m_value); }
    // A bool is not an integer here, because the variant holds bool as its own alternative.
    bool isInteger() const { return std::holds_alternative<int64_t>(m_value); }
    bool boolValue() const;
    int64_t integerValue() const;
    double doubleValue() const;

    bool isEqual(const NSObject& other) const override;
    std::string description() const override;

private:
    using Value = std::variant<bool, int64_t, double>;
    // Private, so numbers come only from the three factories.
    explicit NSNumber(Value value)
        : m_value(value)
    {
    }

    Value m_value;
};
