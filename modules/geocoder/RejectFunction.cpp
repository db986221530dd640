#include "modules/geocoder/RejectFunction.h"

Ref<RejectCallbackHolder> RejectCallbackHolder::create(Ref<SHPromiseRejectBlock>&& callback)
{
    return adoptRef(*new RejectCallbackHolder(std::move(callback)));
}

void rejectAdapter(const std::optional<std::string>& code, const std::optional<std::string>& message, NSError* error,
    SHPromiseRejectBlock& callback)
{
    RefPtr<NSString> codeObject;
    if (code)
        codeObject = NSString::create(*code);
    // Whether a message goes along depends on the message alone, not on whether a code came.
    RefPtr<NSString> messageObject;
    if (message)
        messageObject = NSString::create(*message);
    // Every error that the module passes already is a platform error object: it goes as itself.
    RefPtr<NSError> errorObject = error;

    callback(codeObject.get(), messageObject.get(), errorObject.get());

    // The callback borrowed all three; what it wanted to keep, it has retained.
    codeObject = nullptr;
    messageObject = nullptr;
    errorObject = nullptr;
}
