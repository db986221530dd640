#pragma once

#include "SHJavaScriptThread.h"
#include "SHModuleData.h"

#include "foundation/NSDictionary.h"
#include "foundation/NSError.h"
#include "foundation/NSString.h"
#include "foundation/NSURL.h"

#include <JavaScriptCore/JavaScript.h>

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

// One run of the scripts: a JavaScript thread of its own, a fresh JavaScriptCore context on it, the
// bundle read from its location and evaluated there, and the module records made for this run.
// The bridge makes one at each set-up and tears the previous one down.
//
// What the scripts see (the whole global API of this host):
//
//   console.log(...values)    prints the values, separated by blanks, on standard output;
//   console.warn(...values)   the same on standard error;
//   console.error(...values)  the same on standard error.
//
//   host.registerComponent(name, component)
//       Files the function `component` under `name` (a later call for the same name replaces it).
//       Once the bundle has run, the root view calls the component filed under its module name
//       with the initial properties as an object (null when it has none). No component under that
//       name is reported on standard error.
//
//   host.modules.<Name>.<method>(...arguments)
//       One object per native module, under the module's derived name ("Geocoder"), with one
//       function per exported method and the module's constants as properties. A method of the
//       promise kind answers a Promise; any other answers undefined. The call runs later, on the
//       module's method queue. Arguments must match the method's parameter types (a number for
//       double, a boolean for BOOL, an integer for NSInteger, a string for NSString*, a number or a
//       boolean for NSNumber*, an array for NSArray*, an object for NSDictionary*; null or undefined
//       for an absent object); a wrong type or count throws a TypeError naming the module, the
//       method and the argument.
//       A promise is resolved with the method's result as a script value, or rejected with an Error
//       whose message is the rejection's message ("" when it has none) and which carries:
//         code       the rejection's code string, or null;
//         domain     the native error's domain string, or null without an error;
//         nativeCode the native error's integer code, or null without an error;
//         userInfo   the native error's user info as an object, or null.
//
//   host.addURLListener(listener), host.removeURLListener(listener)
//       While at least one listener is added, every URL that the application is asked to open (and
//       the web-page URL of every web-browsing activity it continues) calls each listener, in the
//       order they were added, with an event { url: "<absolute string>" }. Adding a listener that
//       is already added changes nothing. A URL that arrives while none listens reaches no script.
//
// A value thrown by the bundle, a listener or a component, and every rejected promise that nothing
// handles, is reported on standard error with its message, file, line and stack.
//
// Threads: start(), runApplication() and invalidate() are for the main thread; deliverURL() for any
// thread. Everything that touches the engine runs on the runtime's JavaScript thread, and no engine
// value leaves it: the promise callbacks handed to modules carry a number, and settling posts that
// number and the platform result to the JavaScript thread, where the promise is settled once; a
// settlement that finds no number (settled before, or the runtime torn down) is dropped. The owner
// invalidates the runtime before it lets go of it: the JavaScript thread then releases every engine
// value the runtime keeps, releases the context and ends; each module record is invalidated.
class SHScriptRuntime final : public NSObject {
public:
    struct Client {
        // Main thread, in a task of the main queue: the bundle could not be loaded (no location, or a
        // file that cannot be read). Not called once the runtime is invalidated.
        std::function<void(const std::string& reason)> bundleDidFailToLoad;
    };

    static const Class& classObject();
    static Ref<SHScriptRuntime> create(RefPtr<NSURL> bundleURL, std::vector<Ref<SHModuleData>> modules, Client);

    // Makes the context on the JavaScript thread, then on the main queue the instances of the modules
    // that set up there, then reads and runs the bundle.
    void start();

    // Calls the component filed under `moduleName` with the properties once the bundle has run.
    void runApplication(const std::string& moduleName, NSDictionary* initialProperties);

    // Hands the URL to the scripts' URL listeners.
    void deliverURL(const std::string& absoluteURL);

    void invalidate();
    bool isValid() const { return m_isValid; }

    NSURL* bundleURL() const { return m_bundleURL.get(); }
    const std::vector<Ref<SHModuleData>>& modules() const { return m_modules; }
    SHModuleData* moduleNamed(std::string_view) const;

    // Tests: evaluates the script on the JavaScript thread after everything posted before it, and
    // reports what it throws like the bundle's errors.
    void evaluateScriptForTesting(std::string source);

    ~SHScriptRuntime() override;

private:
    struct PendingPromise {
        JSObjectRef resolve;
        JSObjectRef reject;
        std::string methodName; // "Module.method", for reports.
    };

    struct Settlement {
        bool isResolved;
        RefPtr<NSObject> value;
        RefPtr<NSString> code;
        RefPtr<NSString> message;
        RefPtr<NSError> error;
    };

    using NativeFunction = std::function<JSValueRef(JSContextRef, JSObjectRef thisObject, size_t argumentCount,
        const JSValueRef arguments[], JSValueRef* exception)>;

    SHScriptRuntime(RefPtr<NSURL>, std::vector<Ref<SHModuleData>>, Client);

    // JavaScript thread.
    void createContext();
    void installGlobals();
    JSObjectRef makeModuleObject(size_t moduleIndex);
    JSObjectRef makeFunction(NativeFunction);
    void loadBundle();
    void failToLoad(const std::string& reason);
    void runApplicationNow(const std::string& moduleName, NSDictionary* initialProperties);
    void dispatchURL(const std::string& absoluteURL);
    JSValueRef callModuleMethod(JSContextRef, size_t moduleIndex, size_t methodIndex, size_t argumentCount,
        const JSValueRef arguments[], JSValueRef* exception);
    void settle(uint64_t promiseID, Settlement);
    JSValueRef makeRejection(const Settlement&);
    void tearDownContext();
    void reportException(const std::string& where, JSValueRef exception);

    static JSValueRef callNativeFunction(JSContextRef, JSObjectRef function, JSObjectRef thisObject,
        size_t argumentCount, const JSValueRef arguments[], JSValueRef* exception);
    static void finalizeNativeFunction(JSObjectRef);

    const Ref<SHJavaScriptThread> m_thread;
    const RefPtr<NSURL> m_bundleURL;
    const std::vector<Ref<SHModuleData>> m_modules;

    // Main thread.
    Client m_client;
    bool m_isValid = true;
    bool m_isStarted = false;

    // JavaScript thread. The functions kept here are protected from the collector while kept.
    JSGlobalContextRef m_context = nullptr;
    JSClassRef m_functionClass = nullptr;
    bool m_bundleHasRun = false;
    std::vector<std::pair<std::string, RefPtr<NSDictionary>>> m_waitingApplications;
    std::map<std::string, JSObjectRef, std::less<>> m_components;
    std::vector<JSObjectRef> m_urlListeners;
    std::unordered_map<uint64_t, PendingPromise> m_pendingPromises;
    uint64_t m_nextPromiseID = 1;
};
