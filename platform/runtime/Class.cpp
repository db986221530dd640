/*
 * Implements class descriptors and the process-wide table that maps names to them. A descriptor
 * chains to its superclass, and subclass tests and method lookups walk that chain upward from the
 * class itself. So a method on a subclass hides one of the same name higher up. Registration takes
 * the table's lock exclusively and lookup takes it shared; the descriptors themselves are read
 * without it.
 */
#include "Class.h"

#include "MethodArgument.h"
#include "NSException.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>

namespace {

struct ClassTable {
    std::shared_mutex lock;
    std::map<std::string, std::unique_ptr<Class>, std::less<>> classes;
};

ClassTable& classTable()
{
    static ClassTable* table = new ClassTable; // Lives to process exit: classes are never unloaded.
    return *table;
}

} // namespace

Class::Class(std::string name, const Class* superclass, Factory factory)
    : m_name(std::move(name))
    , m_superclass(superclass)
    , m_factory(std::move(factory))
{
}

bool Class::isSubclassOf(const Class& other) const
{
    // The walk starts at the class itself, so a class counts as a subclass of itself.
    for (const Class* cls = this; cls; cls = cls->m_superclass) {
        if (cls == &other)
            return true;
    }
    return false;
}

Ref<RTObject> Class::makeInstance() const
{
    if (!m_factory)
        NSException::raise(NSInvalidArgumentException, "class " + m_name + " cannot make instances");
    return m_factory();
}

const ClassMethod* Class::findClassMethod(std::string_view name) const
{
    for (const Class* cls = this; cls; cls = cls->m_superclass) {
        if (auto it = cls->m_classMethods.find(name); it != cls->m_classMethods.end())
            return &it->second;
    }
    return nullptr;
}

const InstanceMethod* Class::findInstanceMethod(std::string_view selector) const
{
    for (const Class* cls = this; cls; cls = cls->m_superclass) {
        if (auto it = cls->m_instanceMethods.find(selector); it != cls->m_instanceMethods.end())
            return &it->second;
    }
    return nullptr;
}

void Class::addClassMethod(std::string name, ClassMethod method)
{
    // A later method with the same name replaces an earlier one on this class.
    m_classMethods.insert_or_assign(std::move(name), std::move(method));
}

void Class::addInstanceMethod(InstanceMethod method)
{
    // The key is copied out first, so it does not depend on method, which the same call moves into
    // the map.
    std::string selector = method.selector;
    m_instanceMethods.insert_or_assign(std::move(selector), std::move(method));
}

const Class& Class::registerClass(std::unique_ptr<Class> cls)
{
    auto& table = classTable();
    std::unique_lock lock(table.lock);
    // A null placeholder is inserted first, so the name is checked and claimed in one step; the
    // descriptor is moved in only when the name was new.
    auto [it, inserted] = table.classes.try_emplace(cls->name(), nullptr);
    if (!inserted) {
        std::fprintf(stderr, "runtime: two classes are named %s\n", cls->name().c_str());
        std::abort();
    }
    it->second = std::move(cls);
    return *it->second;
}

const Class* Class::lookup(std::string_view name)
{
    auto& table = classTable();
    std::shared_lock lock(table.lock);
    auto it = table.classes.find(name);
    return it == table.classes.end() ? nullptr : it->second.get();
}

void throwMethodArgumentCountMismatch(size_t expected, size_t given)
{
    NSException::raise(NSInvalidArgumentException,
        "method takes " + std::to_string(expected) + " arguments, " + std::to_string(given) + " given");
}

void throwMethodArgumentMismatch(const std::string& expectedType, const char* problem)
{
    NSException::raise(
        NSInvalidArgumentException, std::string("a parameter of type ") + expectedType + " was given " + problem);
}
