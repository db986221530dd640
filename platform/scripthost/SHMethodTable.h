#pragma once

#include "SHModule.h"

#include "runtime/Class.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One script-callable method of a module, as the host files it: made once from the module's
// exported-method entry when the module's record is made, then read-only, so any thread may read
// it.
struct SHModuleMethod {
    std::string scriptName;
    std::string selector;
    // The parameter types as the signature names them, blanks removed ("NSString*"), and the names
    // given to the parameters, in selector order.
    std::vector<std::string> parameterTypes;
    std::vector<std::string> parameterNames;
    // A promise method takes a resolve and a reject callback as its last two parameters, and each
    // script call of it receives a promise.
    bool isPromise = false;
    // The class's instance method of that selector. Class descriptors live for the whole process.
    const InstanceMethod* method = nullptr;
    const SHExportedMethod* entry = nullptr;

    // How many arguments a script passes: the parameters other than the promise callbacks.
    size_t scriptArgumentCount() const { return parameterTypes.size() - (isPromise ? 2 : 0); }
};

// The host's reading of exported-method entries into a module's method table.
//
// A signature reads "part:(Type)name part:(Type)name ...", or a bare selector for a method without
// parameters; blanks and line breaks may stand between pieces, after a colon and inside the
// parentheses. A method is of the promise kind when its signature names SHPromiseTypePrefix
// anywhere. Scripts may pass the parameter types "double", "BOOL", "NSInteger", "NSString*",
// "NSNumber*", "NSArray*" and "NSDictionary*"; an object parameter may be null in the script, so the
// method takes it as a pointer.
class SHMethodTable {
public:
    struct ParsedSignature {
        std::string selector;
        std::vector<std::string> parameterTypes;
        std::vector<std::string> parameterNames;
    };

    // Lists the class-level methods of the class and of its ancestors below NSObject, calls each
    // whose name begins with SHExportPrefix and makes one method from each entry. An entry that
    // cannot be used (a signature that does not parse or does not match the class's instance
    // method, an unsupported parameter type, a synchronous method, a name already taken) is
    // reported on standard error with the module's and the method's names and left out.
    static std::vector<SHModuleMethod> build(const Class&, std::string_view moduleName);

    // Answers the parsed signature, or absent with the reason in `error`.
    static std::optional<ParsedSignature> parseSignature(std::string_view signature, std::string& error);

    // The entry's script name, or when it is empty the signature up to its first colon, trimmed of
    // blanks and line breaks.
    static std::string scriptName(const SHExportedMethod&);

    static bool isPromiseSignature(std::string_view signature)
    {
        return signature.find(SHPromiseTypePrefix) != std::string_view::npos;
    }

    // Whether scripts can pass a parameter of that type.
    static bool isScriptParameterType(std::string_view type);
};
