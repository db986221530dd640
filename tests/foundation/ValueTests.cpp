/*
 * Tests the value classes NSString, NSNumber, NSNull and NSObject. They fix how each keeps its
 * contents and how isEqual decides: by contents for strings and numbers, by identity for plain
 * objects, and never across a string and a number. They also fix how the free function
 * NSStringsEqual treats absent strings. Two tests make instances through Class objects with
 * makeInstance and check the names NSStringFromClass reports.
 */
#include "foundation/NSNull.h"
#include "foundation/NSNumber.h"
#include "foundation/NSObjCRuntime.h"
#include "foundation/NSObject.h"
#include "foundation/NSString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

TEST(NSString, KeepsUTF8TextExactly)
{
    // The last text is built with an explicit length of 10, so the NUL byte and the bytes after it
    // are kept, and utf8() must return all 10 bytes.
    const std::string texts[]
        = { "plain", "Zürich", "東京", "emoji \xF0\x9F\x8C\x8D", "a\nb\tc", std::string("nul\0inside", 10) };
    for (const std::string& text : texts) {
        Ref<NSString> string = NSString::create(text);
        EXPECT_EQ(string->utf8(), text);
        EXPECT_TRUE(string->isEqualToString(text));
        EXPECT_EQ(string->description(), text);
    }
}

TEST(NSString, EqualityComparesTheCharacters)
{
    Ref<NSString> a = NSString::create("Europe/Paris");
    Ref<NSString> b = NSString::create("Europe/Paris");
    // Two distinct objects, so equality below rests on the characters, not on identity.
    EXPECT_NE(a.ptr(), b.ptr());
    EXPECT_TRUE(a->isEqual(b));
    EXPECT_FALSE(a->isEqual(NSString::create("europe/paris")));
    EXPECT_FALSE(a->isEqual(NSString::create("Europe/Paris ")));
    // Equality also needs the same kind: the string "1" is not equal to the number 1.
    EXPECT_FALSE(NSString::create("1")->isEqual(NSNumber::numberWithInteger(1)));
    EXPECT_FALSE(a->isEqualToString("Europe"));
}

TEST(NSString, EmptyIsPresent)
{
    Ref<NSString> empty = NSString::create();
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_EQ(empty->length(), 0u);
    EXPECT_TRUE(empty->isEqual(NSString::create("")));
    EXPECT_FALSE(NSString::create(" ")->isEmpty());
    // An empty string is still present, so it differs from an absent one.
    EXPECT_FALSE(NSStringsEqual(empty.ptr(), nullptr));
}

// One row for NSStringsEqual: each side is either a text to create or nullptr for no string at
// all.
struct StringsEqualCase {
    const char* a; // nullptr: absent
    const char* b;
    bool equal;
};

class NSStringsEqualTable : public testing::TestWithParam<StringsEqualCase> { };

TEST_P(NSStringsEqualTable, AbsentEqualsOnlyAbsent)
{
    // Both branches return RefPtr so the conditional has one type; a nullptr text yields an empty
    // RefPtr, which get() hands on as a null pointer.
    auto make = [](const char* text) { return text ? RefPtr<NSString>(NSString::create(text)) : RefPtr<NSString>(); };
    RefPtr<NSString> a = make(GetParam().a);
    RefPtr<NSString> b = make(GetParam().b);
    EXPECT_EQ(NSStringsEqual(a.get(), b.get()), GetParam().equal);
    // Every row is also checked with the arguments swapped, so the answer must not depend on
    // order, including when one side is null.
    EXPECT_EQ(NSStringsEqual(b.get(), a.get()), GetParam().equal);
}

INSTANTIATE_TEST_SUITE_P(NSString, NSStringsEqualTable,
    testing::Values(StringsEqualCase { nullptr, nullptr, true }, StringsEqualCase { nullptr, "", false },
        StringsEqualCase { "", "", true }, StringsEqualCase { "a", "a", true }, StringsEqualCase { "a", "b", false },
        StringsEqualCase { "a", nullptr, false }, StringsEqualCase { "abc", "ab", false }));

TEST(NSString, TheSameObjectIsEqualToItself)
{
    Ref<NSString> string = NSString::create("same");
    EXPECT_TRUE(NSStringsEqual(string.ptr(), string.ptr()));
}

TEST(NSString, ItsClassMakesEmptyStrings)
{
    EXPECT_EQ(NSStringFromClass(NSString::classObject())->utf8(), "NSString");
    // makeInstance answers a generic RTObject; the cast confirms the class object builds a real
    // NSString, and one made this way is empty.
    Ref<RTObject> made = NSString::classObject().makeInstance();
    auto* string = dynamic_cast<NSString*>(made.ptr());
    ASSERT_NE(string, nullptr);
    EXPECT_TRUE(string->isEmpty());
}

TEST(NSNumber, KeepsBooleansIntegersAndDoublesAsGiven)
{
    Ref<NSNumber> yes = NSNumber::numberWithBool(true);
    // A boolean is its own kind, so isInteger is false for it even though integerValue reads 1.
    EXPECT_TRUE(yes->isBool());
    EXPECT_FALSE(yes->isInteger());
    EXPECT_TRUE(yes->boolValue());
    EXPECT_EQ(yes->integerValue(), 1);
    EXPECT_FALSE(NSNumber::numberWithBool(false)->boolValue());

    // The int64_t extremes must survive unchanged and print exactly as std::to_string gives them,
    // e.g. "-9223372036854775808".
    for (int64_t value :
        { int64_t { 0 }, int64_t { -42 }, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max() }) {
        Ref<NSNumber> number = NSNumber::numberWithInteger(value);
        EXPECT_TRUE(number->isInteger());
        EXPECT_FALSE(number->isBool());
        EXPECT_EQ(number->integerValue(), value);
        EXPECT_EQ(number->boolValue(), value != 0);
        EXPECT_EQ(number->description(), std::to_string(value));
    }

    Ref<NSNumber> latitude = NSNumber::numberWithDouble(48.8566);
    EXPECT_FALSE(latitude->isInteger());
    EXPECT_FALSE(latitude->isBool());
    EXPECT_EQ(latitude->doubleValue(), 48.8566);
    // integerValue truncates toward zero: 48.8566 gives 48 and -2.75 gives -2, not -3.
    EXPECT_EQ(latitude->integerValue(), 48);
    EXPECT_EQ(NSNumber::numberWithDouble(-2.75)->integerValue(), -2);
    EXPECT_EQ(NSNumber::numberWithInteger(7)->doubleValue(), 7.0);
}

TEST(NSNumber, EqualityComparesValues)
{
    EXPECT_TRUE(NSNumber::numberWithInteger(3)->isEqual(NSNumber::numberWithInteger(3)));
    EXPECT_FALSE(NSNumber::numberWithInteger(3)->isEqual(NSNumber::numberWithInteger(4)));
    // Across kinds the numeric values are compared: 2 equals 2.0, and true equals 1.
    EXPECT_TRUE(NSNumber::numberWithInteger(2)->isEqual(NSNumber::numberWithDouble(2.0)));
    EXPECT_FALSE(NSNumber::numberWithInteger(2)->isEqual(NSNumber::numberWithDouble(2.5)));
    EXPECT_TRUE(NSNumber::numberWithBool(true)->isEqual(NSNumber::numberWithInteger(1)));
    EXPECT_FALSE(NSNumber::numberWithDouble(0.5)->isEqual(NSString::create("0.5")));
    // Integers beyond a double's exact range still compare exactly.
    const int64_t big = (int64_t { 1 } << 53) + 1;
    // 2^53 + 1 is the first integer a double cannot hold; as doubles both values would become
    // 9007199254740992, so the comparison must stay in integers.
    EXPECT_FALSE(NSNumber::numberWithInteger(big)->isEqual(NSNumber::numberWithInteger(big - 1)));
}

TEST(NSNull, IsOneObjectThatSaysNull)
{
    // Every call answers the same object.
    EXPECT_EQ(&NSNull::null(), &NSNull::null());
    EXPECT_EQ(NSNull::null().description(), "<null>");
    EXPECT_TRUE(NSNull::null().isEqual(NSNull::null()));
}

TEST(NSObject, IsEqualOnlyToItself)
{
    Ref<NSObject> a = NSObject::create();
    Ref<NSObject> b = NSObject::create();
    // Plain objects are equal only by identity, even when made the same way.
    EXPECT_TRUE(a->isEqual(a));
    EXPECT_FALSE(a->isEqual(b));
    EXPECT_EQ(NSStringFromClass(NSObject::classObject())->utf8(), "NSObject");
    Ref<RTObject> made = NSObject::classObject().makeInstance();
    EXPECT_NE(dynamic_cast<NSObject*>(made.ptr()), nullptr);
}

} // namespace
