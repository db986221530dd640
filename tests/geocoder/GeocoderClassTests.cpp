/*
 * Inspects the Geocoder module's runtime class directly, without running any script. Helpers look
 * class methods up by name and call them; the export method, named SHExportPrefix followed by
 * decimal digits, answers a pointer to a constant SHExportedMethod record that holds a script name
 * and a signature text. The tests check the class's name, lookup and superclass, that it has
 * exactly three class methods and answers no other host hook, and that the signature parses into
 * the selector and parameter types of the recorded instance method. They also check that
 * SHMethodTable files one promise method from that record, and that a made instance holds no other
 * objects.
 */
#include "modules/geocoder/Geocoder.h"

#include "foundation/NSObjCRuntime.h"
#include "scripthost/SHMethodTable.h"
#include "scripthost/SHModuleRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Shorthand used by every helper and test below.
const Class& geocoderClass() { return Geocoder::classObject(); }

// Calls a class method with the class and its own name and answers the std::any it returns; a
// missing method records a failure and answers an empty any, on which a later any_cast throws
// std::bad_any_cast.
std::any callClassMethod(std::string_view name)
{
    const ClassMethod* method = geocoderClass().findClassMethod(name);
    if (!method) {
        ADD_FAILURE() << "no class method " << name;
        return {};
    }
    return (*method)(geocoderClass(), name);
}

// Collects the class-method names that start with SHExportPrefix, in the order classMethods()
// yields them.
std::vector<std::string> exportMethodNames()
{
    std::vector<std::string> names;
    for (const auto& [name, method] : geocoderClass().classMethods()) {
        if (name.starts_with(SHExportPrefix))
            names.push_back(name);
    }
    return names;
}

// Requires exactly one export method and answers the record it returns; with none or several it
// fails the test and answers nullptr.
const SHExportedMethod* callExportMethod()
{
    auto names = exportMethodNames();
    if (names.size() != 1) {
        ADD_FAILURE() << names.size() << " export methods";
        return nullptr;
    }
    return std::any_cast<const SHExportedMethod*>(callClassMethod(names[0]));
}

TEST(GeocoderClassTest, IsPublishedUnderItsPlainName)
{
    EXPECT_EQ(NSStringFromClass(geocoderClass())->utf8(), "Geocoder");
    EXPECT_EQ(Class::lookup("Geocoder"), &geocoderClass());
    EXPECT_EQ(geocoderClass().superclass(), &NSObject::classObject()) << "derived directly from the root class";
}

TEST(GeocoderClassTest, AnswersItsTwoHooksTheSameEachTime)
{
    // Each hook is asked twice, and both answers must match.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(std::any_cast<std::string>(callClassMethod(SHModuleNameHook)), "")
            << "empty: the scripts see the class name";
        EXPECT_TRUE(std::any_cast<bool>(callClassMethod(SHSetsUpOnMainQueueHook)));
    }
}

TEST(GeocoderClassTest, OffersNoOtherHookOfTheHost)
{
    std::vector<std::string> classMethods;
    for (const auto& [name, method] : geocoderClass().classMethods())
        classMethods.push_back(name);
    auto names = exportMethodNames();
    ASSERT_EQ(names.size(), 1u);
    // The names must come in exactly this order: the export method, the module-name hook, then the
    // main-queue hook.
    EXPECT_EQ(classMethods, (std::vector<std::string> { names[0], SHModuleNameHook, SHSetsUpOnMainQueueHook }));

    for (const char* hook :
        { SHBatchDidCompleteHook, SHDidSetUpHook, SHInvalidateHook, SHSetHostHook, SHSetModuleRegistryHook,
            SHSetViewRegistryHook, SHSetBundleManagerHook, SHSetCallableScriptModulesHook, SHFrameUpdateHook }) {
        EXPECT_FALSE(geocoderClass().respondsToSelector(hook)) << hook;
    }
}

TEST(GeocoderClassTest, ItsExportMethodAnswersTheSameConstantRecordEachTime)
{
    auto names = exportMethodNames();
    ASSERT_EQ(names.size(), 1u) << "one export method";
    // Strips the prefix: for a name made of the prefix and "42" the rest is "42", which must be
    // non-empty and all digits.
    std::string_view number = std::string_view(names[0]).substr(SHExportPrefix.size());
    EXPECT_FALSE(number.empty());
    EXPECT_TRUE(std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        << "the prefix and a decimal number: " << names[0];

    const SHExportedMethod* entry = callExportMethod();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(callExportMethod(), entry) << "the host keeps the address";
    ASSERT_NE(entry->scriptName, nullptr) << "an empty name, not a null pointer";
    EXPECT_STREQ(entry->scriptName, "");
    EXPECT_STREQ(entry->signature,
        "getTimeZone: (double)latitude longitude:(double)longitude resolve:(SHPromiseResolveBlock)resolve "
        "reject:(SHPromiseRejectBlock)reject");
    // Not synchronous, as befits a method that settles a promise later through its resolve and
    // reject blocks.
    EXPECT_FALSE(entry->isSynchronous);
}

TEST(GeocoderClassTest, TheSignatureYieldsTheNameTheKindAndTheSelector)
{
    const SHExportedMethod* entry = callExportMethod();
    ASSERT_NE(entry, nullptr);
    std::string signature = entry->signature;

    // The host's name rule: up to the first colon, trimmed.
    std::string name = signature.substr(0, signature.find(':'));
    EXPECT_EQ(name, "getTimeZone") << "no blank before the first colon";

    // The host's kind rule: the promise type prefix anywhere in the text.
    EXPECT_NE(signature.find(SHPromiseTypePrefix), std::string::npos);

    // The selector parts, joined, and the parameter types, which must agree with what the
    // instance method recorded from its C++ signature.
    std::string selector;
    std::vector<std::string> types;
    size_t position = 0;
    // Each pass reads one segment "part:(type)name": the selector part up to and including the
    // colon, then the type between the next parentheses, then it skips past the next blank. The
    // first pass takes "getTimeZone:" and "double" and resumes at "longitude:(double)longitude".
    while (position < signature.size()) {
        size_t colon = signature.find(':', position);
        size_t open = signature.find('(', colon);
        size_t close = signature.find(')', open);
        // On a malformed segment the ASSERT leaves the test body, so npos never reaches substr.
        ASSERT_TRUE(colon != std::string::npos && open != std::string::npos && close != std::string::npos);
        selector += signature.substr(position, colon + 1 - position);
        types.push_back(signature.substr(open + 1, close - open - 1));
        size_t blank = signature.find(' ', close);
        // The last segment has no blank after it, so position jumps to the end and the loop stops.
        position = blank == std::string::npos ? signature.size() : blank + 1;
    }
    EXPECT_EQ(selector, "getTimeZone:longitude:resolve:reject:");

    const InstanceMethod* method = geocoderClass().findInstanceMethod(selector);
    ASSERT_NE(method, nullptr);
    // The block types are compared by their runtime type names, so the signature text must spell
    // them exactly as RuntimeTypeName does.
    EXPECT_EQ(method->parameterTypes,
        (std::vector<std::string> { "double", "double", RuntimeTypeName<SHPromiseResolveBlock>::value(),
            RuntimeTypeName<SHPromiseRejectBlock>::value() }));
    EXPECT_EQ(types, method->parameterTypes);
}

TEST(GeocoderClassTest, TheHostFilesOnePromiseMethodNamedGetTimeZone)
{
    // The table entry must point at the very instance method and export record found through the
    // class above.
    auto methods = SHMethodTable::build(geocoderClass(), "Geocoder");
    ASSERT_EQ(methods.size(), 1u);
    EXPECT_EQ(methods[0].scriptName, "getTimeZone");
    EXPECT_EQ(methods[0].selector, "getTimeZone:longitude:resolve:reject:");
    EXPECT_TRUE(methods[0].isPromise);
    // Of the four selector parameters, the host supplies the resolve and reject blocks, leaving
    // two for the script to pass.
    EXPECT_EQ(methods[0].scriptArgumentCount(), 2u) << "the latitude and the longitude";
    EXPECT_EQ(methods[0].method, geocoderClass().findInstanceMethod("getTimeZone:longitude:resolve:reject:"));
    EXPECT_EQ(methods[0].entry, callExportMethod());
}

TEST(GeocoderClassTest, MakesAnInstanceOfAModuleThatHoldsNothing)
{
    // Live RTObjects are counted before and after the scope, to show the instance allocates
    // nothing more and goes when its only Ref does.
    int64_t before = RTObject::liveObjectCountForTesting();
    {
        Ref<RTObject> instance = geocoderClass().makeInstance();
        auto* geocoder = dynamic_cast<Geocoder*>(instance.ptr());
        ASSERT_NE(geocoder, nullptr);
        EXPECT_NE(dynamic_cast<SHModule*>(geocoder), nullptr) << "declares the module interface";
        EXPECT_EQ(instance->retainCount(), 1) << "the host's only";
        // init must answer the same instance, not a replacement.
        EXPECT_EQ(&geocoder->init(), geocoder) << "init answers the instance";
        EXPECT_EQ(RTObject::liveObjectCountForTesting(), before + 1) << "the instance and nothing else";
    }
    EXPECT_EQ(RTObject::liveObjectCountForTesting(), before);
}

TEST(GeocoderClassTest, IsRegisteredWithTheHostExactlyOnceAtLoad)
{
    auto classes = SHModuleRegistry::moduleClasses();
    // Counting rather than just finding also catches a class filed twice at load.
    EXPECT_EQ(std::count(classes.begin(), classes.end(), &geocoderClass()), 1);
}

} // namespace
