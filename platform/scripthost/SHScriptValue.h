#pragma once

#include "foundation/NSObject.h"

#include <JavaScriptCore/JavaScript.h>

#include <string>
#include <string_view>

// Conversions between script values and platform objects, and the small helpers that the host's
// use of the engine's C API needs. JavaScript thread only: every function here calls the engine.
//
// Platform to script: NSString → string, NSNumber → boolean or number, NSArray → array,
// NSDictionary → object, NSNull and null → null. Script to platform: string → NSString,
// boolean → NSNumber (boolean), number → NSNumber (double), array → NSArray, plain object →
// NSDictionary (its own enumerable properties; those whose value is undefined are left out),
// null and undefined → NSNull. Functions, symbols and other values have no platform form.
class SHScriptValue {
public:
    // An engine string that releases itself.
    class String {
    public:
        explicit String(std::string_view utf8);
        // Adopts a string that the engine handed over.
        static String adopt(JSStringRef);
        ~String();
        String(String&& other) noexcept;
        String(const String&) = delete;
        String& operator=(const String&) = delete;
        String& operator=(String&&) = delete;

        JSStringRef get() const { return m_string; }
        std::string utf8() const;

    private:
        explicit String(JSStringRef adopted)
            : m_string(adopted)
        {
        }
        JSStringRef m_string;
    };

    // What to do with a platform object that has no script form.
    enum class Unconvertible {
        Fail, // answer null, with the object's description in `error`
        Describe, // use the object's description string in its place
    };

    static JSValueRef makeString(JSContextRef, std::string_view utf8);
    // ToString of the value; a value whose conversion throws reads as its type in brackets.
    static std::string toString(JSContextRef, JSValueRef);
    // "undefined", "null", "boolean", "number", "string", "symbol", "bigint", "function", "array"
    // or "object".
    static std::string typeName(JSContextRef, JSValueRef);

    static JSValueRef property(JSContextRef, JSObjectRef, const char* name);
    static void setProperty(JSContextRef, JSObjectRef, const char* name, JSValueRef);

    static JSObjectRef makeError(JSContextRef, std::string_view message);
    static JSObjectRef makeTypeError(JSContextRef, std::string_view message);

    static JSValueRef fromObject(JSContextRef, NSObject*, Unconvertible, std::string& error);
    // Answers null with the reason in `error` for a value without a platform form.
    static RefPtr<NSObject> toObject(JSContextRef, JSValueRef, std::string& error);

    // A thrown value as a report: its text, the file, line and column where it was thrown when the
    // engine knows them, and its stack.
    static std::string describeException(JSContextRef, JSValueRef exception);
    // A console argument as text: strings as they are, errors with their name and message, objects
    // and arrays as JSON, anything else by ToString.
    static std::string consoleText(JSContextRef, JSValueRef);
};
