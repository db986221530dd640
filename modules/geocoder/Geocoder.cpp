#include "modules/geocoder/Geocoder.h"

#include "modules/geocoder/RejectFunction.h"
#include "modules/geocoder/ResolveFunction.h"
#include "modules/geocoder/TimeZoneRequest.h"

#include "scripthost/SHModuleRegistry.h"

#include <any>
#include <optional>
#include <string>
#include <string_view>

namespace {

// The host keeps this record's address and reads it again whenever it needs the method, so it
// lives in static storage and never changes. The empty name lets the host take the name from the
// signature text, up to its first colon.
constexpr SHExportedMethod getTimeZoneExport {
    "",
    "getTimeZone: (double)latitude longitude:(double)longitude resolve:(SHPromiseResolveBlock)resolve "
    "reject:(SHPromiseRejectBlock)reject",
    false,
};

} // namespace

const Class& Geocoder::classObject()
{
    static const Class& cls
        = ClassBuilder<Geocoder>(
            "Geocoder", &NSObject::classObject(), [] { return initialize(adoptRef(*new Geocoder)); })
              .classMethod(SHModuleNameHook, [](const Class&, std::string_view) -> std::any { return std::string(); })
              .classMethod(SHSetsUpOnMainQueueHook, [](const Class&, std::string_view) -> std::any { return true; })
              // The host calls every class method whose name starts with its export prefix; the
              // number only keeps the name unique among the class's class methods.
              .classMethod(std::string(SHExportPrefix) + "1",
                  [](const Class&, std::string_view) -> std::any { return &getTimeZoneExport; })
              .instanceMethod<&Geocoder::getTimeZone>("getTimeZone:longitude:resolve:reject:")
              .registerClass();
    return cls;
}

Geocoder& Geocoder::init() { return static_cast<Geocoder&>(NSObject::init()); }

void Geocoder::getTimeZone(
    double latitude, double longitude, SHPromiseResolveBlock& resolve, SHPromiseRejectBlock& reject)
{
    Ref<SHPromiseResolveBlock> resolveCopy = resolve.copy();
    Ref<SHPromiseRejectBlock> rejectCopy = reject.copy();
    // Optional only so that the two references go in a set order below.
    std::optional<ResolveFunction> resolveFunction { std::in_place,
        ResolveCallbackHolder::create(std::move(resolveCopy)) };
    std::optional<RejectFunction> rejectFunction { std::in_place, RejectCallbackHolder::create(std::move(rejectCopy)) };

    requestTimeZone(latitude, longitude, *resolveFunction, *rejectFunction);

    // The request's completion context has its own references by now; these are the entry's.
    resolveFunction.reset();
    rejectFunction.reset();
}

namespace {

// The module's registration with the script host, when the program image loads and before main()
// runs. The registry makes itself on first use and records the class without waiting.
[[maybe_unused]] const bool geocoderIsRegistered = [] {
    SHModuleRegistry::registerModuleClass(Geocoder::classObject());
    return true;
}();

} // namespace
