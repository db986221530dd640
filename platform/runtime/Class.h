#pragma once

#include "MethodArgument.h"
#include "RTObject.h"
#include "Ref.h"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

class Class;

// A class-level method: it receives the class it was called on and the selector it was called
// by, and answers any value (the caller knows the type it expects).
using ClassMethod = std::function<std::any(const Class&, std::string_view selector)>;

// An instance method found by selector: the receiver and the arguments in selector order.
struct InstanceMethod {
    std::string selector;
    std::vector<std::string> parameterTypes;
    std::function<MethodArgument(RTObject& self, std::span<const MethodArgument> arguments)> invoke;
};

// A class descriptor: the class's plain name, its superclass, how to make an instance, its
// class-level methods by name and its instance methods by selector. Descriptors are immutable
// once registered and live for the whole process, so any thread may read them without a lock.
class Class {
public:
    using Factory = std::function<Ref<RTObject>()>;

    Class(std::string name, const Class* superclass, Factory factory);

    const std::string& name() const { return m_name; }
    const Class* superclass() const { return m_superclass; }
    bool isSubclassOf(const Class& other) const;

    // Allocates and initializes a new instance; the caller owns it.
    // A class without a factory (an abstract one) raises an NSException.
    Ref<RTObject> makeInstance() const;
    bool canMakeInstances() const { return static_cast<bool>(m_factory); }

    // The class's own class-level methods, in name order; inherited ones are not included.
    const std::map<std::string, ClassMethod, std::less<>>& classMethods() const { return m_classMethods; }
    // Looks a class-level method up on this class, then on its superclasses.
    const ClassMethod* findClassMethod(std::string_view name) const;
    // Looks an instance method up on this class, then on its superclasses.
    const InstanceMethod* findInstanceMethod(std::string_view selector) const;
    bool respondsToSelector(std::string_view selector) const { return findInstanceMethod(selector); }

    void addClassMethod(std::string name, ClassMethod method);
    void addInstanceMethod(InstanceMethod method);

    // Enters a descriptor in the process's class table and hands back the registered one. A second
    // class of the same name ends the process: class names are unique.
    static const Class& registerClass(std::unique_ptr<Class>);
    // The class of that name, if it has been obtained (and so registered) before.
    static const Class* lookup(std::string_view name);

private:
    std::string m_name;
    const Class* m_superclass;
    Factory m_factory;
    std::map<std::string, ClassMethod, std::less<>> m_classMethods;
    std::map<std::string, InstanceMethod, std::less<>> m_instanceMethods;
};

namespace runtime_detail {

template <typename> struct MemberFunctionTraits;

template <typename C, typename R, typename... A> struct MemberFunctionTraits<R (C::*)(A...)> {
    using ClassType = C;
    using Result = R;
    using Arguments = std::tuple<A...>;
};

template <typename C, typename R, typename... A>
struct MemberFunctionTraits<R (C::*)(A...) const> : MemberFunctionTraits<R (C::*)(A...)> {
};

template <typename R> MethodArgument wrapResult(R&& value)
{
    if constexpr (std::is_same_v<std::decay_t<R>,
                      double> || std::is_same_v<std::decay_t<R>, bool> || std::is_same_v<std::decay_t<R>, int64_t>)
        return MethodArgument(value);
    else
        return MethodArgument(RefPtr<RTObject>(std::forward<R>(value)));
}

} // namespace runtime_detail

// Builds a descriptor and registers it. A class's classObject() runs this once, in the
// initializer of a function-local static, so the class enters the table the first time it is
// obtained, from whichever thread that is.
template <typename T> class ClassBuilder {
public:
    ClassBuilder(std::string name, const Class* superclass, Class::Factory factory = {})
        : m_class(std::make_unique<Class>(std::move(name), superclass, std::move(factory)))
    {
    }

    ClassBuilder& classMethod(std::string name, ClassMethod method)
    {
        m_class->addClassMethod(std::move(name), std::move(method));
        return *this;
    }

    // Registers a member function under its selector, with parameter types taken from its
    // C++ signature.
    template <auto Method> ClassBuilder& instanceMethod(std::string selector)
    {
        using Traits = runtime_detail::MemberFunctionTraits<decltype(Method)>;
        static_assert(std::is_base_of_v<typename Traits::ClassType, T>);
        InstanceMethod method;
        method.selector = std::move(selector);
        method.parameterTypes = parameterTypes(static_cast<typename Traits::Arguments*>(nullptr));
        method.invoke = [](RTObject& self, std::span<const MethodArgument> arguments) {
            return call<Method>(static_cast<T&>(self), arguments, static_cast<typename Traits::Arguments*>(nullptr));
        };
        m_class->addInstanceMethod(std::move(method));
        return *this;
    }

    const Class& registerClass() { return Class::registerClass(std::move(m_class)); }

private:
    template <typename... A> static std::vector<std::string> parameterTypes(std::tuple<A...>*)
    {
        return { MethodArgumentTraits<A>::typeName()... };
    }

    template <auto Method, typename... A>
    static MethodArgument call(T& self, std::span<const MethodArgument> arguments, std::tuple<A...>*)
    {
        return callWithIndices<Method, A...>(self, arguments, std::index_sequence_for<A...> {});
    }

    template <auto Method, typename... A, size_t... I>
    static MethodArgument callWithIndices(T& self, std::span<const MethodArgument> arguments, std::index_sequence<I...>)
    {
        using Result = typename runtime_detail::MemberFunctionTraits<decltype(Method)>::Result;
        if (arguments.size() != sizeof...(A))
            throwArgumentCountMismatch(sizeof...(A), arguments.size());
        if constexpr (std::is_void_v<Result>) {
            (self.*Method)(MethodArgumentTraits<A>::extract(arguments[I])...);
            return MethodArgument();
        } else {
            return runtime_detail::wrapResult((self.*Method)(MethodArgumentTraits<A>::extract(arguments[I])...));
        }
    }

    [[noreturn]] static void throwArgumentCountMismatch(size_t expected, size_t given);

    std::unique_ptr<Class> m_class;
};

[[noreturn]] void throwMethodArgumentCountMismatch(size_t expected, size_t given);

template <typename T> void ClassBuilder<T>::throwArgumentCountMismatch(size_t expected, size_t given)
{
    throwMethodArgumentCountMismatch(expected, given);
}
