/*
 * Runs the script bundle in a JavaScriptCore context that lives on the runtime's own JavaScript
 * thread. start() posts context creation to that thread, then uses the main queue to make the
 * main-queue module instances, then posts the bundle load. runApplication() and deliverURL() post
 * work that runs in posting order after those tasks. Script calls into modules are checked and
 * converted here and run on each module's method queue. Promise methods are tracked by a numeric
 * ID in m_pendingPromises and settled back on the JavaScript thread. invalidate() asks the thread
 * to run tearDownContext() last, which unprotects every kept engine value before the context is
 * released.
 */
#include "SHScriptRuntime.h"

#include "SHModule.h"
#include "SHScriptValue.h"

#include "foundation/NSNull.h"
#include "foundation/NSNumber.h"
#include "runtime/MainThread.h"
#include "runtime/PlatformJournal.h"

#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>

// Exported by the engine's library but not declared in its headers; the build checks that it
// links. The engine calls the function with (promise, reason) for each rejection that nothing
// handled by the end of a microtask drain.
// The engine's library exports this without declaring it in its C headers. The engine's
// memory-pressure handler, made the first time a full collection runs, reads the main run loop;
// without this call nothing ever makes that loop and the handler dereferences nothing.
namespace WTF {
void initializeMainThread();
}

extern "C" JS_EXPORT void JSGlobalContextSetUnhandledRejectionCallback(
    JSGlobalContextRef, JSObjectRef function, JSValueRef* exception);

namespace {

// Each line is flushed at once, so buffered output shows up as soon as it is written and in the
// order it was written.
void writeLine(FILE* stream, const std::string& line)
{
    std::string text = line + "\n";
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

void reportError(const std::string& text) { writeLine(stderr, "script host: " + text); }

// Joins the first `count` entries with ", ", so count must not exceed names.size(); for {"lat",
// "lon", "zoom"} and 2 the result is "lat, lon".
std::string joinedNames(const std::vector<std::string>& names, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += (i ? ", " : "") + names[i];
    return text;
}

// Example: 1 gives "1 argument", while 0 and 3 give "0 arguments" and "3 arguments".
std::string argumentCountText(size_t count)
{
    return std::to_string(count) + (count == 1 ? " argument" : " arguments");
}

// typeName must not be empty because front() is read. "object" becomes "an object" and "string"
// becomes "a string", while undefined and null stay bare, as in "not null".
std::string withArticle(const std::string& typeName)
{
    if (typeName == "undefined" || typeName == "null")
        return typeName;
    bool vowel = std::strchr("aeiou", typeName.front()) != nullptr;
    return (vowel ? "an " : "a ") + typeName;
}

} // namespace

const Class& SHScriptRuntime::classObject()
{
    // A function-local static, so the class is registered once, on the first call, and later calls
    // return the same registration.
    static const Class& cls
        = ClassBuilder<SHScriptRuntime>("SHScriptRuntime", &NSObject::classObject()).registerClass();
    return cls;
}

Ref<SHScriptRuntime> SHScriptRuntime::create(
    RefPtr<NSURL> bundleURL, std::vector<Ref<SHModuleData>> modules, Client client)
{
    // adoptRef takes over the single reference that new made, so the caller's Ref is the only
    // owner.
    return adoptRef(*new SHScriptRuntime(std::move(bundleURL), std::move(modules), std::move(client)));
}

// The thread exists from construction, but nothing is posted to it until start(), so no context
// exists before then.
SHScriptRuntime::SHScriptRuntime(RefPtr<NSURL> bundleURL, std::vector<Ref<SHModuleData>> modules, Client client)
    : m_thread(SHJavaScriptThread::create("com.quillmarsh.scripthost.javascript"))
    , m_bundleURL(std::move(bundleURL))
    , m_modules(std::move(modules))
    , m_client(std::move(client))
{
    ASSERT_MAIN_THREAD();
}

SHScriptRuntime::~SHScriptRuntime()
{
    // invalidate() asserts the main thread, so an owner that never invalidates must drop the last
    // reference on the main thread.
    if (m_isValid)
        invalidate();
}

SHModuleData* SHScriptRuntime::moduleNamed(std::string_view name) const
{
    // Linear search that returns the first record whose name matches exactly, or nullptr when none
    // does.
    for (auto& module : m_modules) {
        if (module->name() == name)
            return module.ptr();
    }
    return nullptr;
}

void SHScriptRuntime::start()
{
    ASSERT_MAIN_THREAD();
    // A second call to start(), or a call after invalidate(), does nothing, so the context is
    // never created twice.
    if (!m_isValid || m_isStarted)
        return;
    m_isStarted = true;
    // Once per process, on the main thread, before the engine first runs.
    static std::once_flag engineMainThreadInitialized;
    std::call_once(engineMainThreadInitialized, [] { WTF::initializeMainThread(); });
    // The runtime shuts its thread down before it goes, so every task the thread accepts finds it alive.
    m_thread->post([this] { createContext(); });
    // The instances that set up on the main queue exist before the bundle's first statement: the
    // bundle is posted only once they have been made.
    DispatchQueue::main().async([self = Ref<SHScriptRuntime>(*this)] {
        // invalidate() may run between start() and this main-queue task; in that case no instance
        // is made and the bundle is never posted.
        if (!self->m_isValid)
            return;
        for (auto& module : self->m_modules) {
            if (module->setsUpOnMainQueue())
                module->instance();
        }
        // Posted after createContext on the same thread, so loadBundle finds m_context and the
        // globals already installed.
        self->m_thread->post([runtime = self.ptr()] { runtime->loadBundle(); });
    });
}

void SHScriptRuntime::runApplication(const std::string& moduleName, NSDictionary* initialProperties)
{
    ASSERT_MAIN_THREAD();
    // The check runs on the JavaScript thread, where m_bundleHasRun is written, so no lock is
    // needed. The RefPtr keeps the dictionary alive until the task runs or is dropped.
    m_thread->post([this, moduleName, properties = RefPtr<NSDictionary>(initialProperties)] {
        if (m_bundleHasRun)
            runApplicationNow(moduleName, properties.get());
        else
            m_waitingApplications.emplace_back(moduleName, properties);
    });
}

void SHScriptRuntime::deliverURL(const std::string& absoluteURL)
{
    // Can be called from any thread; dispatchURL itself handles a missing context or an empty
    // listener list.
    m_thread->post([this, absoluteURL] { dispatchURL(absoluteURL); });
}

void SHScriptRuntime::evaluateScriptForTesting(std::string source)
{
    m_thread->post([this, source = std::move(source)] {
        // After tearDownContext m_context is null, so a test script that arrives late is skipped.
        if (!m_context)
            return;
        SHScriptValue::String script(source);
        SHScriptValue::String url("test-script");
        JSValueRef exception = nullptr;
        if (!JSEvaluateScript(m_context, script.get(), nullptr, url.get(), 1, &exception))
            reportException("uncaught error in a test script", exception);
    });
}

void SHScriptRuntime::invalidate()
{
    ASSERT_MAIN_THREAD();
    if (!m_isValid)
        return;
    m_isValid = false;
    // The client is cleared before shutdown so that its callback and anything it captured are
    // released on the main thread.
    m_client = {};
    // The thread runs what was posted before this, then the teardown, and refuses the rest.
    m_thread->shutDown([this] { tearDownContext(); });
    // Module records are invalidated on the main thread right after shutdown is requested, without
    // waiting for the teardown to run.
    for (auto& module : m_modules)
        module->invalidate();
}

// JavaScript thread from here on.

JSValueRef SHScriptRuntime::callNativeFunction(JSContextRef ctx, JSObjectRef function, JSObjectRef thisObject,
    size_t argumentCount, const JSValueRef arguments[], JSValueRef* exception)
{
    // The private data is the heap NativeFunction that makeFunction attached; an object of this
    // class without one just yields undefined.
    auto* native = static_cast<NativeFunction*>(JSObjectGetPrivate(function));
    if (!native)
        return JSValueMakeUndefined(ctx);
    JSValueRef result = (*native)(ctx, thisObject, argumentCount, arguments, exception);
    // A null result with *exception set tells the engine to throw. A null result without an
    // exception is turned into undefined, so a callback may return nullptr in either case.
    return result ? result : (*exception ? nullptr : JSValueMakeUndefined(ctx));
}

void SHScriptRuntime::finalizeNativeFunction(JSObjectRef function)
{
    // The collector calls this when the function object dies; this is where the NativeFunction
    // allocated in makeFunction is freed.
    delete static_cast<NativeFunction*>(JSObjectGetPrivate(function));
}

JSObjectRef SHScriptRuntime::makeFunction(NativeFunction function)
{
    // The JS object owns the new NativeFunction from here on. This needs m_context and
    // m_functionClass, so it works only after createContext has made both.
    return JSObjectMake(m_context, m_functionClass, new NativeFunction(std::move(function)));
}

void SHScriptRuntime::createContext()
{
    assert(m_thread->isCurrent());
    JSClassDefinition definition = kJSClassDefinitionEmpty;
    definition.className = "HostFunction";
    definition.callAsFunction = callNativeFunction;
    definition.finalize = finalizeNativeFunction;
    // The class is made before the context because installGlobals, called next, builds every host
    // function from it.
    m_functionClass = JSClassCreate(&definition);
    m_context = JSGlobalContextCreate(nullptr);
    installGlobals();
}

void SHScriptRuntime::installGlobals()
{
    JSContextRef ctx = m_context;
    JSObjectRef global = JSContextGetGlobalObject(ctx);

    // Builds one printer per stream. log goes to stdout, while warn and error go to stderr. Values
    // are converted with consoleText and joined with single spaces, so log(1, "a") prints "1 a".
    auto consoleFunction = [this](FILE* stream) {
        return makeFunction(
            [stream](JSContextRef c, JSObjectRef, size_t count, const JSValueRef values[], JSValueRef*) {
                std::string line;
                for (size_t i = 0; i < count; ++i)
                    line += (i ? " " : "") + SHScriptValue::consoleText(c, values[i]);
                writeLine(stream, line);
                return JSValueMakeUndefined(c);
            });
    };
    JSObjectRef console = JSObjectMake(ctx, nullptr, nullptr);
    SHScriptValue::setProperty(ctx, console, "log", consoleFunction(stdout));
    SHScriptValue::setProperty(ctx, console, "warn", consoleFunction(stderr));
    SHScriptValue::setProperty(ctx, console, "error", consoleFunction(stderr));
    SHScriptValue::setProperty(ctx, global, "console", console);

    JSObjectRef host = JSObjectMake(ctx, nullptr, nullptr);
    SHScriptValue::setProperty(ctx, host, "registerComponent",
        makeFunction([this](JSContextRef c, JSObjectRef, size_t count, const JSValueRef values[],
                         JSValueRef* exception) -> JSValueRef {
            // A bad call sets a TypeError and returns nullptr, which callNativeFunction passes on
            // as a throw.
            if (count < 2 || !JSValueIsString(c, values[0]) || !JSValueIsObject(c, values[1])
                || !JSObjectIsFunction(c, JSValueToObject(c, values[1], nullptr))) {
                *exception = SHScriptValue::makeTypeError(
                    c, "host.registerComponent takes a name (a string) and a component (a function)");
                return nullptr;
            }
            std::string name = SHScriptValue::toString(c, values[0]);
            JSObjectRef component = JSValueToObject(c, values[1], nullptr);
            // The map holds a raw pointer the collector cannot see, so the component is protected
            // while it is kept. Protecting before unprotecting the old entry means re-registering
            // the same function under the same name leaves it protected once.
            JSValueProtect(c, component);
            if (auto it = m_components.find(name); it != m_components.end()) {
                JSValueUnprotect(c, it->second);
                it->second = component;
            } else {
                m_components.emplace(name, component);
            }
            PlatformJournal::record("script host: component registered " + name);
            return JSValueMakeUndefined(c);
        }));

    auto listenerArgument = [](JSContextRef c, size_t count, const JSValueRef values[], const char* function,
                                JSValueRef* exception) -> JSObjectRef {
        // Returns nullptr with a TypeError set when the first argument is missing or is not
        // callable; both listener functions return at once in that case.
        if (count < 1 || !JSValueIsObject(c, values[0])
            || !JSObjectIsFunction(c, JSValueToObject(c, values[0], nullptr))) {
            *exception
                = SHScriptValue::makeTypeError(c, std::string("host.") + function + " takes a listener (a function)");
            return nullptr;
        }
        return JSValueToObject(c, values[0], nullptr);
    };
    SHScriptValue::setProperty(ctx, host, "addURLListener",
        makeFunction([this, listenerArgument](JSContextRef c, JSObjectRef, size_t count, const JSValueRef values[],
                         JSValueRef* exception) -> JSValueRef {
            JSObjectRef listener = listenerArgument(c, count, values, "addURLListener", exception);
            if (!listener)
                return nullptr;
            // Strict equality means a function already in the list is not added or protected
            // again, so the single unprotect in removeURLListener balances the single protect.
            for (JSObjectRef added : m_urlListeners) {
                if (JSValueIsStrictEqual(c, added, listener))
                    return JSValueMakeUndefined(c);
            }
            JSValueProtect(c, listener);
            m_urlListeners.push_back(listener);
            return JSValueMakeUndefined(c);
        }));
    SHScriptValue::setProperty(ctx, host, "removeURLListener",
        makeFunction([this, listenerArgument](JSContextRef c, JSObjectRef, size_t count, const JSValueRef values[],
                         JSValueRef* exception) -> JSValueRef {
            JSObjectRef listener = listenerArgument(c, count, values, "removeURLListener", exception);
            if (!listener)
                return nullptr;
            // At most one entry can match because duplicates are never added. Removing a listener
            // that was never added silently does nothing.
            for (auto it = m_urlListeners.begin(); it != m_urlListeners.end(); ++it) {
                if (JSValueIsStrictEqual(c, *it, listener)) {
                    JSValueUnprotect(c, *it);
                    m_urlListeners.erase(it);
                    break;
                }
            }
            return JSValueMakeUndefined(c);
        }));

    JSObjectRef modules = JSObjectMake(ctx, nullptr, nullptr);
    // Modules are exposed by name. If two records share a name, the later property overwrites the
    // earlier one.
    for (size_t i = 0; i < m_modules.size(); ++i)
        SHScriptValue::setProperty(ctx, modules, m_modules[i]->name().c_str(), makeModuleObject(i));
    SHScriptValue::setProperty(ctx, host, "modules", modules);
    SHScriptValue::setProperty(ctx, global, "host", host);

    JSObjectRef onUnhandledRejection
        = makeFunction([this](JSContextRef c, JSObjectRef, size_t count, const JSValueRef values[], JSValueRef*) {
              JSValueRef reason = count > 1 ? values[1] : JSValueMakeUndefined(c);
              reportException("unhandled promise rejection", reason);
              return JSValueMakeUndefined(c);
          });
    JSValueRef exception = nullptr;
    // Any exception from installing the callback lands in a local variable and is not looked at
    // afterwards.
    JSGlobalContextSetUnhandledRejectionCallback(m_context, onUnhandledRejection, &exception);
}

JSObjectRef SHScriptRuntime::makeModuleObject(size_t moduleIndex)
{
    JSContextRef ctx = m_context;
    SHModuleData& module = m_modules[moduleIndex];
    JSObjectRef object = JSObjectMake(ctx, nullptr, nullptr);
    // Constants are converted with Fail, so a constant with no script form is reported and left
    // out, and the rest of the module is still built.
    if (RefPtr<NSDictionary> constants = module.constants()) {
        for (const auto& [key, value] : constants->entries()) {
            std::string error;
            JSValueRef converted
                = SHScriptValue::fromObject(ctx, value.ptr(), SHScriptValue::Unconvertible::Fail, error);
            if (converted)
                SHScriptValue::setProperty(ctx, object, key.c_str(), converted);
            else
                reportError("module " + module.name() + ": constant " + key + " has no script form (" + error
                    + "); it is left out");
        }
    }
    const auto& methods = module.methods();
    for (size_t i = 0; i < methods.size(); ++i) {
        // The closure captures indices instead of references. m_modules is const, so the indices
        // stay valid for the runtime's whole life.
        SHScriptValue::setProperty(ctx, object, methods[i].scriptName.c_str(),
            makeFunction(
                [this, moduleIndex, i](JSContextRef c, JSObjectRef, size_t count, const JSValueRef values[],
                    JSValueRef* exception) { return callModuleMethod(c, moduleIndex, i, count, values, exception); }));
    }
    return object;
}

JSValueRef SHScriptRuntime::callModuleMethod(JSContextRef ctx, size_t moduleIndex, size_t methodIndex,
    size_t argumentCount, const JSValueRef arguments[], JSValueRef* exception)
{
    assert(m_thread->isCurrent());
    SHModuleData& module = m_modules[moduleIndex];
    const SHModuleMethod& method = module.methods()[methodIndex];
    std::string name = module.name() + "." + method.scriptName;
    size_t expected = method.scriptArgumentCount();
    // The count must match exactly. With expected 2, names {lat, lon} and 1 argument given, the
    // message reads "M.f takes 2 arguments (lat, lon), but 1 was given". parameterNames must have
    // at least `expected` entries.
    if (argumentCount != expected) {
        std::string names = expected ? " (" + joinedNames(method.parameterNames, expected) + ")" : "";
        *exception = SHScriptValue::makeTypeError(ctx,
            name + " takes " + argumentCountText(expected) + names + ", but " + std::to_string(argumentCount) + " "
                + (argumentCount == 1 ? "was" : "were") + " given");
        return nullptr;
    }

    std::vector<MethodArgument> nativeArguments;
    for (size_t i = 0; i < expected; ++i) {
        const std::string& type = method.parameterTypes[i];
        JSValueRef value = arguments[i];
        std::string expectedKind;
        std::string problem;
        // Scalar parameters are checked strictly, with no coercion: a numeric string for a double
        // is rejected.
        if (type == "double") {
            if (JSValueIsNumber(ctx, value))
                nativeArguments.emplace_back(JSValueToNumber(ctx, value, nullptr));
            else
                expectedKind = "a number";
        } else if (type == "BOOL") {
            if (JSValueIsBoolean(ctx, value))
                nativeArguments.emplace_back(JSValueToBoolean(ctx, value));
            else
                expectedKind = "a boolean";
        } else if (type == "NSInteger") {
            // Anything that is not a number becomes NaN and fails isfinite. For example, 3.0
            // becomes 3, while 2.5, Infinity and 9007199254740992 (2^53, just over
            // Number.MAX_SAFE_INTEGER) are all rejected.
            double number = JSValueIsNumber(ctx, value) ? JSValueToNumber(ctx, value, nullptr) : NAN;
            // Integers that a double holds exactly, which is what a script can mean.
            if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) <= 9007199254740991.0)
                nativeArguments.emplace_back(static_cast<int64_t>(number));
            else
                expectedKind = "an integer";
        } else if (JSValueIsNull(ctx, value) || JSValueIsUndefined(ctx, value)) {
            nativeArguments.emplace_back(RefPtr<RTObject>());
        } else {
            bool matches = (type == "NSString*" && JSValueIsString(ctx, value))
                || (type == "NSNumber*" && (JSValueIsNumber(ctx, value) || JSValueIsBoolean(ctx, value)))
                || (type == "NSArray*" && JSValueIsArray(ctx, value))
                || (type == "NSDictionary*" && SHScriptValue::typeName(ctx, value) == "object");
            if (!matches) {
                // Any unrecognised pointer type falls into the "an object" wording; " or null" is
                // appended because null is accepted for all of these.
                expectedKind = type == "NSString*" ? "a string"
                    : type == "NSNumber*"          ? "a number or a boolean"
                    : type == "NSArray*"           ? "an array"
                                                   : "an object";
                expectedKind += " or null";
            } else if (RefPtr<NSObject> converted = SHScriptValue::toObject(ctx, value, problem)) {
                nativeArguments.emplace_back(RefPtr<RTObject>(std::move(converted)));
            }
        }
        if (!expectedKind.empty() || !problem.empty()) {
            std::string text = name + ": argument " + std::to_string(i + 1) + " (" + method.parameterNames[i] + ") ";
            // Example: a string passed for an NSInteger named count in position 2 gives "M.f:
            // argument 2 (count) must be an integer, not a string".
            text += expectedKind.empty()
                ? "cannot be passed: " + problem
                : "must be " + expectedKind + ", not " + withArticle(SHScriptValue::typeName(ctx, value));
            *exception = SHScriptValue::makeTypeError(ctx, text);
            return nullptr;
        }
    }

    JSValueRef result = JSValueMakeUndefined(ctx);
    if (method.isPromise) {
        JSObjectRef resolve = nullptr;
        JSObjectRef reject = nullptr;
        // If the engine cannot make the promise, its exception is already in *exception, and
        // returning nullptr makes the call throw.
        JSObjectRef promise = JSObjectMakeDeferredPromise(ctx, &resolve, &reject, exception);
        if (!promise)
            return nullptr;
        // resolve and reject are kept as raw pointers in m_pendingPromises, so they stay protected
        // until settle() or tearDownContext() unprotects them.
        JSValueProtect(ctx, resolve);
        JSValueProtect(ctx, reject);
        // IDs start at 1 and only grow, so an ID is never reused within a runtime. A late or
        // repeated settlement therefore finds nothing to act on.
        uint64_t promiseID = m_nextPromiseID++;
        m_pendingPromises.emplace(promiseID, PendingPromise { resolve, reject, name });
        // The callbacks hold the thread, not the runtime: the thread refuses posts once the runtime
        // has shut it down, and a task it accepted runs while the runtime is still alive.
        Ref<SHPromiseResolveBlock> resolveBlock
            = SHPromiseResolveBlock::create([thread = m_thread, runtime = this, promiseID](NSObject* value) {
                  // The value is retained in a RefPtr so it outlives the native caller's stack
                  // until the JavaScript thread settles the promise.
                  thread->post([runtime, promiseID, value = RefPtr<NSObject>(value)] {
                      runtime->settle(promiseID, Settlement { true, value, nullptr, nullptr, nullptr });
                  });
              });
        Ref<SHPromiseRejectBlock> rejectBlock = SHPromiseRejectBlock::create(
            [thread = m_thread, runtime = this, promiseID](NSString* code, NSString* message, NSError* error) {
                thread->post([runtime, promiseID, code = RefPtr<NSString>(code), message = RefPtr<NSString>(message),
                                 error = RefPtr<NSError>(error)] {
                    runtime->settle(promiseID, Settlement { false, nullptr, code, message, error });
                });
            });
        // The two blocks come after the script arguments, so the native method receives resolve
        // and reject as its last two arguments.
        nativeArguments.emplace_back(RefPtr<RTObject>(std::move(resolveBlock)));
        nativeArguments.emplace_back(RefPtr<RTObject>(std::move(rejectBlock)));
        result = promise;
    }

    RefPtr<DispatchQueue> queue = module.methodQueue();
    // Without a method queue the native method is not invoked, but the caller still gets the
    // result; a promise made above then stays pending until teardown.
    if (!queue)
        return result;
    // The Ref keeps the module record alive until the call has run; the arguments are moved into
    // the task, not copied.
    queue->async([module = Ref<SHModuleData>(module), method = method.method,
                     nativeArguments = std::move(nativeArguments)]() mutable {
        // When instance() gives null, the method is skipped and the arguments are simply released.
        if (RefPtr<RTObject> instance = module->instance())
            method->invoke(*instance, nativeArguments);
        // The callbacks were lent for the call; the host's references go as soon as it has returned.
        nativeArguments.clear();
    });
    return result;
}

void SHScriptRuntime::settle(uint64_t promiseID, Settlement settlement)
{
    assert(m_thread->isCurrent());
    auto it = m_pendingPromises.find(promiseID);
    // A missing ID means the promise was settled already or cleared at teardown. A null context
    // means the engine is gone, so there is nothing left to call.
    if (it == m_pendingPromises.end() || !m_context)
        return; // Settled before: only the first settlement counts.
    // The entry is copied before erase, because erasing invalidates `it`.
    PendingPromise pending = it->second;
    m_pendingPromises.erase(it);

    JSContextRef ctx = m_context;
    JSObjectRef target = pending.reject;
    JSValueRef argument = nullptr;
    // A resolved value with no script form rejects the promise with a TypeError instead, so the
    // script sees why the value was refused.
    if (settlement.isResolved) {
        std::string error;
        argument = SHScriptValue::fromObject(ctx, settlement.value.get(), SHScriptValue::Unconvertible::Fail, error);
        if (argument)
            target = pending.resolve;
        else
            argument = SHScriptValue::makeTypeError(
                ctx, pending.methodName + " resolved with a value that has no script form: " + error);
    } else {
        argument = makeRejection(settlement);
    }
    JSValueRef exception = nullptr;
    // The call runs while resolve and reject are still protected; both are unprotected right
    // after, whichever of them was used.
    JSObjectCallAsFunction(ctx, target, nullptr, 1, &argument, &exception);
    JSValueUnprotect(ctx, pending.resolve);
    JSValueUnprotect(ctx, pending.reject);
    if (exception)
        reportException("uncaught error while settling a promise of " + pending.methodName, exception);
}

JSValueRef SHScriptRuntime::makeRejection(const Settlement& settlement)
{
    JSContextRef ctx = m_context;
    // An absent message becomes an empty string, so the Error always has a message.
    JSObjectRef error = SHScriptValue::makeError(ctx, settlement.message ? settlement.message->utf8() : std::string());
    SHScriptValue::setProperty(ctx, error, "code",
        settlement.code ? SHScriptValue::makeString(ctx, settlement.code->utf8()) : JSValueMakeNull(ctx));
    NSError* nativeError = settlement.error.get();
    SHScriptValue::setProperty(ctx, error, "domain",
        nativeError ? SHScriptValue::makeString(ctx, nativeError->domain().utf8()) : JSValueMakeNull(ctx));
    SHScriptValue::setProperty(ctx, error, "nativeCode",
        nativeError ? JSValueMakeNumber(ctx, static_cast<double>(nativeError->code())) : JSValueMakeNull(ctx));
    // userInfo is converted with Describe instead of Fail, so parts with no script form are
    // described rather than dropping the whole rejection detail.
    JSValueRef userInfo = JSValueMakeNull(ctx);
    if (nativeError && nativeError->userInfo()) {
        std::string unused;
        userInfo
            = SHScriptValue::fromObject(ctx, nativeError->userInfo(), SHScriptValue::Unconvertible::Describe, unused);
    }
    SHScriptValue::setProperty(ctx, error, "userInfo", userInfo);
    return error;
}

void SHScriptRuntime::loadBundle()
{
    assert(m_thread->isCurrent());
    // Each failure path returns before m_bundleHasRun is set, so any runApplication requests stay
    // queued and are never run.
    if (!m_bundleURL) {
        failToLoad("No bundle URL present. The application delegate's bundleURL() gave no location for the "
                   "script bundle, so there is nothing to run.");
        return;
    }
    const std::string& location = m_bundleURL->absoluteString();
    if (!m_bundleURL->isFileURL()) {
        failToLoad("Could not read the script bundle at " + location + ": only file locations can be read.");
        return;
    }
    std::string path = m_bundleURL->path();
    std::ifstream file(path, std::ios::binary);
    std::ostringstream contents;
    if (file)
        contents << file.rdbuf();
    // A stream that failed to open or read leaves errno as the reason; "read failed" covers the
    // case where errno is 0.
    if (!file || file.bad()) {
        int error = errno;
        failToLoad(
            "Could not read the script bundle at " + path + ": " + (error ? std::strerror(error) : "read failed"));
        return;
    }
    PlatformJournal::record("script host: run bundle " + path);
    SHScriptValue::String script(contents.str());
    SHScriptValue::String sourceURL(path);
    JSValueRef exception = nullptr;
    if (!JSEvaluateScript(m_context, script.get(), nullptr, sourceURL.get(), 1, &exception))
        reportException("uncaught error while the bundle ran", exception);
    // The flag is set even when evaluation threw. Waiting applications then still run, and a
    // component that never got registered is reported by name.
    m_bundleHasRun = true;
    PlatformJournal::record("script host: bundle ran");
    // Moving then clearing leaves m_waitingApplications definitely empty; a moved-from vector is
    // only guaranteed to be in a valid state.
    auto waiting = std::move(m_waitingApplications);
    m_waitingApplications.clear();
    for (auto& [moduleName, properties] : waiting)
        runApplicationNow(moduleName, properties.get());
}

void SHScriptRuntime::failToLoad(const std::string& reason)
{
    PlatformJournal::record("script host: bundle failed to load");
    // The Ref keeps the runtime alive until the main-queue task runs. The m_isValid check drops
    // the report once invalidate() has run.
    DispatchQueue::main().async([self = Ref<SHScriptRuntime>(*this), reason] {
        if (self->m_isValid && self->m_client.bundleDidFailToLoad)
            self->m_client.bundleDidFailToLoad(reason);
    });
}

void SHScriptRuntime::runApplicationNow(const std::string& moduleName, NSDictionary* initialProperties)
{
    assert(m_thread->isCurrent());
    JSContextRef ctx = m_context;
    auto it = m_components.find(moduleName);
    // An unknown name is reported rather than thrown, because no script frame is active here to
    // catch it.
    if (it == m_components.end()) {
        reportError("no component is registered under the name '" + moduleName
            + "'; the bundle must call host.registerComponent('" + moduleName + "', component)");
        return;
    }
    PlatformJournal::record("script host: run component " + moduleName);
    std::string unused;
    // Absent properties become null rather than undefined, so a component always receives exactly
    // one argument.
    JSValueRef properties = initialProperties
        ? SHScriptValue::fromObject(ctx, initialProperties, SHScriptValue::Unconvertible::Describe, unused)
        : JSValueMakeNull(ctx);
    JSValueRef exception = nullptr;
    JSObjectCallAsFunction(ctx, it->second, nullptr, 1, &properties, &exception);
    if (exception)
        reportException("uncaught error in component '" + moduleName + "'", exception);
}

void SHScriptRuntime::dispatchURL(const std::string& absoluteURL)
{
    assert(m_thread->isCurrent());
    // Without listeners the URL is only journaled, not kept, so a listener added later never sees
    // it.
    if (!m_context || m_urlListeners.empty()) {
        PlatformJournal::record("script host: URL " + absoluteURL + " reached no script");
        return;
    }
    JSContextRef ctx = m_context;
    JSObjectRef event = JSObjectMake(ctx, nullptr, nullptr);
    SHScriptValue::setProperty(ctx, event, "url", SHScriptValue::makeString(ctx, absoluteURL));
    JSValueRef argument = event;
    // A listener may remove itself or another; each one called stays protected for its call.
    std::vector<JSObjectRef> listeners = m_urlListeners;
    // Removing a listener during dispatch unprotects it; the extra protect here keeps it alive
    // until its turn comes.
    for (JSObjectRef listener : listeners)
        JSValueProtect(ctx, listener);
    PlatformJournal::record(
        "script host: URL " + absoluteURL + " to " + std::to_string(listeners.size()) + " listener(s)");
    for (JSObjectRef listener : listeners) {
        JSValueRef exception = nullptr;
        // An exception from one listener is reported, and the remaining listeners are still
        // called.
        JSObjectCallAsFunction(ctx, listener, nullptr, 1, &argument, &exception);
        if (exception)
            reportException("uncaught error in a URL listener", exception);
    }
    for (JSObjectRef listener : listeners)
        JSValueUnprotect(ctx, listener);
}

void SHScriptRuntime::reportException(const std::string& where, JSValueRef exception)
{
    // m_context is used to describe the exception, so this must run while the context exists.
    reportError(where + ": " + SHScriptValue::describeException(m_context, exception));
}

void SHScriptRuntime::tearDownContext()
{
    assert(m_thread->isCurrent());
    if (m_context) {
        // Every value that was protected while kept is unprotected before the context is released,
        // so the collector can reclaim it together with the context.
        for (auto& [id, pending] : m_pendingPromises) {
            JSValueUnprotect(m_context, pending.resolve);
            JSValueUnprotect(m_context, pending.reject);
        }
        for (auto& [name, component] : m_components)
            JSValueUnprotect(m_context, component);
        for (JSObjectRef listener : m_urlListeners)
            JSValueUnprotect(m_context, listener);
        JSGlobalContextRelease(m_context);
        m_context = nullptr;
    }
    // The containers are cleared even when there is no context, so a late settle() or dispatch
    // finds nothing to act on.
    m_pendingPromises.clear();
    m_components.clear();
    m_urlListeners.clear();
    m_waitingApplications.clear();
    // The class is released after the context, since the context's function objects were made from
    // it.
    if (m_functionClass) {
        JSClassRelease(m_functionClass);
        m_functionClass = nullptr;
    }
}
