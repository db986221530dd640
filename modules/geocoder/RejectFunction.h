#pragma once

#include "foundation/NSError.h"
#include "runtime/RTObject.h"
#include "runtime/Ref.h"
#include "scripthost/SHModule.h"

#include <optional>
#include <string>

// Keeps the host's reject callback of one getTimeZone call alive for as long as any part of the
// request still needs it. It holds nothing else, in particular no record of whether the promise
// has been settled. The method entry and the request's completion context each hold a reference;
// they let go on different threads (the module's queue, and wherever CoreLocation lets go of the
// completion handler), so whichever release comes last destroys the holder, and the callback
// reference with it, on its own thread.
class RejectCallbackHolder final : public RTObject {
public:
    // Takes over the module's own reference to the host's callback (a copy of the lent block).
    static Ref<RejectCallbackHolder> create(Ref<SHPromiseRejectBlock>&& callback);

    SHPromiseRejectBlock& callback() const { return m_callback; }

private:
    explicit RejectCallbackHolder(Ref<SHPromiseRejectBlock>&& callback)
        : m_callback(std::move(callback))
    {
    }

    const Ref<SHPromiseRejectBlock> m_callback;
};

// Turns the module's rejection into platform objects and hands them to the host's reject
// callback, once, on the calling thread. Each argument converts on its own: an absent code or
// message reaches the callback as null, a present one (even empty) as a new NSString with the
// same characters; an absent error as null, a present one as that same NSError. The arguments
// are borrowed and left as they were; the code, the message and the error reference that the
// adapter took are released in that order after the callback has returned.
void rejectAdapter(const std::optional<std::string>& code, const std::optional<std::string>& message, NSError* error,
    SHPromiseRejectBlock& callback);

// The module's way of rejecting a promise: rejectAdapter bound to a holder. Copying the function
// takes another reference to the holder and dropping a copy releases it; calling it takes none, so
// the caller keeps the function alive for the length of the call. Nothing guards against a second
// call: each call calls the host's callback again, and settling a promise once is the caller's
// duty. Any thread may call, copy or drop a function.
class RejectFunction {
public:
    // Adopts the holder reference that the maker owns.
    explicit RejectFunction(Ref<RejectCallbackHolder>&& holder)
        : m_holder(std::move(holder))
    {
    }

    void operator()(
        const std::optional<std::string>& code, const std::optional<std::string>& message, NSError* error) const
    {
        rejectAdapter(code, message, error, m_holder->callback());
    }

private:
    Ref<RejectCallbackHolder> m_holder;
};
