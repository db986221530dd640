#pragma once

#include "NSObject.h"

#include <any>

// The platform's general conversion of a value to a platform object, by the value's type at run
// time: a string (std::string, std::string_view or a C string) becomes an NSString with the same
// characters; a bool, an int, an int64_t or a double becomes an NSNumber of that kind. The caller
// owns the new object, and the value is left as it was. A value of any other type, an empty
// std::any or a null C string raises NSInvalidArgumentException: there is no object to stand for
// it. Keeps no state, so any thread may call it.
Ref<NSObject> NSObjectFromValue(const std::any& value);
