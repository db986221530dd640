/*
 * Table-driven GoogleTest cases fix how NSURL parses text, builds file URLs from paths and
 * compares itself. Each parameterized suite pairs a case struct, a PrintTo overload that names the
 * case by its input text, and one TEST_P body run against every row. A valid string must
 * round-trip unchanged through absoluteString and description while exposing its scheme, host,
 * percent-decoded path and query, and an invalid one must yield a null RefPtr. File paths go the
 * other way: they are encoded into a file URL, which is then reparsed from its own text to the
 * same path.
 */
#include "foundation/NSURL.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// One well-formed URL and the parts it must split into; host may be nullptr to skip the host
// check, while path and query are compared even when empty.
struct ValidURLCase {
    const char* text;
    const char* scheme;
    const char* host;
    const char* path;
    const char* query;
};

// Lets gtest label a failing row by its URL text instead of a byte dump of the struct.
void PrintTo(const ValidURLCase& c, std::ostream* out) { *out << '"' << c.text << '"'; }

class ValidURL : public testing::TestWithParam<ValidURLCase> { };

TEST_P(ValidURL, ParsesIntoItsParts)
{
    const ValidURLCase& c = GetParam();
    RefPtr<NSURL> url = NSURL::URLWithString(c.text);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->absoluteString(), c.text);
    EXPECT_EQ(url->description(), c.text);
    EXPECT_EQ(url->scheme(), c.scheme);
    if (c.host) {
        EXPECT_EQ(url->host(), c.host);
    }
    // The path is compared after percent-decoding: "/a%20b/%C3%BC" must read back as "/a b/"
    // followed by the raw bytes C3 BC.
    EXPECT_EQ(url->path(), c.path);
    // Only the text between the first '?' and the first '#' is the query: in "?q#frag?not-query"
    // the later '?' sits inside the fragment and starts nothing.
    EXPECT_EQ(url->query(), c.query);
    EXPECT_FALSE(url->isFileURL());
}

// The host of the upper-case URL is left unchecked: only the scheme's case is settled.
INSTANTIATE_TEST_SUITE_P(NSURL, ValidURL,
    testing::Values(ValidURLCase { "quillmarsh://timezone?lat=48.8566&lon=2.3522", "quillmarsh", "timezone", "",
                        "lat=48.8566&lon=2.3522" },
        ValidURLCase { "https://example.com/a/b?x=1#f", "https", "example.com", "/a/b", "x=1" },
        ValidURLCase { "fb123456789012345://authorize", "fb123456789012345", "authorize", "", "" },
        ValidURLCase { "mailto:a@b.c", "mailto", "", "a@b.c", "" },
        ValidURLCase { "HTTP://X.Y", "http", nullptr, "", "" },
        ValidURLCase { "https://user@example.com:8443/p?q#frag?not-query", "https", "example.com", "/p", "q" },
        ValidURLCase { "https://example.com/a%20b/%C3%BC", "https", "example.com", "/a b/\xC3\xBC", "" },
        ValidURLCase { "quillmarsh://timezone/?lat=1", "quillmarsh", "timezone", "/", "lat=1" },
        ValidURLCase { "x-callback+v1.2:rest", "x-callback+v1.2", "", "rest", "" }));

// Each string must be rejected: an empty or missing scheme, a scheme starting with a digit or '-'
// or holding a blank, a raw blank, quote, angle bracket or non-ASCII byte, or a '%' without two
// hex digits after it.
class InvalidURL : public testing::TestWithParam<const char*> { };

// Streaming the parameter makes a failing row readable in the output.
TEST_P(InvalidURL, IsAbsent) { EXPECT_FALSE(NSURL::URLWithString(GetParam())) << '"' << GetParam() << '"'; }

INSTANTIATE_TEST_SUITE_P(NSURL, InvalidURL,
    testing::Values("", "no scheme", "1http://x", "http://a b", "http://x/%zz", "://x", "http://x/%4", "http://x/%",
        "ht tp://x", "http://x/\xC3\xBC", "http://x/a\"b", "http://x/<b>", "-http://x", "http://x/a b?c"));

// A filesystem path and the exact text its file URL must have.
struct FilePathCase {
    const char* path;
    const char* absoluteString;
};

void PrintTo(const FilePathCase& c, std::ostream* out) { *out << '"' << c.path << '"'; }

class FileURL : public testing::TestWithParam<FilePathCase> { };

TEST_P(FileURL, PercentEncodesThePathAndDecodesItBack)
{
    const FilePathCase& c = GetParam();
    Ref<NSURL> url = NSURL::fileURLWithPath(c.path);
    EXPECT_TRUE(url->isFileURL());
    EXPECT_EQ(url->scheme(), "file");
    EXPECT_EQ(url->host(), "");
    EXPECT_EQ(url->absoluteString(), c.absoluteString);
    EXPECT_EQ(url->path(), c.path);

    // The text of a file URL is itself a well-formed URL naming the same path.
    RefPtr<NSURL> reparsed = NSURL::URLWithString(url->absoluteString());
    ASSERT_TRUE(reparsed);
    EXPECT_TRUE(reparsed->isFileURL());
    EXPECT_EQ(reparsed->path(), c.path);
    // The reparsed URL must also equal the one built from the path.
    EXPECT_TRUE(reparsed->isEqual(url));
}

INSTANTIATE_TEST_SUITE_P(NSURL, FileURL,
    testing::Values(FilePathCase { "/tmp/main.jsbundle", "file:///tmp/main.jsbundle" },
        FilePathCase { "/tmp/My App.app/main.jsbundle", "file:///tmp/My%20App.app/main.jsbundle" },
        FilePathCase { "/a  b/c d", "file:///a%20%20b/c%20d" },
        FilePathCase { "/100%/x?y#z", "file:///100%25/x%3Fy%23z" },
        FilePathCase { "/Z\xC3\xBCrich", "file:///Z%C3%BCrich" }));

// Two separately parsed URLs with the same text are equal, and one differing path character makes
// them unequal.
TEST(NSURL, EqualityComparesTheWholeText)
{
    RefPtr<NSURL> a = NSURL::URLWithString("https://example.com/a");
    RefPtr<NSURL> same = NSURL::URLWithString("https://example.com/a");
    RefPtr<NSURL> other = NSURL::URLWithString("https://example.com/b");
    ASSERT_TRUE(a && same && other);
    EXPECT_TRUE(a->isEqual(*same));
    EXPECT_FALSE(a->isEqual(*other));
}

} // namespace
