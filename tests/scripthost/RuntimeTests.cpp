/*
 * Runs JavaScript bundles end to end through bridges made by the ScriptHostTest fixture. The
 * bundles and test modules record what happens as test events, and each test waits for a known
 * event before it inspects the rest. Where a test needs to know that earlier work has finished, it
 * evaluates a note call and waits for that note, because the note is handled after everything
 * posted before it. bitsOf lets numbers be compared exactly, and eventsStartingWith picks out the
 * events of one kind in the order they were recorded.
 */
#include "ScriptHostTestSupport.h"
#include "TestModules.h"

#include "foundation/NSError.h"
#include "foundation/NSString.h"
#include "runtime/PlatformJournal.h"
#include "scripthost/SHScriptRuntime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>
#include <thread>

using ::testing::HasSubstr;

namespace {

std::string bitsOf(double value)
{
    // "bits:" plus 16 digits plus the terminator needs 22 bytes.
    char buffer[32];
    std::snprintf(
        buffer, sizeof buffer, "bits:%016llx", static_cast<unsigned long long>(std::bit_cast<uint64_t>(value)));
    return buffer;
}

std::vector<std::string> eventsStartingWith(const std::string& prefix)
{
    std::vector<std::string> matching;
    for (auto& event : testEvents().entries()) {
        if (event.starts_with(prefix))
            matching.push_back(event);
    }
    return matching;
}

} // namespace

using ScriptHostRuntime = ScriptHostTest;

TEST_F(ScriptHostRuntime, BundleReachesModulesByDerivedNameAndRunsTheRootComponent)
{
    makeBridge(delegateWithBundle("basic.js"), "Test");
    ASSERT_TRUE(waitForEvent("bundle ran"));
    ASSERT_TRUE(waitForEvent("component ran with null"));
    ASSERT_TRUE(waitForEvent("registered hello")); // from the module registry
    ASSERT_TRUE(waitForEvent("prefixed hello on the main thread")); // its own method queue: the main queue
    ASSERT_TRUE(waitForEvent("hook-named hello"));
    // The full set of module names as seen by the bundle, including the registry's module and the
    // hook-named one.
    EXPECT_TRUE(testEvents().contains("modules: HookName,TestDeferred,TestGeocoder,TestMainQueueModule,TestPrefixed,"
                                      "TestRecorder,TestRegisteredModule,TestSerialModule"));
    // A promise method answers a Promise, any other undefined; the geocoder-style entry is named
    // by its signature up to the first colon.
    EXPECT_TRUE(testEvents().contains("kinds: function true undefined getTimeZone"));
    EXPECT_TRUE(testEvents().contains("constants: 3 recorder"));
    EXPECT_TRUE(testEvents().contains(
        "registerComponent -> TypeError: host.registerComponent takes a name (a string) and a component (a function)"));
    EXPECT_TRUE(
        testEvents().contains("addURLListener -> TypeError: host.addURLListener takes a listener (a function)"));
    // A bundle that reaches and exercises the modules must leave nothing reported as fatal.
    EXPECT_TRUE(fatalReasons.empty());
}

// Eight numbers must reach a double parameter unchanged and in order: NaN, -0, both infinities and
// the subnormal -1e-310 included. A latitude of 91 and a longitude of 200 are passed through
// without any range check.
TEST_F(ScriptHostRuntime, NumbersReachDoubleParametersBitForBit)
{
    makeBridge(delegateWithBundle("numbers.js"));
    ASSERT_TRUE(waitForEvent("resolved Etc/Test"));
    // Waits for all eight values, so a late one cannot make the comparison below fail.
    ASSERT_TRUE(waitFor([] { return eventsStartingWith("bits:").size() == 8; }));
    const double expected[] = { 91, 200, std::numeric_limits<double>::quiet_NaN(), -0.0,
        std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 0.1, -1e-310 };
    std::vector<std::string> expectedBits;
    for (double value : expected)
        expectedBits.push_back(bitsOf(value));
    EXPECT_EQ(eventsStartingWith("bits:"), expectedBits);
    EXPECT_TRUE(testEvents().contains("latitude " + bitsOf(91)));
    EXPECT_TRUE(testEvents().contains("longitude " + bitsOf(200)));
}

TEST_F(ScriptHostRuntime, SettlementsBecomeScriptValues)
{
    makeBridge(delegateWithBundle("promises.js"));
    ASSERT_TRUE(waitForEvent("promises done"));
    // Each line shows the settled value as JSON followed by its script typeof. A plain NSNull
    // settles as null, just like a null result does.
    const char* expected[] = {
        "string -> \"text\" string",
        "empty string -> \"\" string",
        "number -> 2.5 number",
        "integer -> 42 number",
        "bool -> true boolean",
        "null -> null object",
        "NSNull -> null object",
        "collection -> {\"flag\":false,\"list\":[\"a\",1,null]} object",
        "twice -> \"first\" string", // the second resolve is ignored
        "full -> {\"isError\":true,\"message\":\"it went wrong\",\"code\":\"E_TEST\",\"domain\":\"TestDomain\","
        "\"nativeCode\":7,\"userInfo\":{\"key\":\"value\"}}",
        "bare -> "
        "{\"isError\":true,\"message\":\"\",\"code\":null,\"domain\":null,\"nativeCode\":null,\"userInfo\":null}",
        "echo -> {\"a\":1,\"b\":[true,null,\"x\"],\"c\":{\"d\":\"e\"}}",
        "echoArray -> [1,\"two\"]",
        "echo null -> null",
    };
    for (const char* line : expected)
        EXPECT_TRUE(testEvents().contains(line)) << line;
    // A module that resolves with a value that has no script form turns the call into exactly one
    // rejection, which names the module and the method.
    auto unconvertible = eventsStartingWith("error -> ");
    ASSERT_EQ(unconvertible.size(), 1u);
    EXPECT_THAT(unconvertible[0],
        HasSubstr("error -> true TestRecorder.resolveWith resolved with a value that has no script form"));
}

// The worker thread resolves, then rejects, then resolves again; only the first settlement reaches
// the script. The sentinel note is posted behind those settlements, so by the time it arrives any
// second settlement would already have been recorded.
TEST_F(ScriptHostRuntime, CallbacksSettleFromAnotherThreadOnceAndAreDroppedAfterTeardown)
{
    Ref<SHBridge> bridge = makeBridge(delegateWithBundle("deferred.js"));
    ASSERT_TRUE(waitForEvent("later one"));
    TestDeferred::Callbacks callbacks = TestDeferred::take();
    ASSERT_TRUE(callbacks.resolve && callbacks.reject);
    std::thread([&] {
        (*callbacks.resolve)(NSString::create("from another thread").ptr());
        (*callbacks.reject)(NSString::create("E_LATE").ptr(), NSString::create("too late").ptr(), nullptr);
        (*callbacks.resolve)(NSString::create("again").ptr());
    }).join();
    ASSERT_TRUE(waitForEvent("resolved from another thread"));
    bridge->runtime()->evaluateScriptForTesting("host.modules.TestRecorder.note('sentinel')");
    ASSERT_TRUE(waitForEvent("sentinel"));
    EXPECT_EQ(eventsStartingWith("resolved ").size(), 1u);
    EXPECT_TRUE(eventsStartingWith("rejected ").empty());

    // A second call whose completion comes after the runtime has gone: the settlement is dropped.
    bridge->runtime()->evaluateScriptForTesting("host.modules.TestDeferred.later('two')");
    ASSERT_TRUE(waitForEvent("later two"));
    TestDeferred::Callbacks late = TestDeferred::take();
    ASSERT_TRUE(late.resolve);
    // Tears the bridge down before the late callbacks run, so both of their settlements find no
    // runtime.
    bridge->invalidate();
    (*late.resolve)(NSString::create("after teardown").ptr());
    (*late.reject)(nullptr, nullptr, nullptr);
    // Releases the blocks only after teardown, which also exercises destroying unsettled callbacks
    // once the runtime is gone.
    late = {};
    callbacks = {};
    // Still one "resolved " event, so "after teardown" reached no script.
    EXPECT_EQ(eventsStartingWith("resolved ").size(), 1u);
}

// Each call with wrong arguments must throw a TypeError that names the module, the method and the
// argument, before the module is ever called. The cycle case shows that nesting is cut off past 64
// levels.
TEST_F(ScriptHostRuntime, WrongArgumentsThrowTypeErrorsNamingModuleMethodAndArgument)
{
    makeBridge(delegateWithBundle("argument_errors.js"));
    ASSERT_TRUE(waitForEvent("arguments done"));
    const char* expected[] = {
        "too few: TypeError TestGeocoder.getTimeZone takes 2 arguments (latitude, longitude), but 1 was given",
        "too many: TypeError TestRecorder.note takes 1 argument (text), but 2 were given",
        "string for double: TypeError TestGeocoder.getTimeZone: argument 1 (latitude) must be a number, not a string",
        "number for BOOL: TypeError TestRecorder.flag: argument 1 (value) must be a boolean, not a number",
        "fraction for NSInteger: TypeError TestRecorder.count: argument 1 (value) must be an integer, not a number",
        "number for NSString: TypeError TestRecorder.note: argument 1 (text) must be a string or null, not a number",
        "array for NSDictionary: TypeError TestRecorder.echo: argument 1 (value) must be an object or null, not an "
        "array",
        "function inside: TypeError TestRecorder.echo: argument 1 (value) cannot be passed: a function has no native "
        "form",
        "cycle: TypeError TestRecorder.echo: argument 1 (value) cannot be passed: it nests deeper than 64 levels",
    };
    for (const char* line : expected) {
        // The label is the text before the first colon, for example "string for double", and each
        // label must appear in exactly one event.
        std::string label = std::string(line).substr(0, std::string(line).find(':'));
        auto events = eventsStartingWith(label + ":");
        ASSERT_EQ(events.size(), 1u) << label;
        EXPECT_THAT(events[0], HasSubstr(line));
    }
    // The calls with right arguments reached the module; the failed ones did not.
    EXPECT_TRUE(testEvents().contains("flag true"));
    EXPECT_TRUE(testEvents().contains("count -42"));
    EXPECT_TRUE(testEvents().contains("(null)"));
    // No "latitude " event means getTimeZone never ran for the rejected calls.
    EXPECT_TRUE(eventsStartingWith("latitude ").empty());
    EXPECT_FALSE(testEvents().contains("a"));
}

// The journal orders the module's creation before the run of the bundle, and the events order its
// init before the bundle's ping. Together they show the module was ready before the bundle's first
// statement.
TEST_F(ScriptHostRuntime, MainQueueModuleIsMadeOnTheMainQueueBeforeTheBundlesFirstStatement)
{
    int initsBefore = TestMainQueueModule::initCount;
    makeBridge(delegateWithBundle("main_queue.js"));
    ASSERT_TRUE(waitForEvent("bundle ran"));
    ASSERT_TRUE(waitForEvent("ping"));
    EXPECT_EQ(TestMainQueueModule::initCount - initsBefore, 1);
    long made = journalIndex("script host: module TestMainQueueModule made on the main thread");
    long run = journalIndex("script host: run bundle ");
    ASSERT_GE(made, 0);
    ASSERT_GE(run, 0);
    EXPECT_LT(made, run);
    auto events = testEvents().entries();
    auto init = std::find(events.begin(), events.end(), "main-queue init on the main thread");
    auto ping = std::find(events.begin(), events.end(), "ping");
    EXPECT_LT(init, ping);
    EXPECT_TRUE(testEvents().contains("main-queue did set up"));
    // Modules that set up lazily and were never called have no instance.
    EXPECT_EQ(journalIndex("script host: module TestSerialModule made"), -1);
}

// The first call blocks inside the module until releaseFirst runs. The second call, already
// queued, must not start before the first one ends.
TEST_F(ScriptHostRuntime, CallsToOneModuleRunOneAfterTheOtherOnItsSerialQueue)
{
    TestSerialModule::reset();
    makeBridge(delegateWithBundle("serial.js"));
    ASSERT_TRUE(waitForEvent("first start"));
    ASSERT_TRUE(waitForEvent("both called")); // the second call is queued by now
    EXPECT_FALSE(testEvents().contains("second start"));
    TestSerialModule::releaseFirst();
    ASSERT_TRUE(waitForEvent("second start"));
    auto events = testEvents().entries();
    auto firstEnd = std::find(events.begin(), events.end(), "first end");
    auto secondStart = std::find(events.begin(), events.end(), "second start");
    ASSERT_NE(firstEnd, events.end());
    EXPECT_LT(firstEnd, secondStart);
    ASSERT_TRUE(waitForEvent("second on the first call's serial queue"));
}

// Both streams are captured around the whole run, and they are read only after the note has
// arrived, so every report from the bundle and its component is already written.
TEST_F(ScriptHostRuntime, ScriptErrorsRejectionsAndConsoleGoToTheStandardStreams)
{
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    Ref<SHBridge> bridge = makeBridge(delegateWithBundle("errors.js"), "Test");
    bool started = waitForEvent("errors bundle started");
    // Posted behind the bundle and its component, so everything they report is out by the note.
    bridge->runtime()->evaluateScriptForTesting("host.modules.TestRecorder.note('after')");
    bool after = waitForEvent("after");
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started && after);
    std::string path = bundleNamed("errors.js")->path();
    EXPECT_THAT(err, HasSubstr("script host: unhandled promise rejection: Error: nobody handles this"));
    EXPECT_THAT(err,
        HasSubstr("script host: uncaught error while the bundle ran: ReferenceError: Can't find variable: "
                  "undefinedFunction ("
            + path + ":5:"));
    EXPECT_THAT(err, HasSubstr("no component is registered under the name 'Test'"));
    EXPECT_THAT(err, HasSubstr("to standard error\n"));
    EXPECT_THAT(out, HasSubstr("to standard output {\"n\":1} [2]\n"));
    EXPECT_TRUE(fatalReasons.empty()); // a bundle that throws has still loaded
}

// Waits for the journal entry rather than a test event, because a bundle that does not parse runs
// no statement that could record one.
TEST_F(ScriptHostRuntime, SyntaxErrorIsReportedWithFileAndLine)
{
    ::testing::internal::CaptureStderr();
    Ref<SHBridge> bridge = makeBridge(delegateWithBundle("syntax_error.js"));
    bool ran = waitForJournal("script host: bundle ran");
    bridge->runtime()->evaluateScriptForTesting("host.modules.TestRecorder.note('after')");
    bool after = waitForEvent("after");
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ran && after);
    EXPECT_THAT(err, HasSubstr("uncaught error while the bundle ran: SyntaxError: "));
    EXPECT_THAT(err, HasSubstr(bundleNamed("syntax_error.js")->path() + ":2"));
}

// An instance supplied by the delegate takes the name TestRecorder first, so the registered class
// of the same name is left out with a report.
TEST_F(ScriptHostRuntime, DelegateInstancesComeFirstAndASecondModuleOfTheSameNameIsLeftOut)
{
    TestBridgeDelegate& delegate = delegateWithBundle("bundle_a.js");
    Ref<RTObject> instance = TestRecorder::classObject().makeInstance();
    delegate.extraInstances.push_back({ &TestRecorder::classObject(), instance });
    ::testing::internal::CaptureStderr();
    Ref<SHBridge> bridge = makeBridge(delegate);
    std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(waitForEvent("bundle A ran"));
    // The runtime's TestRecorder module must be the delegate's own object, not a new instance made
    // from the class.
    EXPECT_EQ(bridge->runtime()->moduleNamed("TestRecorder")->instance().get(), instance.ptr());
    EXPECT_THAT(
        err, HasSubstr("script host: a second module is named TestRecorder (class TestRecorder); it is left out"));
}
