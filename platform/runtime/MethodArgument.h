#pragma once

#include "RTObject.h"
#include "RefPtr.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

// A value passed to, or returned by, a method that the runtime calls by selector. Objects are
// owned by the argument for as long as it lives; a method that keeps one takes its own reference.
using MethodArgument = std::variant<std::monostate, bool, int64_t, double, RefPtr<RTObject>>;

// The parameter type name that a method records for a C++ parameter type, in the platform's
// spelling without blanks ("double", "BOOL", "NSInteger", "NSString*"). Object types spell
// themselves through RuntimeTypeName, which a framework may specialize (the script host names its
// promise blocks this way).
template <typename T> struct RuntimeTypeName {
    static std::string value() { return std::string(T::classObject().name()) + "*"; }
};

template <typename T> struct MethodArgumentTraits;

template <> struct MethodArgumentTraits<double> {
    static std::string typeName() { return "double"; }
    static double extract(const MethodArgument& argument) { return std::get<double>(argument); }
};

template <> struct MethodArgumentTraits<bool> {
    static std::string typeName() { return "BOOL"; }
    static bool extract(const MethodArgument& argument) { return std::get<bool>(argument); }
};

template <> struct MethodArgumentTraits<int64_t> {
    static std::string typeName() { return "NSInteger"; }
    static int64_t extract(const MethodArgument& argument) { return std::get<int64_t>(argument); }
};

[[noreturn]] void throwMethodArgumentMismatch(const std::string& expectedType, const char* problem);

// A borrowed object that may be absent (an empty argument or a null object). An object of another
// class raises an NSException rather than reaching the method as the wrong type.
template <typename T> struct MethodArgumentTraits<T*> {
    static_assert(std::is_base_of_v<RTObject, T>);
    static std::string typeName() { return RuntimeTypeName<T>::value(); }
    static T* extract(const MethodArgument& argument)
    {
        if (std::holds_alternative<std::monostate>(argument))
            return nullptr;
        auto* object = std::get_if<RefPtr<RTObject>>(&argument);
        if (!object)
            throwMethodArgumentMismatch(typeName(), "a value that is not an object");
        if (!*object)
            return nullptr;
        auto* typed = dynamic_cast<T*>(object->get());
        if (!typed)
            throwMethodArgumentMismatch(typeName(), "an object of another class");
        return typed;
    }
};

// A borrowed object that must be present: an absent one raises an NSException.
template <typename T> struct MethodArgumentTraits<T&> {
    static_assert(std::is_base_of_v<RTObject, T>);
    static std::string typeName() { return RuntimeTypeName<T>::value(); }
    static T& extract(const MethodArgument& argument)
    {
        T* object = MethodArgumentTraits<T*>::extract(argument);
        if (!object)
            throwMethodArgumentMismatch(typeName(), "no object");
        return *object;
    }
};
