#pragma once

#include "foundation/NSError.h"
#include "foundation/NSObject.h"
#include "foundation/NSString.h"
#include "runtime/Block.h"
#include "runtime/MethodArgument.h"

#include <string>
#include <string_view>

// What the script host asks of a native module class.
//
// A module class derives from NSObject and from SHModule (its declaration that it is a module).
// The host finds everything else through the class descriptor, and looks each optional hook up
// before it uses it:
// - class method SHModuleNameHook: answers a std::string; empty means "use the class's plain name";
//   the host then strips its own class-name prefixes (SHModulePrefixes).
// - class method SHSetsUpOnMainQueueHook: answers a bool; true asks for the instance to be made
//   (and init run) on the main queue, before the bundle's first statement runs.
// - class method SHMethodQueueHook: answers a Ref<DispatchQueue> to run the module's methods on;
//   without it the host makes a serial queue for the module.
// - class methods whose names begin with SHExportPrefix: each answers a `const SHExportedMethod*`
//   (it is passed the class and its own selector, which it may disregard).
// - the remaining optional hooks are listed below; a module that has none of them is simply
//   never asked.
class SHModule {
public:
    virtual ~SHModule() = default;
};

// One script-callable method of a module, as its export method publishes it. Lives in static
// storage: the host keeps the address and reads the fields whenever it needs them.
struct SHExportedMethod {
    // The script-visible name; empty: the signature text up to its first colon, trimmed.
    const char* scriptName;
    // "selectorPart:(Type)name selectorPart:(Type)name ...".
    const char* signature;
    // True: the host calls it on the JavaScript thread and takes its value back.
    bool isSynchronous;
};

// The promise callbacks that the host lends a promise method for the length of its call. A method
// that settles later copies them (Block::copy()). Either may be called from any thread; the host
// carries the result to the JavaScript thread. The arguments are borrowed: a callback that keeps one
// takes its own reference. Null stands for an absent value.
using SHPromiseResolveBlock = Block<void(NSObject* result)>;
using SHPromiseRejectBlock = Block<void(NSString* code, NSString* message, NSError* error)>;

template <> struct RuntimeTypeName<SHPromiseResolveBlock> {
    static std::string value() { return "SHPromiseResolveBlock"; }
};

template <> struct RuntimeTypeName<SHPromiseRejectBlock> {
    static std::string value() { return "SHPromiseRejectBlock"; }
};

// The prefix that both promise callback type names share; a signature that names it anywhere is a
// promise method.
inline constexpr std::string_view SHPromiseTypePrefix = "SHPromise";

// Class-level methods whose names begin with this are export methods.
inline constexpr std::string_view SHExportPrefix = "__sh_export__";

// Hook names, as registered in a module's class descriptor.
//
// Of the optional hooks below, this host uses these, each only when the class has it:
// - SHConstantsHook (class method): answers a Ref<NSDictionary> whose entries become properties of
//   the module's script object, read once per script runtime.
// - SHDidSetUpHook (instance method, no parameters): called once, right after the instance has been
//   made and init has run, on the thread that made it.
// - SHInvalidateHook (instance method, no parameters): called on the module's method queue when the
//   script runtime that made the instance is torn down (a reload, or the end of the host).
// The others name roles that this host does not have (a list of further methods, batches, frame
// updates, back-references to host objects); it never calls them, and it hands modules no queue
// and no reference of its own.
inline constexpr const char* SHModuleNameHook = "scriptModuleName";
inline constexpr const char* SHSetsUpOnMainQueueHook = "setsUpOnMainQueue";
inline constexpr const char* SHMethodQueueHook = "methodQueue";
inline constexpr const char* SHConstantsHook = "constantsForScripts";
inline constexpr const char* SHExtraMethodsHook = "additionalMethodsForScripts";
// Instance-level optional hooks.
inline constexpr const char* SHBatchDidCompleteHook = "batchDidComplete";
inline constexpr const char* SHDidSetUpHook = "moduleDidSetUp";
inline constexpr const char* SHInvalidateHook = "invalidateModule";
inline constexpr const char* SHSetHostHook = "setHost:";
inline constexpr const char* SHSetModuleRegistryHook = "setModuleRegistry:";
inline constexpr const char* SHSetViewRegistryHook = "setViewRegistry:";
inline constexpr const char* SHSetBundleManagerHook = "setBundleManager:";
inline constexpr const char* SHSetCallableScriptModulesHook = "setCallableScriptModules:";
inline constexpr const char* SHFrameUpdateHook = "didUpdateFrame:";

// The host's own class-name prefixes, stripped from derived module names.
inline constexpr std::string_view SHModulePrefixes[] = { "SH" };
