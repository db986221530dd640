#pragma once

#include "runtime/Class.h"
#include "runtime/RTObject.h"
#include "runtime/Ref.h"
#include "runtime/RefPtr.h"

#include <string>

// The root class of Foundation. Every platform object the shell sees is an NSObject; counts are
// atomic (RTObject), so any thread may hold one. Plain NSObjects hold no state.
class NSObject : public RTObject {
public:
    static const Class& classObject();
    static Ref<NSObject> create();

    // The platform's initializer: answers the initialized instance (the receiver itself here).
    // Subclasses that override it call it first.
    virtual NSObject& init() { return *this; }

    virtual bool isEqual(const NSObject& other) const { return this == &other; }
    virtual std::string description() const;

    // The usual factory of a class descriptor: a new instance, then init(). The instance is
    // allocated by the caller, who may reach a private constructor.
    static Ref<RTObject> initialize(Ref<NSObject> allocated) { return Ref<RTObject>(allocated->init()); }

protected:
    NSObject() = default;
};
