/*
 * Registers the UIResponder class descriptor once, as a subclass of NSObject.
 */
#include "UIResponder.h"

const Class& UIResponder::classObject()
{
    static const Class& cls = ClassBuilder<UIResponder>("UIResponder", &NSObject::classObject()).registerClass();
    return cls;
}
