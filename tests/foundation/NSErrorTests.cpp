/*
 * Tests NSError. An error keeps a domain, a signed 64-bit code and an optional retained user-info
 * dictionary. Its localized description is the string stored under NSLocalizedDescriptionKey in
 * the user info. Failing that, it is a default sentence naming the domain and code.
 */
#include "foundation/NSDictionary.h"
#include "foundation/NSError.h"
#include "foundation/NSNumber.h"
#include "foundation/NSString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

TEST(NSError, CarriesDomainSignedCodeAndOptionalUserInfo)
{
    Ref<NSError> plain = NSError::create("kCLErrorDomain", -8);
    EXPECT_EQ(plain->domain().utf8(), "kCLErrorDomain");
    EXPECT_EQ(plain->code(), -8);
    EXPECT_EQ(plain->userInfo(), nullptr);

    Ref<NSDictionary> info = NSDictionary::create({ { "detail", NSString::create("x") } });
    Ref<NSError> withInfo = NSError::create("QMDomain", 3, info.ptr());
    EXPECT_EQ(withInfo->userInfo(), info.ptr());
    EXPECT_EQ(info->retainCount(), 2) << "the error keeps its own reference to the user info";
}

// One expected default description for each domain and code pair.
struct DefaultDescriptionCase {
    const char* domain;
    int64_t code;
    const char* expected;
};

class NSErrorDefaultDescription : public testing::TestWithParam<DefaultDescriptionCase> { };

// The apostrophe is U+2019, as the platform writes it.
TEST_P(NSErrorDefaultDescription, NamesTheDomainAndCode)
{
    Ref<NSError> error = NSError::create(GetParam().domain, GetParam().code);
    EXPECT_EQ(error->localizedDescription()->utf8(), GetParam().expected);
}

// The cases cover a zero code, negative codes, and the most negative int64 printed in full. An
// empty domain leaves just a blank before "error".
INSTANTIATE_TEST_SUITE_P(NSError, NSErrorDefaultDescription,
    testing::Values(DefaultDescriptionCase { "NSCocoaErrorDomain", 4,
                        "The operation couldn\xE2\x80\x99t be completed. (NSCocoaErrorDomain error 4.)" },
        DefaultDescriptionCase {
            "kCLErrorDomain", 2, "The operation couldn\xE2\x80\x99t be completed. (kCLErrorDomain error 2.)" },
        DefaultDescriptionCase {
            "QMDomain", -1, "The operation couldn\xE2\x80\x99t be completed. (QMDomain error -1.)" },
        DefaultDescriptionCase { "QMDomain", 0, "The operation couldn\xE2\x80\x99t be completed. (QMDomain error 0.)" },
        DefaultDescriptionCase { "QMDomain", std::numeric_limits<int64_t>::min(),
            "The operation couldn\xE2\x80\x99t be completed. (QMDomain error -9223372036854775808.)" },
        DefaultDescriptionCase { "", 7, "The operation couldn\xE2\x80\x99t be completed. ( error 7.)" }));

TEST(NSError, LocalizedDescriptionComesFromTheUserInfoWhenItIsAString)
{
    Ref<NSDictionary> info
        = NSDictionary::create({ { NSLocalizedDescriptionKey, NSString::create("No address found") } });
    EXPECT_EQ(NSError::create("kCLErrorDomain", 8, info.ptr())->localizedDescription()->utf8(), "No address found");

    Ref<NSDictionary> empty = NSDictionary::create({ { NSLocalizedDescriptionKey, NSString::create("") } });
    // An empty string is still a string, so it wins over the default.
    EXPECT_EQ(NSError::create("kCLErrorDomain", 8, empty.ptr())->localizedDescription()->utf8(), "");
}

TEST(NSError, OtherUserInfoFallsBackToTheDefaultDescription)
{
    const std::string fallback = "The operation couldn\xE2\x80\x99t be completed. (QMDomain error 5.)";
    Ref<NSDictionary> notAString
        = NSDictionary::create({ { NSLocalizedDescriptionKey, NSNumber::numberWithInteger(1) } });
    // A failure reason alone does not supply a description.
    Ref<NSDictionary> otherKey = NSDictionary::create({ { "NSLocalizedFailureReason", NSString::create("why") } });
    EXPECT_EQ(NSError::create("QMDomain", 5, notAString.ptr())->localizedDescription()->utf8(), fallback);
    EXPECT_EQ(NSError::create("QMDomain", 5, otherKey.ptr())->localizedDescription()->utf8(), fallback);
    EXPECT_EQ(NSError::create("QMDomain", 5, NSDictionary::create().ptr())->localizedDescription()->utf8(), fallback);
}

} // namespace
