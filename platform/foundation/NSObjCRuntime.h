#pragma once

#include "NSString.h"
#include "runtime/Class.h"

// The plain name of a class, exactly as it was registered ("AppDelegate").
Ref<NSString> NSStringFromClass(const Class&);
// The class of that name, if it has been obtained before; absent otherwise.
const Class* NSClassFromString(const NSString*);
