#include "modules/geocoder/ResolveFunction.h"

#include "foundation/NSObjectFromValue.h"

Ref<ResolveCallbackHolder> ResolveCallbackHolder::create(Ref<SHPromiseResolveBlock>&& callback)
{
    return adoptRef(*new ResolveCallbackHolder(std::move(callback)));
}

void resolveAdapter(const std::any& value, SHPromiseResolveBlock& callback)
{
    RefPtr<NSObject> argument;
    if (value.has_value())
        argument = NSObjectFromValue(value);
    callback(argument.get());
    // The callback borrowed the argument; one it wanted to keep, it has retained.
    argument = nullptr;
}
