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

// A borrowed object that may be absent.
template <typename T> struct MethodArgumentTraits<T*> {
    static_assert(std::is_base_of_v<RTObject, T>);
    static std::string typeName() { return RuntimeTypeName<T>::value(); }
    static T* extract(const MethodArgument& argument)
    {
        return static_cast<T*>(std::get<RefPtr<RTObject>>(argument).get());
    }
};

// A borrowed object that is always present; the caller checks presence before the call.
template <typename T> struct MethodArgumentTraits<T&> {
    static_assert(std::is_base_of_v<RTObject, T>);
    static std::string typeName() { return RuntimeTypeName<T>::value(); }
    static T& extract(const MethodArgument& argument)
    {
        return *static_cast<T*>(std::get<RefPtr<RTObject>>(argument).get());
    }
};
