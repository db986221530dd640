/*
 * Native test modules that each build and register a runtime class: class methods answer the
 * host's hooks (constants, module name, method queue, main-queue set-up) and hand out
 * exported-method entries, and instance methods carry the calls. Every call reports to
 * testEvents(), either as the value it received or as the thread and queue it ran on. TestDeferred
 * and TestSerialModule keep file-level state behind mutexes so that a test, on its own thread, can
 * finish a promise later or let a blocked call go on. TestSerialModule::reset() clears that state,
 * and a test must call it before it relies on first() blocking again.
 */
#include "TestModules.h"

#include "ScriptHostTestSupport.h"

#include "dispatch/DispatchQueue.h"
#include "foundation/NSArray.h"
#include "foundation/NSDictionary.h"
#include "foundation/NSError.h"
#include "foundation/NSNull.h"
#include "foundation/NSNumber.h"
#include "foundation/NSString.h"
#include "runtime/MainThread.h"
#include "scripthost/SHModuleRegistry.h"

#include <bit>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace {

// A null string is noted as "(null)", so a test can tell a null argument from an empty string.
std::string text(NSString* string) { return string ? string->utf8() : "(null)"; }

// Notes the exact 64-bit pattern of the double, so tests can tell apart values that print alike,
// such as 0.0 and -0.0, or NaNs with different payloads; 1.0, for example, is noted as
// "bits:3ff0000000000000".
std::string bitsOf(double value)
{
    // "bits:" plus sixteen hex digits plus the terminator takes 22 bytes, well within 32.
    char buffer[32];
    std::snprintf(
        buffer, sizeof buffer, "bits:%016llx", static_cast<unsigned long long>(std::bit_cast<uint64_t>(value)));
    return buffer;
}

template <typename T> Class::Factory factoryOf()
{
    // Each call builds a fresh T whose first reference is adopted by the Ref, then passes it to
    // NSObject::initialize.
    return [] { return NSObject::initialize(adoptRef(*new T)); };
}

} // namespace

ClassMethod exporting(const SHExportedMethod& entry)
{
    // The entry is captured by reference, so it has to outlive every call; each caller in this
    // file passes a function-local static.
    return [&entry](const Class&, std::string_view) { return std::any(&entry); };
}

std::vector<const Class*> testModuleClasses()
{
    // TestRegisteredModule is left out; it is registered through the module registry at load time
    // instead.
    return { &TestRecorder::classObject(), &TestGeocoder::classObject(), &TestDeferred::classObject(),
        &TestMainQueueModule::classObject(), &TestSerialModule::classObject(), &SHTestPrefixed::classObject(),
        &TestNamedByHook::classObject() };
}

// TestRecorder

const Class& TestRecorder::classObject()
{
    // Each entry pairs the signature text published for a method with the selector bound to the
    // instance method of the same name below.
    static const SHExportedMethod note { "", "note:(NSString *)text", false };
    static const SHExportedMethod noteNumber { "", "noteNumber:(double)value", false };
    static const SHExportedMethod flag { "", "flag:(BOOL)value", false };
    static const SHExportedMethod count { "", "count:(NSInteger)value", false };
    static const SHExportedMethod resolveWith { "",
        "resolveWith:(NSString*)kind resolve:(SHPromiseResolveBlock)resolve reject:(SHPromiseRejectBlock)reject",
        false };
    static const SHExportedMethod rejectWith { "",
        "rejectWith:(NSString*)kind resolve:(SHPromiseResolveBlock)resolve reject:(SHPromiseRejectBlock)reject",
        false };
    static const SHExportedMethod echo { "",
        "echo:(NSDictionary*)value resolve:(SHPromiseResolveBlock)resolve reject:(SHPromiseRejectBlock)reject", false };
    static const SHExportedMethod echoArray { "echoArray",
        "echoArray:(NSArray*)value resolve:(SHPromiseResolveBlock)resolve reject:(SHPromiseRejectBlock)reject", false };
    static const Class& cls
        = ClassBuilder<TestRecorder>("TestRecorder", &NSObject::classObject(), factoryOf<TestRecorder>())
              .classMethod(SHConstantsHook,
                  [](const Class&, std::string_view) {
                      // The constants hook answers a new dictionary on each call, with version 3
                      // and label "recorder".
                      return std::any(NSDictionary::create({ { "version", NSNumber::numberWithInteger(3) },
                          { "label", NSString::create("recorder") } }));
                  })
              .classMethod("__sh_export__1", exporting(note))
              .classMethod("__sh_export__2", exporting(noteNumber))
              .classMethod("__sh_export__3", exporting(flag))
              .classMethod("__sh_export__4", exporting(count))
              .classMethod("__sh_export__5", exporting(resolveWith))
              .classMethod("__sh_export__6", exporting(rejectWith))
              .classMethod("__sh_export__7", exporting(echo))
              .classMethod("__sh_export__8", exporting(echoArray))
              .instanceMethod<&TestRecorder::note>("note:")
              .instanceMethod<&TestRecorder::noteNumber>("noteNumber:")
              .instanceMethod<&TestRecorder::flag>("flag:")
              .instanceMethod<&TestRecorder::count>("count:")
              .instanceMethod<&TestRecorder::resolveWith>("resolveWith:resolve:reject:")
              .instanceMethod<&TestRecorder::rejectWith>("rejectWith:resolve:reject:")
              .instanceMethod<&TestRecorder::echo>("echo:resolve:reject:")
              .instanceMethod<&TestRecorder::echoArray>("echoArray:resolve:reject:")
              .registerClass();
    return cls;
}

void TestRecorder::note(NSString* string) { testEvents().add(text(string)); }

void TestRecorder::noteNumber(double value) { testEvents().add(bitsOf(value)); }

void TestRecorder::flag(bool value) { testEvents().add(value ? "flag true" : "flag false"); }

void TestRecorder::count(int64_t value) { testEvents().add("count " + std::to_string(value)); }

void TestRecorder::resolveWith(NSString* kind, SHPromiseResolveBlock& resolve, SHPromiseRejectBlock&)
{
    // Each kind chooses one result shape; a kind that matches none of them, including a null kind
    // (seen here as "(null)"), falls through to the error value at the end.
    std::string which = text(kind);
    if (which == "string")
        resolve(NSString::create("text").ptr());
    else if (which == "empty string")
        resolve(NSString::create("").ptr());
    else if (which == "number")
        resolve(NSNumber::numberWithDouble(2.5).ptr());
    else if (which == "integer")
        resolve(NSNumber::numberWithInteger(42).ptr());
    else if (which == "bool")
        resolve(NSNumber::numberWithBool(true).ptr());
    else if (which == "null")
        resolve(nullptr);
    else if (which == "NSNull")
        resolve(&NSNull::null());
    else if (which == "collection") {
        // A mixed list of a string, an integer and NSNull, nested in a dictionary beside a false
        // flag.
        Ref<NSArray> list
            = NSArray::create({ NSString::create("a"), NSNumber::numberWithInteger(1), Ref<NSObject>(NSNull::null()) });
        resolve(NSDictionary::create({ { "list", list }, { "flag", NSNumber::numberWithBool(false) } }).ptr());
    } else if (which == "twice") {
        // Resolves the same promise twice, so a test can see what the host does with the second
        // value.
        resolve(NSString::create("first").ptr());
        resolve(NSString::create("second").ptr());
    } else {
        // An error value has no script form of its own.
        resolve(NSError::create("TestDomain", 1).ptr());
    }
}

void TestRecorder::rejectWith(NSString* kind, SHPromiseResolveBlock&, SHPromiseRejectBlock& reject)
{
    // "full" rejects with a code, a message and an error carrying user info; any other kind
    // rejects with all three null.
    if (text(kind) == "full") {
        Ref<NSDictionary> userInfo = NSDictionary::create({ { "key", NSString::create("value") } });
        Ref<NSError> error = NSError::create("TestDomain", 7, userInfo.ptr());
        reject(NSString::create("E_TEST").ptr(), NSString::create("it went wrong").ptr(), error.ptr());
    } else {
        reject(nullptr, nullptr, nullptr);
    }
}

// Resolves with the very dictionary it received, null included.
void TestRecorder::echo(NSDictionary* value, SHPromiseResolveBlock& resolve, SHPromiseRejectBlock&) { resolve(value); }

void TestRecorder::echoArray(NSArray* value, SHPromiseResolveBlock& resolve, SHPromiseRejectBlock&) { resolve(value); }

// TestGeocoder

const Class& TestGeocoder::classObject()
{
    // The signature text keeps a space after the first colon.
    static const SHExportedMethod getTimeZone { "",
        "getTimeZone: (double)latitude longitude:(double)longitude resolve:(SHPromiseResolveBlock)resolve "
        "reject:(SHPromiseRejectBlock)reject",
        false };
    static const Class& cls
        = ClassBuilder<TestGeocoder>("TestGeocoder", &NSObject::classObject(), factoryOf<TestGeocoder>())
              .classMethod("__sh_export__17", exporting(getTimeZone))
              .instanceMethod<&TestGeocoder::getTimeZone>("getTimeZone:longitude:resolve:reject:")
              .registerClass();
    return cls;
}

void TestGeocoder::getTimeZone(double latitude, double longitude, SHPromiseResolveBlock& resolve, SHPromiseRejectBlock&)
{
    // Each coordinate is noted on its own, as its exact bit pattern.
    testEvents().add("latitude " + bitsOf(latitude));
    testEvents().add("longitude " + bitsOf(longitude));
    resolve(NSString::create("Etc/Test").ptr());
}

// TestDeferred

namespace {
// File-level state shared by every TestDeferred instance; it holds the callbacks of one call only.
std::mutex deferredLock;
TestDeferred::Callbacks deferredCallbacks;
} // namespace

const Class& TestDeferred::classObject()
{
    // The signature text spans several lines, with indentation.
    static const SHExportedMethod later { "",
        "later:(NSString*)tag\n    resolve:(SHPromiseResolveBlock)resolve\n    reject:(SHPromiseRejectBlock)reject",
        false };
    static const Class& cls
        = ClassBuilder<TestDeferred>("TestDeferred", &NSObject::classObject(), factoryOf<TestDeferred>())
              .classMethod("__sh_export__1", exporting(later))
              .instanceMethod<&TestDeferred::later>("later:resolve:reject:")
              .registerClass();
    return cls;
}

void TestDeferred::later(NSString* tag, SHPromiseResolveBlock& resolve, SHPromiseRejectBlock& reject)
{
    {
        std::lock_guard lock(deferredLock);
        // The callbacks are copied so they outlive this call; a later call replaces the copies
        // kept from the one before.
        deferredCallbacks = { resolve.copy().ptr(), reject.copy().ptr() };
    }
    // Noted after the callbacks are stored, so a test that waits for "later <tag>" can call take()
    // and find them.
    testEvents().add("later " + text(tag));
}

TestDeferred::Callbacks TestDeferred::take()
{
    std::lock_guard lock(deferredLock);
    // Leaves empty callbacks behind, so a second take() with no call in between returns nulls.
    return std::exchange(deferredCallbacks, {});
}

// TestMainQueueModule

std::atomic<int> TestMainQueueModule::initCount { 0 };
// liveCount follows construction and destruction; initCount follows calls to init(). Together they
// let a test tell how many instances were made from how many still exist.
std::atomic<int> TestMainQueueModule::liveCount { 0 };

const Class& TestMainQueueModule::classObject()
{
    static const SHExportedMethod ping { "", "ping", false };
    // Uses its own factory lambda instead of factoryOf, because the constructor is private and
    // only code inside the class can call it.
    static const Class& cls
        = ClassBuilder<TestMainQueueModule>("TestMainQueueModule", &NSObject::classObject(),
            [] { return NSObject::initialize(adoptRef(*new TestMainQueueModule)); })
              .classMethod(SHSetsUpOnMainQueueHook, [](const Class&, std::string_view) { return std::any(true); })
              .classMethod("__sh_export__ping", exporting(ping))
              .instanceMethod<&TestMainQueueModule::ping>("ping")
              .instanceMethod<&TestMainQueueModule::didSetUp>(SHDidSetUpHook)
              .instanceMethod<&TestMainQueueModule::invalidate>(SHInvalidateHook)
              .registerClass();
    return cls;
}

TestMainQueueModule::TestMainQueueModule() { ++liveCount; }

TestMainQueueModule::~TestMainQueueModule() { --liveCount; }

NSObject& TestMainQueueModule::init()
{
    ++initCount;
    // Notes which thread ran init, so a test can check where the main-queue set-up happened.
    testEvents().add(isMainThread() ? "main-queue init on the main thread" : "main-queue init off the main thread");
    return NSObject::init();
}

void TestMainQueueModule::didSetUp() { testEvents().add("main-queue did set up"); }

void TestMainQueueModule::invalidate() { testEvents().add("main-queue invalidated"); }

void TestMainQueueModule::ping() { testEvents().add("ping"); }

// TestSerialModule

namespace {
// File-level state shared by first() and second(); it lasts from test to test until reset() clears
// it.
std::mutex serialLock;
std::condition_variable serialCondition;
bool firstReleased = false;
DispatchQueue* firstQueue = nullptr;
} // namespace

const Class& TestSerialModule::classObject()
{
    static const SHExportedMethod first { "", "first", false };
    static const SHExportedMethod second { "", "second", false };
    static const Class& cls
        = ClassBuilder<TestSerialModule>("TestSerialModule", &NSObject::classObject(), factoryOf<TestSerialModule>())
              .classMethod("__sh_export__1", exporting(first))
              .classMethod("__sh_export__2", exporting(second))
              .instanceMethod<&TestSerialModule::first>("first")
              .instanceMethod<&TestSerialModule::second>("second")
              .registerClass();
    return cls;
}

void TestSerialModule::first()
{
    {
        std::lock_guard lock(serialLock);
        // The queue is recorded before "first start" is noted, so once a test sees that event,
        // second() can compare against it.
        firstQueue = DispatchQueue::current();
    }
    testEvents().add("first start");
    std::unique_lock lock(serialLock);
    // The wait gives up the lock while blocked and returns only once releaseFirst() has set the
    // flag, which also covers a release that comes before the wait starts.
    serialCondition.wait(lock, [] { return firstReleased; });
    // Unlocked before noting, so the event log is never touched while serialLock is held.
    lock.unlock();
    testEvents().add("first end");
}

void TestSerialModule::second()
{
    bool sameQueue;
    {
        std::lock_guard lock(serialLock);
        // The null check comes before isSerial() so that it is never called through a null
        // pointer; it also keeps a null current queue from matching a first() that has not run.
        sameQueue = DispatchQueue::current() == firstQueue && firstQueue && firstQueue->isSerial();
    }
    testEvents().add("second start");
    testEvents().add(sameQueue ? "second on the first call's serial queue" : "second on another queue");
}

void TestSerialModule::releaseFirst()
{
    {
        std::lock_guard lock(serialLock);
        // The flag is set under the lock and the notification goes out after it, so a waiter
        // cannot miss the change between checking and blocking.
        firstReleased = true;
    }
    serialCondition.notify_all();
}

void TestSerialModule::reset()
{
    std::lock_guard lock(serialLock);
    // Without this, the flag left set by an earlier test would let first() return at once.
    firstReleased = false;
    firstQueue = nullptr;
}

// SHTestPrefixed and TestNamedByHook

const Class& SHTestPrefixed::classObject()
{
    static const SHExportedMethod hello { "", "hello", false };
    static const Class& cls
        = ClassBuilder<SHTestPrefixed>("SHTestPrefixed", &NSObject::classObject(), factoryOf<SHTestPrefixed>())
              .classMethod(SHModuleNameHook, [](const Class&, std::string_view) { return std::any(std::string()); })
              .classMethod(SHMethodQueueHook,
                  [](const Class&, std::string_view) { return std::any(Ref<DispatchQueue>(DispatchQueue::main())); })
              .classMethod("__sh_export__1", exporting(hello))
              .instanceMethod<&SHTestPrefixed::hello>("hello")
              .registerClass();
    return cls;
}

void SHTestPrefixed::hello()
{
    testEvents().add(isMainThread() ? "prefixed hello on the main thread" : "prefixed hello elsewhere");
}

const Class& TestNamedByHook::classObject()
{
    static const SHExportedMethod hello { "", "hello", false };
    static const Class& cls
        = ClassBuilder<TestNamedByHook>("TestNamedByHook", &NSObject::classObject(), factoryOf<TestNamedByHook>())
              .classMethod(
                  SHModuleNameHook, [](const Class&, std::string_view) { return std::any(std::string("SHHookName")); })
              .classMethod("__sh_export__1", exporting(hello))
              .instanceMethod<&TestNamedByHook::hello>("hello")
              .registerClass();
    return cls;
}

void TestNamedByHook::hello() { testEvents().add("hook-named hello"); }

// TestRegisteredModule

const Class& TestRegisteredModule::classObject()
{
    static const SHExportedMethod hello { "", "hello", false };
    static const Class& cls = ClassBuilder<TestRegisteredModule>(
        "TestRegisteredModule", &NSObject::classObject(), factoryOf<TestRegisteredModule>())
                                  .classMethod("__sh_export__1", exporting(hello))
                                  .instanceMethod<&TestRegisteredModule::hello>("hello")
                                  .registerClass();
    return cls;
}

void TestRegisteredModule::hello() { testEvents().add("registered hello"); }

namespace {
// As an application's module registers itself: at load time, before main().
[[maybe_unused]] const bool registeredAtLoad = [] {
    SHModuleRegistry::registerModuleClass(TestRegisteredModule::classObject());
    return true;
}();
} // namespace
