/*
 * Tests the script host's module metadata: how module names are derived, how exported-method
 * signatures parse into a selector with parameter types and names, how a class's export class
 * methods become a method table, how concurrent registrations land in the module registry, and
 * when module records make their instances. TestTableBase and TestTableModule publish their
 * entries through class methods with the "__sh_export__" prefix. Each of these answers a pointer
 * to a static SHExportedMethod and logs the class and selector it was called with into
 * exportCalls. The table test clears that log first and captures standard error, so it can check
 * both what the build kept and the one-line report for each entry it dropped.
 */
#include "ScriptHostTestSupport.h"
#include "TestModules.h"

#include "runtime/MainThread.h"
#include "runtime/PlatformJournal.h"
#include "scripthost/SHMethodTable.h"
#include "scripthost/SHModuleData.h"
#include "scripthost/SHModuleRegistry.h"
#include "uikit/UIView.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// A module whose entries exercise every way the table build can go, with an ancestor that
// publishes a method of its own.
class TestTableBase : public NSObject, public SHModule {
public:
    // Registers the ancestor with one export and one instance method but no instance factory; the
    // last record test relies on that missing factory.
    static const Class& classObject();
    // The empty body is enough: the table build only has to find "inherited:" as an instance
    // method of a class below NSObject.
    void inherited(double) { }

protected:
    TestTableBase() = default;
};

// The instance methods below have empty bodies; only their presence under a selector and their
// parameter types are checked against the signatures.
class TestTableModule final : public TestTableBase {
public:
    static const Class& classObject();
    void fetch(NSString*, SHPromiseResolveBlock&, SHPromiseRejectBlock&) { }
    void store(NSString*, int64_t) { }
    void takesView(UIView*) { }
    // Takes reject before resolve, exactly as its signature says, so the only thing left to reject
    // is the order of the promise blocks.
    void misordered(SHPromiseRejectBlock&, SHPromiseResolveBlock&) { }

    // A function-local static shared by every test in the process, so readers must clear it before
    // the build they want to observe.
    static std::vector<std::string>& exportCalls()
    {
        static std::vector<std::string> calls;
        return calls;
    }
};

// Makes an export class method that answers a std::any holding a const SHExportedMethod*. The
// entry is captured by reference, so every argument passed here is a function-local static that
// lives for the whole process.
ClassMethod recordingExport(const SHExportedMethod& entry)
{
    return [&entry](const Class& cls, std::string_view selector) {
        // Logs, for example, "TestTableModule __sh_export__01", which the table test looks for at
        // its end.
        TestTableModule::exportCalls().push_back(cls.name() + " " + std::string(selector));
        return std::any(&entry);
    };
}

const Class& TestTableBase::classObject()
{
    // An empty first field makes the script name come from the signature up to its first colon,
    // here "inherited". The final false marks the entry as asynchronous; true is reported as
    // unsupported.
    static const SHExportedMethod inherited { "", "inherited:(double)value", false };
    static const Class& cls = ClassBuilder<TestTableBase>("TestTableBase", &NSObject::classObject())
                                  .classMethod("__sh_export__base", recordingExport(inherited))
                                  .instanceMethod<&TestTableBase::inherited>("inherited:")
                                  .registerClass();
    return cls;
}

const Class& TestTableModule::classObject()
{
    // A promise method: scripts pass only the key, and the two blocks are filled in by the host,
    // so it counts one script argument.
    static const SHExportedMethod fetch { "",
        "fetch:(NSString *)key resolve:(SHPromiseResolveBlock)resolve reject:(SHPromiseRejectBlock)reject", false };
    static const SHExportedMethod store { "", "store:(NSString*)key value:(NSInteger)value", false };
    // The same signature as store under the name "save", which is kept as a separate entry
    // pointing at the same instance method.
    static const SHExportedMethod renamed { "save", "store:(NSString*)key value:(NSInteger)value", false };
    // Lacks the '(' before the type, so parsing fails.
    static const SHExportedMethod broken { "", "broken:double)value", false };
    // Parses, but its first type is double while store:value: takes NSString*.
    static const SHExportedMethod mismatch { "mismatch", "store:(double)key value:(NSInteger)value", false };
    static const SHExportedMethod absent { "", "absent:(double)value", false };
    // Names a method that exists, but the true flag asks for a synchronous call.
    static const SHExportedMethod synchronous { "syncStore", "store:(NSString*)key value:(NSInteger)value", true };
    static const SHExportedMethod unsupported { "", "takesView:(UIView*)view", false };
    static const SHExportedMethod misordered { "",
        "misordered:(SHPromiseRejectBlock)reject resolve:(SHPromiseResolveBlock)resolve", false };
    // Collides with entry 01 under the name "fetch", so one of the two is reported.
    static const SHExportedMethod duplicate { "fetch",
        "fetch:(NSString*)key resolve:(SHPromiseResolveBlock)resolve reject:(SHPromiseRejectBlock)reject", false };
    // Export 11 answers an int rather than an entry, and "notAnExport" fails the test if it is
    // ever called, which shows that only class methods with the prefix are asked for entries.
    static const Class& cls
        = ClassBuilder<TestTableModule>("TestTableModule", &TestTableBase::classObject(),
            [] { return NSObject::initialize(adoptRef(*new TestTableModule)); })
              .classMethod("__sh_export__01", recordingExport(fetch))
              .classMethod("__sh_export__02", recordingExport(store))
              .classMethod("__sh_export__03", recordingExport(renamed))
              .classMethod("__sh_export__04", recordingExport(broken))
              .classMethod("__sh_export__05", recordingExport(mismatch))
              .classMethod("__sh_export__06", recordingExport(absent))
              .classMethod("__sh_export__07", recordingExport(synchronous))
              .classMethod("__sh_export__08", recordingExport(unsupported))
              .classMethod("__sh_export__09", recordingExport(misordered))
              .classMethod("__sh_export__10", recordingExport(duplicate))
              .classMethod("__sh_export__11", [](const Class&, std::string_view) { return std::any(42); })
              .classMethod("notAnExport",
                  [](const Class&, std::string_view) -> std::any {
                      ADD_FAILURE() << "the host called a class method without the export prefix";
                      return {};
                  })
              .instanceMethod<&TestTableModule::fetch>("fetch:resolve:reject:")
              .instanceMethod<&TestTableModule::store>("store:value:")
              .instanceMethod<&TestTableModule::takesView>("takesView:")
              .instanceMethod<&TestTableModule::misordered>("misordered:resolve:")
              .registerClass();
    return cls;
}

// An empty NSObject subclass, used only as the C++ type of the classes the registry test builds at
// run time.
class TestRegistryProbe final : public NSObject { };

} // namespace

TEST(ScriptHostModuleNames, DerivedFromHookOrClassNameWithoutHostPrefix)
{
    struct Case {
        const Class& cls;
        const char* expected;
    };
    // SHTestPrefixed and TestNamedByHook show the host's prefix being removed, whether the name
    // comes from the class or from the hook.
    const Case cases[] = {
        { TestRecorder::classObject(), "TestRecorder" }, // no hook: the plain class name
        { SHTestPrefixed::classObject(), "TestPrefixed" }, // empty hook answer, prefix stripped
        { TestNamedByHook::classObject(), "HookName" }, // the hook's answer, prefix stripped
        { TestGeocoder::classObject(), "TestGeocoder" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SHModuleData::moduleNameForClass(c.cls), c.expected) << c.cls.name();
}

// Whitespace is ignored around and inside a part, so "(  NSString  * )" becomes the type
// "NSString*". A signature with no colon is a selector with no parameters, and a part's type may
// stand on a later line than its keyword.
TEST(ScriptHostSignatures, ParseIntoSelectorAndParameterTypes)
{
    struct Case {
        const char* signature;
        const char* selector;
        std::vector<std::string> types;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        { "getTimeZone: (double)latitude longitude:(double)longitude resolve:(SHPromiseResolveBlock)resolve "
          "reject:(SHPromiseRejectBlock)reject",
            "getTimeZone:longitude:resolve:reject:",
            { "double", "double", "SHPromiseResolveBlock", "SHPromiseRejectBlock" },
            { "latitude", "longitude", "resolve", "reject" } },
        { "note:(  NSString  * )text", "note:", { "NSString*" }, { "text" } },
        { "  ping \n", "ping", {}, {} },
        { "a:(double)x\n\tb:\n (BOOL) y", "a:b:", { "double", "BOOL" }, { "x", "y" } },
    };
    for (const auto& c : cases) {
        std::string error;
        auto parsed = SHMethodTable::parseSignature(c.signature, error);
        ASSERT_TRUE(parsed) << c.signature << ": " << error;
        EXPECT_EQ(parsed->selector, c.selector);
        EXPECT_EQ(parsed->parameterTypes, c.types);
        EXPECT_EQ(parsed->parameterNames, c.names);
    }
}

// Each reason is matched as a substring of the error text. "1a" fails because a selector part
// cannot begin with a digit, and "a b" fails because a bare word is only allowed when it is the
// whole selector.
TEST(ScriptHostSignatures, MalformedSignaturesGiveAReason)
{
    struct Case {
        const char* signature;
        const char* reason;
    };
    const Case cases[] = {
        { "a:double x", "expected '(' after 'a:'" },
        { "a:(double x", "expected ')'" },
        { "a:()x", "no type" },
        { "a:(double)", "expected a parameter name" },
        { "a b", "has no colon" },
        { "a:(double)x b", "selector part 'b' has no colon" },
        { "", "empty" },
        { "1a:(double)x", "expected a selector part" },
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(SHMethodTable::parseSignature(c.signature, error)) << c.signature;
        EXPECT_THAT(error, HasSubstr(c.reason)) << c.signature;
    }
}

TEST(ScriptHostSignatures, ScriptNameAndKind)
{
    struct Case {
        SHExportedMethod entry;
        const char* name;
        bool isPromise;
    };
    // A name given in the entry wins over the signature. Otherwise the name is the first part,
    // trimmed of whitespace, as in "spaced".
    const Case cases[] = {
        { { "",
              "getTimeZone: (double)latitude longitude:(double)longitude resolve:(SHPromiseResolveBlock)resolve "
              "reject:(SHPromiseRejectBlock)reject",
              false },
            "getTimeZone", true },
        { { "", "\n  spaced \t:(double)x", false }, "spaced", false },
        { { "custom", "x:(double)y", false }, "custom", false },
        { { "", "ping", false }, "ping", false },
        // The prefix counts wherever it stands.
        { { "", "odd:(double)x /* SHPromise */", false }, "odd", true },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SHMethodTable::scriptName(c.entry), c.name) << c.entry.signature;
        EXPECT_EQ(SHMethodTable::isPromiseSignature(c.entry.signature), c.isPromise) << c.entry.signature;
    }
}

// Twelve export class methods are asked: eleven on the module and one on its ancestor. Four
// entries survive (fetch, store, save and inherited); the other eight each give one line on
// standard error.
TEST(ScriptHostMethodTable, KeepsUsableEntriesAndReportsTheRestByModuleAndMethod)
{
    // The log persists across tests and across repeated runs of this test, so it is cleared before
    // the build.
    TestTableModule::exportCalls().clear();
    ::testing::internal::CaptureStderr();
    std::vector<SHModuleMethod> table = SHMethodTable::build(TestTableModule::classObject(), "Table");
    std::string reports = ::testing::internal::GetCapturedStderr();

    std::map<std::string, const SHModuleMethod*> byName;
    for (const auto& method : table)
        byName[method.scriptName] = &method;
    // The reports are streamed with the failure, so a wrong count shows which entry was dropped or
    // kept by mistake.
    ASSERT_EQ(byName.size(), 4u) << reports;
    ASSERT_TRUE(byName.count("fetch"));
    EXPECT_TRUE(byName["fetch"]->isPromise);
    EXPECT_EQ(byName["fetch"]->selector, "fetch:resolve:reject:");
    // One script argument for three parameters: the resolve and reject blocks are not counted.
    EXPECT_EQ(byName["fetch"]->scriptArgumentCount(), 1u);
    ASSERT_TRUE(byName.count("store"));
    EXPECT_FALSE(byName["store"]->isPromise);
    EXPECT_EQ(byName["store"]->parameterTypes, (std::vector<std::string> { "NSString*", "NSInteger" }));
    EXPECT_EQ(byName["store"]->method, TestTableModule::classObject().findInstanceMethod("store:value:"));
    EXPECT_TRUE(byName.count("save"));
    ASSERT_TRUE(byName.count("inherited")); // from the ancestor below NSObject
    EXPECT_EQ(byName["inherited"]->scriptArgumentCount(), 1u);

    const char* expectedReports[] = {
        "module Table, method broken: its signature \"broken:double)value\" does not parse",
        ("module Table, method mismatch: the signature names the parameter types (double, NSInteger) but the "
         "instance method store:value: takes (NSString*, NSInteger)"),
        "module Table, method absent: the class TestTableModule has no instance method absent:",
        "module Table, method syncStore: synchronous methods are not supported",
        "module Table, method takesView: parameter 1 (view) has the type UIView*, which scripts cannot pass",
        "module Table, method misordered: a promise method takes (SHPromiseResolveBlock) then (SHPromiseRejectBlock)",
        "module Table, method fetch: another method of the module has that name",
        "module Table, method __sh_export__11: its export method answers something other than an exported-method entry",
    };
    for (const char* expected : expectedReports)
        EXPECT_THAT(reports, HasSubstr(expected));
    // Every report is one line, so eight newlines mean no entry was reported twice and no other
    // output reached standard error.
    EXPECT_EQ(std::count(reports.begin(), reports.end(), '\n'), static_cast<long>(std::size(expectedReports)));

    // Each export method is passed the module class and its own name.
    EXPECT_THAT(TestTableModule::exportCalls(), ::testing::Contains("TestTableModule __sh_export__01"));
    EXPECT_THAT(TestTableModule::exportCalls(), ::testing::Contains("TestTableModule __sh_export__base"));
}

// Thirty classes are built and registered with the runtime on this thread, and only then are they
// handed to six threads, five each. The registry may interleave the threads, but each thread's own
// classes must keep the order that thread registered them in.
TEST(ScriptHostModuleRegistry, ConcurrentRegistrationsAreAllKeptInEachThreadsOrder)
{
    constexpr int threads = 6;
    constexpr int perThread = 5;
    static int round = 0; // Class names are unique in a process, and the test may be repeated.
    ++round;
    std::vector<std::vector<const Class*>> registered(threads);
    for (int t = 0; t < threads; ++t) {
        for (int i = 0; i < perThread; ++i) {
            // With round 1, thread 2 and index 3, the name is "ProbeRegisteredConcurrently_1_2_3".
            registered[t].push_back(&ClassBuilder<TestRegistryProbe>("ProbeRegisteredConcurrently_"
                    + std::to_string(round) + "_" + std::to_string(t) + "_" + std::to_string(i),
                &NSObject::classObject(), [] {
                    return NSObject::initialize(NSObject::create());
                }).registerClass());
        }
    }
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (const Class* cls : registered[t])
                SHModuleRegistry::registerModuleClass(*cls);
        });
    }
    for (auto& worker : workers)
        worker.join();

    // The read waits for every registration queued before it.
    std::vector<const Class*> classes = SHModuleRegistry::moduleClasses();
    // A module class registered outside this test must still appear exactly once after the
    // concurrent registrations.
    EXPECT_EQ(std::count(classes.begin(), classes.end(), &TestRegisteredModule::classObject()), 1);
    // Filters the full list down to thread t's classes and compares them in order with what that
    // thread registered.
    for (int t = 0; t < threads; ++t) {
        std::vector<const Class*> seen;
        for (const Class* cls : classes) {
            if (std::find(registered[t].begin(), registered[t].end(), cls) != registered[t].end())
                seen.push_back(cls);
        }
        EXPECT_EQ(seen, registered[t]) << "thread " << t;
    }
}

// Two worker threads ask the record for its instance while this thread keeps running the main
// queue inside waitFor. Exactly one instance must be made, on the main thread, and both workers
// must get that same object.
TEST(ScriptHostModuleRecords, MainQueueInstanceAskedFromAnotherThreadIsMadeOnTheMainQueueOnce)
{
    testEvents().clear();
    int initsBefore = TestMainQueueModule::initCount;
    int liveBefore = TestMainQueueModule::liveCount;
    RefPtr<SHModuleData> record = SHModuleData::createForClass(TestMainQueueModule::classObject());
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->setsUpOnMainQueue());
    EXPECT_FALSE(record->hasInstance());

    // The workers write these pointers and this thread reads them, hence the atomics.
    std::atomic<RTObject*> fromWorkers[2] = { nullptr, nullptr };
    std::atomic<int> finished { 0 };
    std::vector<std::thread> workers;
    for (int i = 0; i < 2; ++i) {
        workers.emplace_back([&, i] {
            fromWorkers[i] = record->instance().get();
            ++finished;
            DispatchQueue::notifyStateChanged();
        });
    }
    ASSERT_TRUE(waitFor([&] { return finished == 2; })); // The workers wait for the main queue.
    for (auto& worker : workers)
        worker.join();

    // Two concurrent askers still give exactly one initialiser call.
    EXPECT_EQ(TestMainQueueModule::initCount - initsBefore, 1);
    EXPECT_NE(fromWorkers[0].load(), nullptr);
    EXPECT_EQ(fromWorkers[0].load(), fromWorkers[1].load());
    EXPECT_EQ(record->instance().get(), fromWorkers[0].load());
    EXPECT_THAT(testEvents().entries(), ElementsAre("main-queue init on the main thread", "main-queue did set up"));

    // After invalidate the record answers no instance at once, but the module's invalidation and
    // destruction are awaited because they happen later.
    record->invalidate();
    EXPECT_FALSE(record->instance());
    ASSERT_TRUE(waitForEvent("main-queue invalidated"));
    ASSERT_TRUE(waitFor([&] { return TestMainQueueModule::liveCount == liveBefore; }));
}

// A module that does not set up on the main queue is made on whichever thread first asks for it,
// and that is logged once in the journal. Its method queue is serial and stays the same object
// until the record is invalidated.
TEST(ScriptHostModuleRecords, OtherInstancesAreMadeOnFirstUseOnTheAskingThread)
{
    PlatformJournal::clear();
    RefPtr<SHModuleData> record = SHModuleData::createForClass(TestRecorder::classObject());
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->setsUpOnMainQueue());
    EXPECT_FALSE(record->hasInstance());
    std::thread([&] { record->instance(); }).join();
    EXPECT_TRUE(record->hasInstance());
    EXPECT_EQ(journalCount("script host: module TestRecorder made off the main thread"), 1u);
    RefPtr<DispatchQueue> queue = record->methodQueue();
    ASSERT_TRUE(queue);
    EXPECT_TRUE(queue->isSerial());
    EXPECT_EQ(record->methodQueue(), queue); // one queue for the module's life
    // Drops the test's own reference, so after invalidation the record is the only thing that
    // could have kept the queue.
    queue = nullptr;
    record->invalidate();
    EXPECT_FALSE(record->methodQueue());
}

// TestTableBase was registered without an instance factory, so no record is made and the reason
// goes to standard error.
TEST(ScriptHostModuleRecords, ClassThatCannotMakeInstancesIsLeftOut)
{
    ::testing::internal::CaptureStderr();
    RefPtr<SHModuleData> record = SHModuleData::createForClass(TestTableBase::classObject());
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(record);
    EXPECT_THAT(err, HasSubstr("module class TestTableBase cannot make instances; the module is left out"));
}
