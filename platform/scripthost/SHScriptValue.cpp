/*
 * Converts values between the script engine and platform objects in both directions, and wraps the
 * engine's C calls for strings, properties and error objects. toObject walks a script value
 * recursively through toObjectAtDepth, which counts nesting so that a cyclic object ends in an
 * error rather than in endless recursion. fromObject walks a platform object tree the other way
 * and picks the script form by each object's dynamic type. Both report failure by returning null
 * and writing a reason into the caller's error string; nested calls share that string and outer
 * calls do not overwrite it, so the deepest reason is the one kept. String owns one engine string
 * reference and releases it when destroyed, and the helpers here use it to free the strings they
 * make or copy.
 */
#include "SHScriptValue.h"

#include "foundation/NSArray.h"
#include "foundation/NSDictionary.h"
#include "foundation/NSNull.h"
#include "foundation/NSNumber.h"
#include "foundation/NSString.h"

#include <cmath>
#include <vector>

namespace {

// Deeper than any data a script means to pass; it stops a cyclic object.
constexpr int maximumDepth = 64;

// Depth counts levels below the value given to toObject, which starts at 0. Values down to level
// 64 convert, and the first value at level 65 fails with this message.
RefPtr<NSObject> toObjectAtDepth(JSContextRef ctx, JSValueRef value, int depth, std::string& error)
{
    if (depth > maximumDepth) {
        error = "it nests deeper than " + std::to_string(maximumDepth) + " levels (is it cyclic?)";
        return nullptr;
    }
    switch (JSValueGetType(ctx, value)) {
    // Undefined and null both become NSNull::null(), so the platform side cannot tell them apart.
    case kJSTypeUndefined:
    case kJSTypeNull:
        return RefPtr<NSObject>(&NSNull::null());
    case kJSTypeBoolean:
        return NSNumber::numberWithBool(JSValueToBoolean(ctx, value));
    case kJSTypeNumber:
        // Every number becomes a double, even an integral one such as 3.
        return NSNumber::numberWithDouble(JSValueToNumber(ctx, value, nullptr));
    case kJSTypeString:
        return NSString::create(SHScriptValue::toString(ctx, value));
    case kJSTypeObject:
        break;
    // Symbols, and any type the switch does not name, end here. typeName supplies the word, giving
    // for example "a symbol has no native form".
    default:
        error = "a " + SHScriptValue::typeName(ctx, value) + " has no native form";
        return nullptr;
    }
    JSObjectRef object = JSValueToObject(ctx, value, nullptr);
    // To the engine a function is an object, so it must be turned away here, before the array and
    // dictionary branches read its properties.
    if (!object || JSObjectIsFunction(ctx, object)) {
        error = "a function has no native form";
        return nullptr;
    }
    if (JSValueIsArray(ctx, value)) {
        // The length property is truncated to unsigned and elements are then read by index. A hole
        // therefore reads as undefined and becomes NSNull.
        double length = JSValueToNumber(ctx, SHScriptValue::property(ctx, object, "length"), nullptr);
        std::vector<Ref<NSObject>> elements;
        for (unsigned i = 0; i < static_cast<unsigned>(length); ++i) {
            JSValueRef exception = nullptr;
            JSValueRef element = JSObjectGetPropertyAtIndex(ctx, object, i, &exception);
            // A getter that throws ends the whole conversion, and the message names the index.
            if (exception) {
                error = "reading element " + std::to_string(i) + " threw";
                return nullptr;
            }
            RefPtr<NSObject> converted = toObjectAtDepth(ctx, element, depth + 1, error);
            if (!converted)
                return nullptr;
            // converted was checked just above, so releaseNonNull hands over a non-null reference.
            elements.push_back(converted.releaseNonNull());
        }
        return NSArray::create(std::move(elements));
    }
    // Any other object is treated as a plain one: the names that JSObjectCopyPropertyNames lists
    // for it become the dictionary keys.
    NSDictionary::Storage entries;
    JSPropertyNameArrayRef names = JSObjectCopyPropertyNames(ctx, object);
    size_t count = JSPropertyNameArrayGetCount(names);
    // A failure stops the loop through this flag rather than by returning, so the name array is
    // still released below.
    bool failed = false;
    for (size_t i = 0; i < count && !failed; ++i) {
        JSStringRef name = JSPropertyNameArrayGetNameAtIndex(names, i);
        JSValueRef exception = nullptr;
        JSValueRef element = JSObjectGetProperty(ctx, object, name, &exception);
        // The name is retained before adoption because the name array keeps its own reference to
        // it.
        std::string key = SHScriptValue::String::adopt(JSStringRetain(name)).utf8();
        if (exception) {
            error = "reading property '" + key + "' threw";
            failed = true;
        } else if (!JSValueIsUndefined(ctx, element)) {
            RefPtr<NSObject> converted = toObjectAtDepth(ctx, element, depth + 1, error);
            if (converted)
                entries.insert_or_assign(std::move(key), converted.releaseNonNull());
            else
                failed = true;
        }
    }
    JSPropertyNameArrayRelease(names);
    if (failed)
        return nullptr;
    return NSDictionary::create(std::move(entries));
}

// Looks a constructor up by name on the global object. Anything that is not an object, including
// undefined for an absent name, gives null, and callers read that as the constructor being
// unavailable.
JSObjectRef globalConstructor(JSContextRef ctx, const char* name)
{
    JSValueRef value = SHScriptValue::property(ctx, JSContextGetGlobalObject(ctx), name);
    return JSValueIsObject(ctx, value) ? JSValueToObject(ctx, value, nullptr) : nullptr;
}

} // namespace

// The view is copied into a std::string first because the engine wants a NUL-terminated string,
// and a string_view need not end in one.
SHScriptValue::String::String(std::string_view utf8)
    : m_string(JSStringCreateWithUTF8CString(std::string(utf8).c_str()))
{
}

// Takes over the caller's reference without retaining it, so this String's destructor gives the
// one release that reference needs.
SHScriptValue::String SHScriptValue::String::adopt(JSStringRef string) { return String(string); }

SHScriptValue::String::~String()
{
    // A moved-from String holds null and so releases nothing.
    if (m_string)
        JSStringRelease(m_string);
}

SHScriptValue::String::String(String&& other) noexcept
    : m_string(std::exchange(other.m_string, nullptr))
{
}

std::string SHScriptValue::String::utf8() const
{
    if (!m_string)
        return {};
    // The buffer is sized to the engine's worst case for the UTF-8 form and then cut down to the
    // bytes actually written.
    std::string text(JSStringGetMaximumUTF8CStringSize(m_string), '\0');
    size_t written = JSStringGetUTF8CString(m_string, text.data(), text.size());
    text.resize(written ? written - 1 : 0); // `written` counts the terminating NUL.
    return text;
}

JSValueRef SHScriptValue::makeString(JSContextRef ctx, std::string_view utf8)
{
    String string(utf8);
    return JSValueMakeString(ctx, string.get());
}

std::string SHScriptValue::toString(JSContextRef ctx, JSValueRef value)
{
    JSValueRef exception = nullptr;
    // If the conversion throws, for example from an object's own toString, the result is null and
    // the exception is dropped. The text then becomes e.g. "[object]".
    JSStringRef string = JSValueToStringCopy(ctx, value, &exception);
    if (!string)
        return "[" + typeName(ctx, value) + "]";
    return String::adopt(string).utf8();
}

std::string SHScriptValue::typeName(JSContextRef ctx, JSValueRef value)
{
    // Objects are split further into "array", "function" (callable) and "object". Any engine type
    // not listed reads as "bigint".
    switch (JSValueGetType(ctx, value)) {
    case kJSTypeUndefined:
        return "undefined";
    case kJSTypeNull:
        return "null";
    case kJSTypeBoolean:
        return "boolean";
    case kJSTypeNumber:
        return "number";
    case kJSTypeString:
        return "string";
    case kJSTypeSymbol:
        return "symbol";
    case kJSTypeObject:
        if (JSValueIsArray(ctx, value))
            return "array";
        if (JSObjectIsFunction(ctx, JSValueToObject(ctx, value, nullptr)))
            return "function";
        return "object";
    default:
        return "bigint";
    }
}

// An exception from a getter is dropped and a null result becomes undefined, so callers always get
// a value they can test.
JSValueRef SHScriptValue::property(JSContextRef ctx, JSObjectRef object, const char* name)
{
    String propertyName(name);
    JSValueRef exception = nullptr;
    JSValueRef value = JSObjectGetProperty(ctx, object, propertyName.get(), &exception);
    return value ? value : JSValueMakeUndefined(ctx);
}

void SHScriptValue::setProperty(JSContextRef ctx, JSObjectRef object, const char* name, JSValueRef value)
{
    String propertyName(name);
    JSValueRef exception = nullptr;
    // An exception thrown while setting is caught into the local and goes no further.
    JSObjectSetProperty(ctx, object, propertyName.get(), value, kJSPropertyAttributeNone, &exception);
}

JSObjectRef SHScriptValue::makeError(JSContextRef ctx, std::string_view message)
{
    JSValueRef argument = makeString(ctx, message);
    JSValueRef exception = nullptr;
    return JSObjectMakeError(ctx, 1, &argument, &exception);
}

// Builds the error through the global TypeError constructor so that script sees a real TypeError.
// If that constructor is missing or construction gives null, a plain Error with the same message
// is made instead.
JSObjectRef SHScriptValue::makeTypeError(JSContextRef ctx, std::string_view message)
{
    JSObjectRef constructor = globalConstructor(ctx, "TypeError");
    JSValueRef argument = makeString(ctx, message);
    JSValueRef exception = nullptr;
    JSObjectRef error = constructor ? JSObjectCallAsConstructor(ctx, constructor, 1, &argument, &exception) : nullptr;
    return error ? error : makeError(ctx, message);
}

JSValueRef SHScriptValue::fromObject(
    JSContextRef ctx, NSObject* object, Unconvertible unconvertible, std::string& error)
{
    // A null pointer and NSNull both become script null.
    if (!object || dynamic_cast<NSNull*>(object))
        return JSValueMakeNull(ctx);
    if (auto* string = dynamic_cast<NSString*>(object))
        return makeString(ctx, string->utf8());
    if (auto* number = dynamic_cast<NSNumber*>(object)) {
        // A bool-backed NSNumber becomes true or false rather than a number.
        if (number->isBool())
            return JSValueMakeBoolean(ctx, number->boolValue());
        return JSValueMakeNumber(ctx, number->doubleValue());
    }
    if (auto* array = dynamic_cast<NSArray*>(object)) {
        // The vector's buffer is on the heap, where the engine's collector does not look, so each
        // element is protected from when it is made until the array holds it.
        std::vector<JSValueRef> elements;
        elements.reserve(array->count());
        // Runs on every exit once protection has begun, so each protected element is unprotected
        // exactly once.
        auto unprotectAll = [&] {
            for (JSValueRef element : elements)
                JSValueUnprotect(ctx, element);
        };
        for (const auto& element : array->objects()) {
            JSValueRef converted = fromObject(ctx, element.ptr(), unconvertible, error);
            if (!converted) {
                unprotectAll();
                return nullptr;
            }
            JSValueProtect(ctx, converted);
            elements.push_back(converted);
        }
        JSValueRef exception = nullptr;
        JSObjectRef made = JSObjectMakeArray(ctx, elements.size(), elements.data(), &exception);
        // The protection taken above is dropped whether or not making the array succeeded.
        unprotectAll();
        return made;
    }
    // Each entry becomes a property of a new plain object, set under its key. A value that fails
    // to convert returns null at once, abandoning the partly built object.
    if (auto* dictionary = dynamic_cast<NSDictionary*>(object)) {
        JSObjectRef made = JSObjectMake(ctx, nullptr, nullptr);
        for (const auto& [key, value] : dictionary->entries()) {
            JSValueRef converted = fromObject(ctx, value.ptr(), unconvertible, error);
            if (!converted)
                return nullptr;
            setProperty(ctx, made, key.c_str(), converted);
        }
        return made;
    }
    // For any other platform class, Describe puts its description string in its place, while Fail
    // writes the description into error and returns null.
    if (unconvertible == Unconvertible::Describe)
        return makeString(ctx, object->description());
    error = object->description();
    return nullptr;
}

RefPtr<NSObject> SHScriptValue::toObject(JSContextRef ctx, JSValueRef value, std::string& error)
{
    return toObjectAtDepth(ctx, value, 0, error);
}

std::string SHScriptValue::describeException(JSContextRef ctx, JSValueRef exception)
{
    std::string text = toString(ctx, exception);
    if (!JSValueIsObject(ctx, exception))
        return text;
    JSObjectRef object = JSValueToObject(ctx, exception, nullptr);
    JSValueRef sourceURL = property(ctx, object, "sourceURL");
    JSValueRef line = property(ctx, object, "line");
    JSValueRef column = property(ctx, object, "column");
    if (JSValueIsString(ctx, sourceURL) || JSValueIsNumber(ctx, line)) {
        text += " (" + (JSValueIsString(ctx, sourceURL) ? toString(ctx, sourceURL) : std::string("<unknown>"));
        if (JSValueIsNumber(ctx, line))
            text += ":" + toString(ctx, line);
        if (JSValueIsNumber(ctx, column))
            text += ":" + toString(ctx, column);
        text += ")";
    }
    JSValueRef stack = property(ctx, object, "stack");
    if (JSValueIsString(ctx, stack)) {
        std::string frames = toString(ctx, stack);
        if (!frames.empty())
            text += "\n" + frames;
    }
    return text;
}

// Strings, other primitives, functions and Error instances use ToString, so an error reads as e.g.
// "TypeError: message". Other objects and arrays become compact JSON, and ToString is the fallback
// when JSON gives nothing, e.g. for a cyclic object.
std::string SHScriptValue::consoleText(JSContextRef ctx, JSValueRef value)
{
    if (JSValueIsString(ctx, value))
        return toString(ctx, value);
    if (!JSValueIsObject(ctx, value))
        return toString(ctx, value);
    JSObjectRef object = JSValueToObject(ctx, value, nullptr);
    if (JSObjectIsFunction(ctx, object))
        return toString(ctx, value);
    // If Error is not found on the global object, the instance test is skipped and error objects
    // fall through to JSON.
    if (JSObjectRef errorConstructor = globalConstructor(ctx, "Error");
        errorConstructor && JSValueIsInstanceOfConstructor(ctx, value, errorConstructor, nullptr))
        return toString(ctx, value);
    JSValueRef exception = nullptr;
    JSStringRef json = JSValueCreateJSONString(ctx, value, 0, &exception);
    if (!json)
        return toString(ctx, value);
    return String::adopt(json).utf8();
}
