/*
 * Describes the launch screen's script module to the script host through class methods answered by
 * hook names: its module name, its method queue and one exported method description, bound to the
 * instance method hide:reject:. The class enters itself in the module registry during static
 * initialization.
 */
#include "LSLaunchScreenModule.h"

#include "LSLaunchScreen.h"

#include "dispatch/DispatchQueue.h"
#include "scripthost/SHModuleRegistry.h"

#include <string>

namespace {

// The selector pieces in this string spell hide:reject:, the name under which the instance method
// is registered below.
constexpr SHExportedMethod hideMethod { "", "hide:(SHPromiseResolveBlock)resolve reject:(SHPromiseRejectBlock)reject",
    false };

} // namespace

const Class& LSLaunchScreenModule::classObject()
{
    static const Class& cls
        = ClassBuilder<LSLaunchScreenModule>("LSLaunchScreenModule", &NSObject::classObject(),
            [] { return initialize(adoptRef(*new LSLaunchScreenModule)); })
              .classMethod(SHModuleNameHook,
                  [](const Class&, std::string_view) { return std::any(std::string("LaunchScreen")); })
              .classMethod(SHMethodQueueHook,
                  [](const Class&, std::string_view) { return std::any(Ref<DispatchQueue>(DispatchQueue::main())); })
              .classMethod(std::string(SHExportPrefix) + "1",
                  [](const Class&, std::string_view) { return std::any(&hideMethod); })
              .instanceMethod<&LSLaunchScreenModule::hide>("hide:reject:")
              .registerClass();
    return cls;
}

void LSLaunchScreenModule::hide(SHPromiseResolveBlock& resolve, SHPromiseRejectBlock&)
{
    LSLaunchScreen::hide();
    // Resolves with null even when no launch screen showed, since hide() then does nothing; reject
    // is never called.
    resolve(nullptr);
}

namespace {
// Registered when the program image loads, before the script runtime reads the registry.
[[maybe_unused]] const bool registered = [] {
    SHModuleRegistry::registerModuleClass(LSLaunchScreenModule::classObject());
    return true;
}();
} // namespace
