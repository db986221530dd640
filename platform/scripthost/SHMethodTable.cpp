/*
 * Builds a module's method table from its export class methods. The walk goes from the module
 * class up to NSObject, excluded, and for each export method name the most-derived class's version
 * is read. Each entry gives a script name, must be asynchronous, and has its signature parsed into
 * selector, types and names. A promise method must end with the resolve and reject blocks, and
 * every other parameter must be a script-passable type. A matching instance method must exist and
 * script names must be unique. Any failure is printed to standard error and that method alone is
 * left out.
 */
#include "SHMethodTable.h"

#include <any>
#include <cstdio>
#include <set>

namespace {

// Only ASCII space, tab, newline and carriage return count as blanks.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Identifiers are ASCII letters, '_' or '$' first, with digits allowed only after the first
// character.
bool isIdentifierStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$'; }

bool isIdentifierPart(char c) { return isIdentifierStart(c) || (c >= '0' && c <= '9'); }

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

class SignatureReader {
public:
    explicit SignatureReader(std::string_view text)
        : m_text(text)
    {
    }

    bool atEnd() const { return m_position >= m_text.size(); }
    // Answering '\0' at the end spares callers a bounds check, since '\0' is neither an identifier
    // character nor a parenthesis.
    char peek() const { return atEnd() ? '\0' : m_text[m_position]; }
    void skipBlanks()
    {
        while (!atEnd() && isBlank(peek()))
            ++m_position;
    }
    bool consume(char c)
    {
        if (peek() != c)
            return false;
        ++m_position;
        return true;
    }
    std::string identifier()
    {
        size_t start = m_position;
        // It returns empty without moving, and every caller treats empty as an error.
        if (!isIdentifierStart(peek()))
            return {};
        while (!atEnd() && isIdentifierPart(peek()))
            ++m_position;
        return std::string(m_text.substr(start, m_position - start));
    }
    // The text up to the closing parenthesis, blanks left out; stops at the parenthesis.
    std::string typeName()
    {
        std::string type;
        // It stops at '(' too, so a nested parenthesis leaves the reader on '(' and the caller's
        // check for ')' fails; blanks are dropped, so "NSString *" reads as "NSString*".
        while (!atEnd() && peek() != ')' && peek() != '(') {
            if (!isBlank(peek()))
                type += peek();
            ++m_position;
        }
        return type;
    }
    size_t position() const { return m_position; }

private:
    std::string_view m_text;
    size_t m_position = 0;
};

void reportLeftOut(std::string_view moduleName, std::string_view methodName, const std::string& reason)
{
    std::fprintf(stderr, "script host: module %.*s, method %.*s: %s; the method is left out\n",
        static_cast<int>(moduleName.size()), moduleName.data(), static_cast<int>(methodName.size()), methodName.data(),
        reason.c_str());
    std::fflush(stderr);
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string text = "(";
    for (size_t i = 0; i < parts.size(); ++i)
        text += (i ? ", " : "") + parts[i];
    return text + ")";
}

} // namespace

// Example: "add:(double)a to:(double)b" gives selector "add:to:", types {double, double} and names
// {a, b}; "reset" gives selector "reset" with no parameters; a blank signature never enters the
// loop and fails as empty.
std::optional<SHMethodTable::ParsedSignature> SHMethodTable::parseSignature(
    std::string_view signature, std::string& error)
{
    ParsedSignature parsed;
    SignatureReader reader(signature);
    reader.skipBlanks();
    bool first = true;
    while (!reader.atEnd()) {
        std::string part = reader.identifier();
        if (part.empty()) {
            // The offset counts from the start of the untrimmed signature.
            error = "expected a selector part at offset " + std::to_string(reader.position());
            return std::nullopt;
        }
        if (!reader.consume(':')) {
            // A bare selector: a method without parameters, and nothing may follow it.
            reader.skipBlanks();
            // "reset extra" fails here because text follows the bare part, and "add:(double)a to"
            // fails because a bare part may only be the first.
            if (!first || !reader.atEnd()) {
                error = "selector part '" + part + "' has no colon";
                return std::nullopt;
            }
            parsed.selector = part;
            return parsed;
        }
        first = false;
        parsed.selector += part + ":";
        reader.skipBlanks();
        if (!reader.consume('(')) {
            error = "expected '(' after '" + part + ":'";
            return std::nullopt;
        }
        std::string type = reader.typeName();
        if (!reader.consume(')')) {
            error = "expected ')' after the type of '" + part + ":'";
            return std::nullopt;
        }
        if (type.empty()) {
            error = "no type in the parentheses after '" + part + ":'";
            return std::nullopt;
        }
        reader.skipBlanks();
        std::string name = reader.identifier();
        if (name.empty()) {
            error = "expected a parameter name after '" + part + ":(" + type + ")'";
            return std::nullopt;
        }
        parsed.parameterTypes.push_back(std::move(type));
        parsed.parameterNames.push_back(std::move(name));
        reader.skipBlanks();
    }
    if (parsed.selector.empty()) {
        error = "the signature is empty";
        return std::nullopt;
    }
    return parsed;
}

std::string SHMethodTable::scriptName(const SHExportedMethod& entry)
{
    // A non-empty explicit name wins. Otherwise the text before the first colon is used, trimmed:
    // " add :(double)a" gives "add", and "reset" with no colon keeps the whole signature.
    if (entry.scriptName && *entry.scriptName)
        return entry.scriptName;
    std::string_view signature = entry.signature ? entry.signature : "";
    return std::string(trimmed(signature.substr(0, signature.find(':'))));
}

bool SHMethodTable::isScriptParameterType(std::string_view type)
{
    // The match is exact on the blank-free spelling that typeName() produces, so "NSString*"
    // passes and "NSString" does not.
    static const std::set<std::string_view> types
        = { "double", "BOOL", "NSInteger", "NSString*", "NSNumber*", "NSArray*", "NSDictionary*" };
    return types.contains(type);
}

std::vector<SHModuleMethod> SHMethodTable::build(const Class& moduleClass, std::string_view moduleName)
{
    std::vector<SHModuleMethod> table;
    std::set<std::string, std::less<>> seenExportMethods;
    std::set<std::string, std::less<>> scriptNames;
    const Class* root = &NSObject::classObject();
    // The walk also ends at a null superclass, so a class that never reaches NSObject is walked to
    // its top.
    for (const Class* cls = &moduleClass; cls && cls != root; cls = cls->superclass()) {
        for (const auto& [name, classMethod] : cls->classMethods()) {
            if (!name.starts_with(SHExportPrefix) || !seenExportMethods.insert(name).second)
                continue; // A subclass's export method of the same name stands in for its ancestor's.
            const SHExportedMethod* entry = nullptr;
            try {
                // The export method is called with the module class rather than the class that
                // declares it, and must answer a std::any holding a const SHExportedMethod
                // pointer.
                entry = std::any_cast<const SHExportedMethod*>(classMethod(moduleClass, name));
            } catch (const std::bad_any_cast&) {
                reportLeftOut(
                    moduleName, name, "its export method answers something other than an exported-method entry");
                continue;
            }
            if (!entry || !entry->signature) {
                reportLeftOut(moduleName, name, "its export method answers no entry, or an entry without a signature");
                continue;
            }

            SHModuleMethod method;
            method.entry = entry;
            method.scriptName = scriptName(*entry);
            // The export method's own name stands in for reports when no script name could be
            // derived.
            const std::string& shownName = method.scriptName.empty() ? name : method.scriptName;
            if (method.scriptName.empty()) {
                reportLeftOut(
                    moduleName, shownName, "the entry gives no script name and its signature begins with none");
                continue;
            }
            if (entry->isSynchronous) {
                reportLeftOut(moduleName, shownName, "synchronous methods are not supported by this script host");
                continue;
            }
            std::string error;
            auto parsed = parseSignature(entry->signature, error);
            if (!parsed) {
                reportLeftOut(moduleName, shownName,
                    "its signature \"" + std::string(entry->signature) + "\" does not parse: " + error);
                continue;
            }
            method.selector = parsed->selector;
            method.parameterTypes = parsed->parameterTypes;
            method.parameterNames = parsed->parameterNames;
            // Whether the method is a promise comes from the signature text, separately from the
            // parsed types.
            method.isPromise = isPromiseSignature(entry->signature);

            const auto& types = method.parameterTypes;
            size_t scriptParameters = types.size();
            // Example: "fetch:(NSString*)key resolver:(SHPromiseResolveBlock)resolve
            // rejecter:(SHPromiseRejectBlock)reject" has three types, and only the first,
            // NSString*, is left for scripts to pass.
            if (method.isPromise) {
                size_t count = types.size();
                if (count < 2 || types[count - 2] != RuntimeTypeName<SHPromiseResolveBlock>::value()
                    || types[count - 1] != RuntimeTypeName<SHPromiseRejectBlock>::value()) {
                    reportLeftOut(moduleName, shownName,
                        "a promise method takes (SHPromiseResolveBlock) then (SHPromiseRejectBlock) as its last two "
                        "parameters, but the signature names "
                            + joined(types));
                    continue;
                }
                scriptParameters -= 2;
            }
            bool supported = true;
            // Only the first unsupported parameter is reported, numbered from 1.
            for (size_t i = 0; i < scriptParameters && supported; ++i) {
                if (!isScriptParameterType(types[i])) {
                    reportLeftOut(moduleName, shownName,
                        "parameter " + std::to_string(i + 1) + " (" + method.parameterNames[i] + ") has the type "
                            + types[i] + ", which scripts cannot pass");
                    supported = false;
                }
            }
            if (!supported)
                continue;

            method.method = moduleClass.findInstanceMethod(method.selector);
            if (!method.method) {
                reportLeftOut(moduleName, shownName,
                    "the class " + moduleClass.name() + " has no instance method " + method.selector);
                continue;
            }
            // The full list, promise blocks included, must equal the instance method's parameter
            // types.
            if (method.method->parameterTypes != types) {
                reportLeftOut(moduleName, shownName,
                    "the signature names the parameter types " + joined(types) + " but the instance method "
                        + method.selector + " takes " + joined(method.method->parameterTypes));
                continue;
            }
            // A name is reserved only after every other check has passed, so a rejected method
            // does not block a later one. Because the walk starts at the module class, a
            // subclass's method keeps a name over an ancestor's.
            if (!scriptNames.insert(method.scriptName).second) {
                reportLeftOut(moduleName, shownName, "another method of the module has that name");
                continue;
            }
            table.push_back(std::move(method));
        }
    }
    return table;
}
