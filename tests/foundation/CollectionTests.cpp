/*
 * Tests NSArray and NSDictionary. Arrays retain their elements in order and raise NSRangeException
 * naming the index when read past the end. Dictionaries match string keys exactly. Both compare
 * equal element by element or key by key. Retain counts show that each collection holds its own
 * reference and gives it back when destroyed.
 */
#include "foundation/NSArray.h"
#include "foundation/NSDictionary.h"
#include "foundation/NSNumber.h"
#include "foundation/NSString.h"
#include "runtime/NSException.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

TEST(NSArray, HoldsItsObjectsInOrder)
{
    Ref<NSString> first = NSString::create("first");
    Ref<NSNumber> second = NSNumber::numberWithInteger(2);
    bool firstDestroyed = false;
    first->addDestructionObserverForTesting([&] { firstDestroyed = true; });
    {
        Ref<NSArray> array = NSArray::create({ first, second });
        // One reference comes from first and one from the array.
        EXPECT_EQ(first->retainCount(), 2);
        ASSERT_EQ(array->count(), 2u);
        EXPECT_EQ(&array->objectAtIndex(0), first.ptr());
        EXPECT_EQ(&array->objectAtIndex(1), second.ptr());
        EXPECT_EQ(array->firstObject(), first.ptr());
    }
    // The array's destruction released its reference, but first still keeps the object alive.
    EXPECT_EQ(first->retainCount(), 1);
    EXPECT_FALSE(firstDestroyed);
}

TEST(NSArray, AnEmptyArrayHasNoFirstObject)
{
    Ref<NSArray> empty = NSArray::create();
    EXPECT_EQ(empty->count(), 0u);
    EXPECT_EQ(empty->firstObject(), nullptr);
}

TEST(NSArray, ObjectAtIndexPastTheEndRaisesNSRangeException)
{
    Ref<NSArray> array = NSArray::create({ NSString::create("only") });
    Ref<NSArray> empty = NSArray::create();
    struct Case {
        NSArray& array;
        size_t index;
    };
    // Covers one and two past the end, the largest size_t (where index plus one would wrap to
    // zero), and index zero of an empty array.
    for (Case c : { Case { array, 1 }, Case { array, 2 }, Case { array, std::numeric_limits<size_t>::max() },
             Case { empty, 0 } }) {
        try {
            (void)c.array.objectAtIndex(c.index);
            ADD_FAILURE() << "index " << c.index << " of " << c.array.count() << " did not raise";
        } catch (const NSException& exception) {
            EXPECT_EQ(exception.name(), "NSRangeException");
            // The reason must mention the offending index, e.g. "1" for the first case.
            EXPECT_NE(exception.reason().find(std::to_string(c.index)), std::string::npos) << exception.reason();
        }
    }
}

TEST(NSArray, EqualityComparesElementByElement)
{
    Ref<NSArray> a = NSArray::create({ NSString::create("x"), NSNumber::numberWithInteger(1) });
    Ref<NSArray> same = NSArray::create({ NSString::create("x"), NSNumber::numberWithInteger(1) });
    // The same elements in another order, to show position matters and not just membership.
    Ref<NSArray> reordered = NSArray::create({ NSNumber::numberWithInteger(1), NSString::create("x") });
    Ref<NSArray> shorter = NSArray::create({ NSString::create("x") });
    EXPECT_TRUE(a->isEqual(same));
    EXPECT_FALSE(a->isEqual(reordered));
    EXPECT_FALSE(a->isEqual(shorter));
    // Checked both ways so a prefix match from either side is not taken as equality.
    EXPECT_FALSE(shorter->isEqual(a));
    EXPECT_FALSE(a->isEqual(NSString::create("x")));
}

TEST(NSDictionary, LooksValuesUpByExactStringKey)
{
    Ref<NSString> value = NSString::create("value");
    // The empty string is a valid key of its own.
    Ref<NSDictionary> dictionary = NSDictionary::create({ { "key", value }, { "", NSNumber::numberWithBool(true) } });
    EXPECT_EQ(dictionary->count(), 2u);
    EXPECT_EQ(dictionary->objectForKey("key"), value.ptr());
    EXPECT_NE(dictionary->objectForKey(""), nullptr);
    // There is no case folding or trimming, so "Key" and "key " both miss.
    EXPECT_EQ(dictionary->objectForKey("Key"), nullptr);
    EXPECT_EQ(dictionary->objectForKey("key "), nullptr);
    EXPECT_EQ(dictionary->objectForKey("missing"), nullptr);
    // Only the dictionary adds a reference beyond the test's own.
    EXPECT_EQ(value->retainCount(), 2);
    EXPECT_EQ(NSDictionary::create()->objectForKey("key"), nullptr);
}

TEST(NSDictionary, EqualityComparesKeysAndValues)
{
    // Builds two-entry dictionaries that differ only in the first key or value, so each comparison
    // isolates one difference.
    auto make = [](const char* key, int64_t value) {
        return NSDictionary::create({ { key, NSNumber::numberWithInteger(value) }, { "b", NSString::create("b") } });
    };
    EXPECT_TRUE(make("a", 1)->isEqual(make("a", 1)));
    EXPECT_FALSE(make("a", 1)->isEqual(make("a", 2)));
    EXPECT_FALSE(make("a", 1)->isEqual(make("c", 1)));
    EXPECT_FALSE(make("a", 1)->isEqual(NSDictionary::create()));
    // An empty dictionary does not equal an empty array, so the types must match too.
    EXPECT_FALSE(NSDictionary::create()->isEqual(NSArray::create()));
}

} // namespace
