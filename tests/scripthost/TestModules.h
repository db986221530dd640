#pragma once

#include "scripthost/SHModule.h"

#include "foundation/NSArray.h"
#include "foundation/NSDictionary.h"
#include "foundation/NSObject.h"
#include "runtime/Class.h"

#include <atomic>
#include <string>
#include <vector>

// Native modules written for the script host's tests. They report what happens to them in
// testEvents() (ScriptHostTestSupport.h). Each is a class with export methods, as a real module is.

// The modules that the tests' bridge delegates supply as extra classes.
std::vector<const Class*> testModuleClasses();

// An export method answering `entry`.
ClassMethod exporting(const SHExportedMethod& entry);

// "TestRecorder", with the constants version (3) and label ("recorder"): note(text), noteNumber(value) (notes
// "bits:<hex>" of the double it received), flag(BOOL), count(NSInteger), resolveWith(kind), rejectWith(kind),
// echo(dictionary), echoArray(array).
class TestRecorder final : public NSObject, public SHModule {
public:
    static const Class& classObject();

    void note(NSString*);
    void noteNumber(double);
    void flag(bool);
    void count(int64_t);
    void resolveWith(NSString* kind, SHPromiseResolveBlock&, SHPromiseRejectBlock&);
    void rejectWith(NSString* kind, SHPromiseResolveBlock&, SHPromiseRejectBlock&);
    void echo(NSDictionary*, SHPromiseResolveBlock&, SHPromiseRejectBlock&);
    void echoArray(NSArray*, SHPromiseResolveBlock&, SHPromiseRejectBlock&);
};

// "TestGeocoder": getTimeZone(latitude, longitude), published with the same signature text as the
// application's geocoder; notes the bits of both numbers and resolves with "Etc/Test".
class TestGeocoder final : public NSObject, public SHModule {
public:
    static const Class& classObject();
    void getTimeZone(double latitude, double longitude, SHPromiseResolveBlock&, SHPromiseRejectBlock&);
};

// "TestDeferred": later(tag) keeps copies of the promise callbacks for the test to call, from any
// thread, and notes "later <tag>".
class TestDeferred final : public NSObject, public SHModule {
public:
    static const Class& classObject();
    void later(NSString* tag, SHPromiseResolveBlock&, SHPromiseRejectBlock&);

    struct Callbacks {
        RefPtr<SHPromiseResolveBlock> resolve;
        RefPtr<SHPromiseRejectBlock> reject;
    };
    // The callbacks of the latest call, taken out of the module's keeping.
    static Callbacks take();
};

// "TestMainQueueModule": sets up on the main queue; notes its init ("main-queue init on the main
// thread"), its set-up step and its invalidation; ping() notes "ping".
class TestMainQueueModule final : public NSObject, public SHModule {
public:
    static const Class& classObject();
    static std::atomic<int> initCount;
    static std::atomic<int> liveCount;

    NSObject& init() override;
    void didSetUp();
    void invalidate();
    void ping();
    ~TestMainQueueModule() override;

private:
    TestMainQueueModule();
};

// "TestSerialModule": first() notes "first start", waits until releaseFirst(), notes "first end";
// second() notes "second start". Both note whether they ran on the queue the first call ran on.
class TestSerialModule final : public NSObject, public SHModule {
public:
    static const Class& classObject();
    void first();
    void second();
    static void releaseFirst();
    static void reset();
};

// "SHTestPrefixed": the host strips its own prefix, so scripts see "TestPrefixed". Its method
// queue is the main queue (as a module that works with views asks).
class SHTestPrefixed final : public NSObject, public SHModule {
public:
    static const Class& classObject();
    void hello();
};

// "TestNamedByHook": its name hook answers "SHHookName", which the host turns into "HookName".
class TestNamedByHook final : public NSObject, public SHModule {
public:
    static const Class& classObject();
    void hello();
};

// "TestRegisteredModule": registered with the module registry at load time; hello() notes
// "registered hello".
class TestRegisteredModule final : public NSObject, public SHModule {
public:
    static const Class& classObject();
    void hello();
};
