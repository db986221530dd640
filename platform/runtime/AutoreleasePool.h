#pragma once

#include "RTObject.h"
#include "Ref.h"

#include <vector>

// An autorelease scope. Scopes nest per thread; an object autoreleased while a scope is open is
// released when the innermost open scope on that thread closes, in the order it was added. A
// scope belongs to the thread that opened it and must close on that thread, innermost first,
// which RAII guarantees. The main loop opens and closes one scope per turn.
class AutoreleasePool {
public:
    AutoreleasePool();
    ~AutoreleasePool();
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

    // Hands the reference to the innermost open scope and lends the object to the caller until
    // that scope closes. With no scope open the object is leaked, as on the platform; the runtime
    // reports it on standard error.
    template <typename T> static T& autorelease(Ref<T>&& object)
    {
        T& borrowed = object.get();
        add(*object.leakRef());
        return borrowed;
    }

    // How many scopes are open on the calling thread.
    static size_t depth();

private:
    static void add(const RTObject&);

    std::vector<const RTObject*> m_objects;
    AutoreleasePool* m_outer;
};
