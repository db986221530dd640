/*
 * Checks `ResolveFunction` and `RejectFunction`, which each share a reference-counted holder of
 * one host callback block and convert C++ arguments to platform objects before calling it. Resolve
 * converts its `std::any` with `NSObjectFromValue`, or passes null when the any is empty. Reject
 * converts each optional string on its own and passes the error pointer through unchanged. Further
 * tests fix reference counts: calling takes no reference, each function copy takes one on the
 * holder, and the last release destroys the callback. They also check that the adapters release
 * their converted objects only after the callback returns. The last tests cover
 * `NSObjectFromValue`'s number kinds and the inputs it raises for.
 */
#include "PromiseFunctionsFixture.h"
#include "PromiseRecord.h"

#include "modules/geocoder/RejectFunction.h"
#include "modules/geocoder/ResolveFunction.h"

#include "foundation/NSDictionary.h"
#include "foundation/NSNumber.h"
#include "foundation/NSObjectFromValue.h"
#include "runtime/NSException.h"

#include <gtest/gtest.h>

#include <any>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

class PromiseFunctionTest : public PromiseFunctionsFixture { };

// Null maps to `nullopt`, so a missing argument and an empty string compare as different.
std::optional<std::string> textOf(const NSString* string)
{
    return string ? std::optional<std::string>(string->utf8()) : std::nullopt;
}

struct ResolveCase {
    const char* label;
    std::any value;
    std::optional<std::string> expectedText; // None: the callback receives null.
};

TEST_F(PromiseFunctionTest, ResolveConvertsTheValueOrPassesNullForNone)
{
    // An empty `std::any` must reach the host as null, while an empty `std::string` must reach it
    // as an empty `NSString`. The length constructor keeps the embedded NUL, so all 3 bytes must
    // survive. `string_view` and C strings convert like `std::string`.
    const std::vector<ResolveCase> cases = {
        { "no value", std::any(), std::nullopt },
        { "empty string", std::string(), "" },
        { "identifier", std::string("Europe/Paris"), "Europe/Paris" },
        { "non-ASCII", std::string("Asia/T\u014Dky\u014D \u6771\u4EAC"), "Asia/T\u014Dky\u014D \u6771\u4EAC" },
        { "embedded NUL", std::string("a\0b", 3), std::string("a\0b", 3) },
        { "blanks kept", std::string(" UTC "), " UTC " },
        { "string view", std::string_view("America/New_York"), "America/New_York" },
        { "C string", static_cast<const char*>("Etc/GMT+5"), "Etc/GMT+5" },
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& testCase = cases[i];
        SCOPED_TRACE(testCase.label);
        resolve(testCase.value);
        auto settlements = record->settlements();
        ASSERT_EQ(settlements.size(), i + 1);
        const auto& settlement = settlements.back();
        EXPECT_EQ(settlement.kind, Settlement::Kind::Resolved);
        if (!testCase.expectedText) {
            EXPECT_EQ(settlement.value, nullptr);
            continue;
        }
        auto* string = dynamic_cast<NSString*>(settlement.value.get());
        ASSERT_NE(string, nullptr) << "a string reaches the host as an NSString";
        EXPECT_EQ(string->utf8(), *testCase.expectedText);
    }
    // The reject block is still held only by the fixture's struct and its holder, so resolving
    // never touched it.
    EXPECT_EQ(callbacks.reject->retainCount(), 2) << "the reject callback was not called or touched";
}

struct RejectCase {
    const char* label;
    std::optional<std::string> code;
    std::optional<std::string> message;
    bool withError;
};

TEST_F(PromiseFunctionTest, RejectConvertsEachArgumentOnItsOwn)
{
    auto platformError = NSError::create("kCLErrorDomain", 8);
    // Each argument is converted independently: `nullopt` becomes null, and `""` becomes an empty
    // string rather than null. The error is null or the shared object depending only on
    // `withError`.
    const std::vector<RejectCase> cases = {
        { "all three", "GEOCODE_ERROR", "The operation failed", true },
        { "no code, a message and an error", std::nullopt, "message only", true },
        { "no code, a message, no error", std::nullopt, "message only", false },
        { "a code, no message", "CODE", std::nullopt, true },
        { "nothing at all", std::nullopt, std::nullopt, false },
        { "empty code and empty message", "", "", false },
        { "non-ASCII message", "E", "Kein Ergebnis f\u00FCr \u6771\u4EAC", false },
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto& testCase = cases[i];
        SCOPED_TRACE(testCase.label);
        reject(testCase.code, testCase.message, testCase.withError ? platformError.ptr() : nullptr);
        auto settlements = record->settlements();
        ASSERT_EQ(settlements.size(), i + 1);
        const auto& settlement = settlements.back();
        EXPECT_EQ(settlement.kind, Settlement::Kind::Rejected);
        EXPECT_EQ(textOf(settlement.code.get()), testCase.code);
        EXPECT_EQ(textOf(settlement.message.get()), testCase.message);
        EXPECT_EQ(settlement.error.get(), testCase.withError ? platformError.ptr() : nullptr);
    }
    EXPECT_EQ(callbacks.resolve->retainCount(), 2) << "the resolve callback was not called or touched";
}

// Domain, code and user-info pointer are checked as well as identity, confirming the host receives
// the platform's object itself.
TEST_F(PromiseFunctionTest, APlatformErrorReachesTheHostAsTheSameObject)
{
    auto userInfo = NSDictionary::create({ { NSLocalizedDescriptionKey, NSString::create("No result") } });
    auto platformError = NSError::create("kCLErrorDomain", 8, userInfo.ptr());

    reject("GEOCODE_ERROR", "No result", platformError.ptr());

    auto settlements = record->settlements();
    ASSERT_EQ(settlements.size(), 1u);
    ASSERT_EQ(settlements[0].error.get(), platformError.ptr()) << "neither a copy nor a new error";
    EXPECT_TRUE(settlements[0].error->domain().isEqualToString("kCLErrorDomain"));
    EXPECT_EQ(settlements[0].error->code(), 8);
    EXPECT_EQ(settlements[0].error->userInfo(), userInfo.ptr());
}

// The functions keep no settled state, so any caller that must settle once has to call only one of
// them once.
TEST_F(PromiseFunctionTest, NothingGuardsAgainstASecondCall)
{
    resolve(std::string("first"));
    resolve(std::string("second"));
    reject("CODE", "then rejected", nullptr);

    auto settlements = record->settlements();
    ASSERT_EQ(settlements.size(), 3u) << "each call calls the host's callback again";
    EXPECT_EQ(settlements[0].kind, Settlement::Kind::Resolved);
    EXPECT_EQ(settlements[1].kind, Settlement::Kind::Resolved);
    EXPECT_EQ(settlements[2].kind, Settlement::Kind::Rejected);
}

// Both functions leave their arguments as they were. The error's count of 2 is the caller's and
// the record's, so the adapter released the reference it took.
TEST_F(PromiseFunctionTest, TheCallersValuesAreLeftAsTheyWere)
{
    std::any value = std::string("Europe/Paris");
    std::optional<std::string> code = "CODE";
    std::optional<std::string> message = "";
    auto error = NSError::create("GeocodingError", 2);

    resolve(value);
    reject(code, message, error.ptr());

    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(std::any_cast<std::string>(value), "Europe/Paris");
    EXPECT_EQ(code, "CODE");
    EXPECT_EQ(message, "");
    EXPECT_EQ(error->retainCount(), 2) << "the caller's and the host's; the adapter released its own";
}

// The holder's reference comes from the test and the function, and the block's from the fixture's
// struct and the holder. Calling must change neither count.
TEST_F(PromiseFunctionTest, CallingTakesNoReferenceAndReleasesNothing)
{
    EXPECT_EQ(resolveHolder->retainCount(), 2) << "the test's and the function's";
    EXPECT_EQ(callbacks.resolve->retainCount(), 2) << "the test's and the holder's";

    resolve(std::string("Europe/Paris"));
    reject("CODE", "message", nullptr);

    EXPECT_EQ(resolveHolder->retainCount(), 2);
    EXPECT_EQ(rejectHolder->retainCount(), 2);
    EXPECT_EQ(&resolveHolder->callback(), callbacks.resolve.ptr()) << "the holder still holds the callback";
    EXPECT_EQ(&rejectHolder->callback(), callbacks.reject.ptr());
    EXPECT_EQ(callbacks.resolve->retainCount(), 2);
    EXPECT_EQ(callbacks.reject->retainCount(), 2);
}

// The scope destroys `callbacks`, so the reject block, held by nothing else, goes at once, while
// the resolve block lives on in the holder.
TEST(PromiseFunctionLifetimeTest, CopiesShareTheHolderAndTheLastReleaseReleasesTheCallback)
{
    auto record = std::make_shared<PromiseRecord>();
    std::optional<ResolveFunction> function;
    {
        auto callbacks = makePromiseCallbacks(record);
        function.emplace(ResolveCallbackHolder::create(callbacks.resolve->copy()));
    }
    EXPECT_EQ(record->rejectDestructions, 1) << "nothing holds the reject callback";
    EXPECT_EQ(record->resolveDestructions, 0) << "the holder does";

    std::optional<ResolveFunction> copy = *function;
    (*copy)(std::string("from the copy"));
    function.reset();
    EXPECT_EQ(record->resolveDestructions, 0) << "the copy still references the holder";

    copy.reset();
    EXPECT_EQ(record->resolveDestructions, 1) << "the last reference to the holder released the callback";
    // A value of 1 records that the block was destroyed after the copy's one call had been
    // recorded.
    EXPECT_EQ(record->settlementsWhenResolveDestroyed, 1) << "after the call, not because of it";
}

// Counts traced: 1 from `create`, 2 with `function`, 3 with `copy`, 4 with `assigned`. Assigning
// `copy` takes a reference to the same holder and releases the old one, so the count stays 4.
// Leaving the scope drops three, back to 1.
TEST(PromiseFunctionLifetimeTest, EachFunctionCopyTakesOneReferenceToItsHolder)
{
    auto reject = SHPromiseRejectBlock::create([](NSString*, NSString*, NSError*) {});
    auto holder = RejectCallbackHolder::create(reject->copy());
    {
        RejectFunction function { Ref(holder) };
        EXPECT_EQ(holder->retainCount(), 2);
        RejectFunction copy = function;
        EXPECT_EQ(holder->retainCount(), 3);
        RejectFunction assigned { Ref(holder) };
        assigned = copy;
        EXPECT_EQ(holder->retainCount(), 4);
    }
    EXPECT_EQ(holder->retainCount(), 1) << "dropping each copy released its reference";
}

// A callback that logs the moment each argument object goes, relative to its own return.
TEST(PromiseAdapterTest, RejectReleasesCodeThenMessageAfterTheCallbackReturns)
{
    // Each observer is attached inside the callback, so the log shows whether the adapter's
    // converted strings outlive the call.
    std::vector<std::string> log;
    auto callback = SHPromiseRejectBlock::create([&log](NSString* code, NSString* message, NSError*) {
        code->addDestructionObserverForTesting([&log] { log.push_back("code released"); });
        message->addDestructionObserverForTesting([&log] { log.push_back("message released"); });
        log.push_back("callback returns");
    });
    auto error = NSError::create("GeocodingError", 2);

    rejectAdapter("CODE", "message", error.ptr(), *callback);

    // The adapter keeps the converted code and message alive until the callback returns, then
    // releases the code before the message.
    EXPECT_EQ(log, (std::vector<std::string> { "callback returns", "code released", "message released" }));
    EXPECT_EQ(error->retainCount(), 1) << "the adapter released its reference to the error";
}

TEST(PromiseAdapterTest, ResolveReleasesTheConvertedValueAfterTheCallbackReturns)
{
    std::vector<std::string> log;
    auto callback = SHPromiseResolveBlock::create([&log](NSObject* value) {
        value->addDestructionObserverForTesting([&log] { log.push_back("value released"); });
        log.push_back("callback returns");
    });

    resolveAdapter(std::string("Europe/Paris"), *callback);

    // The converted value is released only after the callback has returned.
    EXPECT_EQ(log, (std::vector<std::string> { "callback returns", "value released" }));
}

// The platform's general conversion, beyond the strings that the module passes.
TEST(NSObjectFromValueTest, ConvertsNumbersByTheirKind)
{
    // `true` must become an `NSNumber` flagged as a bool. Both integer widths give integer
    // numbers, and 2 to the 40th, beyond 32 bits, must round-trip exactly. A double is not an
    // integer.
    auto flag = NSObjectFromValue(true);
    auto* flagNumber = dynamic_cast<NSNumber*>(flag.ptr());
    ASSERT_NE(flagNumber, nullptr);
    EXPECT_TRUE(flagNumber->isBool());
    EXPECT_TRUE(flagNumber->boolValue());

    for (std::any integer : { std::any(int(-7)), std::any(int64_t(1) << 40) }) {
        auto object = NSObjectFromValue(integer);
        auto* number = dynamic_cast<NSNumber*>(object.ptr());
        ASSERT_NE(number, nullptr);
        EXPECT_TRUE(number->isInteger());
    }
    EXPECT_EQ(dynamic_cast<NSNumber&>(*NSObjectFromValue(int64_t(1) << 40)).integerValue(), int64_t(1) << 40);

    auto real = NSObjectFromValue(2.5);
    auto* realNumber = dynamic_cast<NSNumber*>(real.ptr());
    ASSERT_NE(realNumber, nullptr);
    EXPECT_FALSE(realNumber->isInteger());
    EXPECT_EQ(realNumber->doubleValue(), 2.5);
}

TEST(NSObjectFromValueTest, RaisesForWhatHasNoPlatformObject)
{
    // An empty any, a null C string and a type with no conversion each raise `NSException` instead
    // of yielding null.
    const std::vector<std::pair<const char*, std::any>> cases = {
        { "no value", std::any() },
        { "null C string", static_cast<const char*>(nullptr) },
        { "unknown type", std::vector<int> { 1, 2 } },
    };
    for (const auto& [label, value] : cases) {
        SCOPED_TRACE(label);
        EXPECT_THROW(NSObjectFromValue(value), NSException);
    }
}

} // namespace
