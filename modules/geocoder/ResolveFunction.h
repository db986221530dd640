#pragma once

#include "runtime/RTObject.h"
#include "runtime/Ref.h"
#include "scripthost/SHModule.h"

#include <any>

// Keeps the host's resolve callback of one getTimeZone call alive for as long as any part of the
// request still needs it. It holds nothing else, in particular no record of whether the promise
// has been settled. The method entry and the request's completion context each hold a reference;
// they let go on different threads (the module's queue, and wherever CoreLocation lets go of the
// completion handler), so whichever release comes last destroys the holder, and the callback
// reference with it, on its own thread.
class ResolveCallbackHolder final : public RTObject {
public:
    // Takes over the module's own reference to the host's callback (a copy of the lent block).
    static Ref<ResolveCallbackHolder> create(Ref<SHPromiseResolveBlock>&& callback);

    SHPromiseResolveBlock& callback() const { return m_callback; }

private:
    explicit ResolveCallbackHolder(Ref<SHPromiseResolveBlock>&& callback)
        : m_callback(std::move(callback))
    {
    }

    const Ref<SHPromiseResolveBlock> m_callback;
};

// Turns the module's result into a platform object and hands it to the host's resolve callback,
// once, on the calling thread. An empty std::any is an absent result and reaches the callback as
// null; a present one goes through the platform's general conversion (an empty string stays an
// empty NSString). The value is borrowed and left as it was; what the adapter made is released
// after the callback has returned.
void resolveAdapter(const std::any& value, SHPromiseResolveBlock& callback);

// The module's way of resolving a promise: resolveAdapter bound to a holder. Copying the function
// takes another reference to the holder and dropping a copy releases it; calling it takes none, so
// the caller keeps the function alive for the length of the call. Nothing guards against a second
// call: each call calls the host's callback again, and settling a promise once is the caller's
// duty. Any thread may call, copy or drop a function.
class ResolveFunction {
public:
    // Adopts the holder reference that the maker owns.
    explicit ResolveFunction(Ref<ResolveCallbackHolder>&& holder)
        : m_holder(std::move(holder))
    {
    }

    void operator()(const std::any& value) const { resolveAdapter(value, m_holder->callback()); }

private:
    Ref<ResolveCallbackHolder> m_holder;
};
