/*
 * Parses and builds absolute URLs. URLWithString checks the scheme and the characters of the
 * remainder with the helpers above, then slices the remainder into host, path and query by
 * position; fileURLWithPath percent-encodes a path instead. Both store the path still encoded, and
 * path() decodes it on each call. Equality compares the full text as given.
 */
#include "NSURL.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

bool isUnreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

bool isSubDelimiter(unsigned char c)
{
    return std::string_view("!$&'()*+,;=").find(static_cast<char>(c)) != std::string_view::npos;
}

bool isURICharacter(unsigned char c)
{
    // The characters a URI may hold outside percent escapes: unreserved characters, sub-delimiters
    // and the general delimiters.
    return isUnreserved(c) || isSubDelimiter(c) || c == ':' || c == '@' || c == '/' || c == '?' || c == '#' || c == '['
        || c == ']';
}

bool hasWellFormedCharacters(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            // A '%' needs two following characters, both hex digits: "%2F" passes, while "%2" at
            // the end or "%G1" fails.
            if (i + 2 >= text.size())
                return false;
            if (!std::isxdigit(static_cast<unsigned char>(text[i + 1]))
                || !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
                return false;
            // Skips the two digits so they are not checked again as plain characters.
            i += 2;
            continue;
        }
        if (!isURICharacter(c))
            return false;
    }
    return true;
}

std::string percentDecode(std::string_view text)
{
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Text reaching here passed the well-formed check or was encoded by fileURLWithPath, so
        // std::stoi sees two hex digits: "%20" becomes byte 32, a space.
        if (text[i] == '%' && i + 2 < text.size()) {
            decoded.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            decoded.push_back(text[i]);
        }
    }
    return decoded;
}

} // namespace

const Class& NSURL::classObject()
{
    static const Class& cls = ClassBuilder<NSURL>("NSURL", &NSObject::classObject()).registerClass();
    return cls;
}

NSURL::NSURL(std::string absoluteString, std::string scheme, std::string host, std::string path, std::string query)
    : m_absoluteString(std::move(absoluteString))
    , m_scheme(std::move(scheme))
    , m_host(std::move(host))
    , m_path(std::move(path))
    , m_query(std::move(query))
{
}

RefPtr<NSURL> NSURL::URLWithString(std::string_view text)
{
    size_t colon = text.find(':');
    // A URL needs a scheme before the first colon; ":x" and text with no colon answer null.
    if (colon == std::string_view::npos || colon == 0)
        return nullptr;
    std::string_view scheme = text.substr(0, colon);
    // The scheme starts with a letter and continues with letters, digits, '+', '-' or '.':
    // "svn+ssh" passes, "1http" fails.
    if (!std::isalpha(static_cast<unsigned char>(scheme.front())))
        return nullptr;
    for (char c : scheme) {
        auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.')
            return nullptr;
    }
    std::string_view rest = text.substr(colon + 1);
    if (!hasWellFormedCharacters(rest))
        return nullptr;

    // The fragment is dropped here: it stays in the absolute string but belongs to no component.
    std::string_view beforeFragment = rest.substr(0, rest.find('#'));
    std::string_view query;
    // The query is cut off before the authority is split, so a '/' or '@' in the query cannot
    // change the host or the path.
    if (size_t question = beforeFragment.find('?'); question != std::string_view::npos) {
        query = beforeFragment.substr(question + 1);
        beforeFragment = beforeFragment.substr(0, question);
    }
    std::string_view host;
    std::string_view path = beforeFragment;
    // Only a remainder starting with "//" has an authority; otherwise everything before '?' is the
    // path, as "a@b" in "mailto:a@b".
    if (beforeFragment.starts_with("//")) {
        std::string_view authority = beforeFragment.substr(2);
        size_t slash = authority.find('/');
        // With no slash after the authority, the path is empty.
        path = slash == std::string_view::npos ? std::string_view() : authority.substr(slash);
        authority = authority.substr(0, slash);
        if (size_t at = authority.rfind('@'); at != std::string_view::npos)
            authority = authority.substr(at + 1);
        host = authority.substr(0, authority.find(':'));
    }

    // Only the stored scheme is lowered; the absolute string keeps the original case, so "HTTP:x"
    // and "http:x" are unequal.
    std::string lowerScheme(scheme);
    std::transform(lowerScheme.begin(), lowerScheme.end(), lowerScheme.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return adoptRef(*new NSURL(
        std::string(text), std::move(lowerScheme), std::string(host), std::string(path), std::string(query)));
}

Ref<NSURL> NSURL::fileURLWithPath(std::string_view absolutePath)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (char c : absolutePath) {
        auto u = static_cast<unsigned char>(c);
        // Keeps unreserved characters, the sub-delimiters, ':', '@' and '/'; each other byte
        // becomes %XX in upper-case hex, so "/tmp/a b" gives the path "/tmp/a%20b".
        if (isUnreserved(u) || c == '/' || c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' || c == ')'
            || c == '*' || c == '+' || c == ',' || c == ';' || c == '=' || c == ':' || c == '@') {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            // High nibble, then low nibble: a space, 0x20, gives '2' then '0'.
            encoded.push_back(hex[u >> 4]);
            encoded.push_back(hex[u & 0xF]);
        }
    }
    std::string absolute = "file://" + encoded;
    return adoptRef(*new NSURL(absolute, "file", "", encoded, ""));
}

// Decodes on each call, so "%2F" in a path becomes '/' and cannot be told apart from a real
// separator.
std::string NSURL::path() const { return percentDecode(m_path); }

bool NSURL::isEqual(const NSObject& other) const
{
    auto* url = dynamic_cast<const NSURL*>(&other);
    // Compares the full text as given, not the parsed components.
    return url && url->m_absoluteString == m_absoluteString;
}
