/*
 * Converts a std::any to a platform object by testing its held type against each supported type in
 * turn, the first match deciding.
 */
#include "NSObjectFromValue.h"

#include "NSNumber.h"
#include "NSString.h"

#include "runtime/NSException.h"

#include <cstdint>
#include <string>
#include <string_view>

Ref<NSObject> NSObjectFromValue(const std::any& value)
{
    if (!value.has_value())
        NSException::raise(NSInvalidArgumentException, "there is no value to convert to a platform object");
    // std::any_cast through a pointer answers null unless the held type matches exactly, so a
    // float or an unsigned int falls through every test to the final raise.
    if (auto* string = std::any_cast<std::string>(&value))
        return NSString::create(*string);
    if (auto* view = std::any_cast<std::string_view>(&value))
        return NSString::create(*view);
    if (auto* text = std::any_cast<const char*>(&value)) {
        // This checks the C string held, not the any, which is already known to hold a value.
        if (!*text)
            NSException::raise(NSInvalidArgumentException, "a null C string cannot be converted to a platform object");
        return NSString::create(*text);
    }
    if (auto* flag = std::any_cast<bool>(&value))
        return NSNumber::numberWithBool(*flag);
    if (auto* integer = std::any_cast<int>(&value))
        return NSNumber::numberWithInteger(*integer);
    if (auto* integer = std::any_cast<int64_t>(&value))
        return NSNumber::numberWithInteger(*integer);
    if (auto* number = std::any_cast<double>(&value))
        return NSNumber::numberWithDouble(*number);
    // The message names the type as the implementation reports it through type_info::name().
    NSException::raise(NSInvalidArgumentException,
        std::string("a value of type ") + value.type().name() + " cannot be converted to a platform object");
}
