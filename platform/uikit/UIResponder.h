#pragma once

#include "foundation/NSObject.h"

// The base of objects that take part in the application's event handling: the application, its
// delegate, views and controllers. Holds no state of its own; lives on the main thread.
class UIResponder : public NSObject {
public:
    static const Class& classObject();

protected:
    UIResponder() = default;
};
