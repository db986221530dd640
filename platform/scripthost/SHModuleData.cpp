#include "SHModuleData.h"

#include "runtime/MainThread.h"
#include "runtime/PlatformJournal.h"

#include <any>
#include <cstdio>

namespace {

void report(const std::string& text)
{
    std::fprintf(stderr, "script host: %s\n", text.c_str());
    std::fflush(stderr);
}

// Answers the class hook's answer as a T, or absent when the class has no such hook. An answer of
// another type is reported and treated as absent.
template <typename T> std::optional<T> askClassHook(const Class& cls, const char* hook)
{
    const ClassMethod* method = cls.findClassMethod(hook);
    if (!method)
        return std::nullopt;
    std::any answer = (*method)(cls, hook);
    if (auto* value = std::any_cast<T>(&answer))
        return *value;
    report("module class " + cls.name() + ": its " + hook + " hook answers a value of the wrong type; it is ignored");
    return std::nullopt;
}

bool setsUpOnMainQueue(const Class& cls) { return askClassHook<bool>(cls, SHSetsUpOnMainQueueHook).value_or(false); }

void callInstanceHook(const Class& cls, RTObject& instance, const char* hook)
{
    if (const InstanceMethod* method = cls.findInstanceMethod(hook); method && method->parameterTypes.empty())
        method->invoke(instance, {});
}

} // namespace

const Class& SHModuleData::classObject()
{
    static const Class& cls = ClassBuilder<SHModuleData>("SHModuleData", &NSObject::classObject()).registerClass();
    return cls;
}

std::string SHModuleData::moduleNameForClass(const Class& cls)
{
    // The hook answers a std::string; a string literal or a view of one reads the same.
    std::string name;
    if (const ClassMethod* hook = cls.findClassMethod(SHModuleNameHook)) {
        std::any answer = (*hook)(cls, SHModuleNameHook);
        if (auto* text = std::any_cast<std::string>(&answer))
            name = *text;
        else if (auto* literal = std::any_cast<const char*>(&answer); literal && *literal)
            name = *literal;
        else if (auto* view = std::any_cast<std::string_view>(&answer))
            name = *view;
        else
            report("module class " + cls.name() + ": its " + SHModuleNameHook
                + " hook answers a value of the wrong type; it is ignored");
    }
    if (name.empty())
        name = cls.name();
    for (std::string_view prefix : SHModulePrefixes) {
        if (name.size() > prefix.size() && name.starts_with(prefix)) {
            name.erase(0, prefix.size());
            break;
        }
    }
    return name;
}

RefPtr<SHModuleData> SHModuleData::createForClass(const Class& cls)
{
    if (!cls.canMakeInstances()) {
        report("module class " + cls.name() + " cannot make instances; the module is left out");
        return nullptr;
    }
    return adoptRef(*new SHModuleData(cls, nullptr));
}

Ref<SHModuleData> SHModuleData::createForInstance(const Class& cls, RTObject& instance)
{
    return adoptRef(*new SHModuleData(cls, RefPtr<RTObject>(&instance)));
}

SHModuleData::SHModuleData(const Class& cls, RefPtr<RTObject> instance)
    : m_class(cls)
    , m_name(moduleNameForClass(cls))
    , m_methods(SHMethodTable::build(cls, m_name))
    , m_setsUpOnMainQueue(!instance && ::setsUpOnMainQueue(cls))
    , m_instance(std::move(instance))
{
    ASSERT_MAIN_THREAD();
    if (auto queue = askClassHook<Ref<DispatchQueue>>(cls, SHMethodQueueHook))
        m_methodQueue = queue->ptr();
}

RefPtr<DispatchQueue> SHModuleData::methodQueue()
{
    std::lock_guard lock(m_lock);
    if (!m_methodQueue && !m_isInvalidated)
        m_methodQueue = DispatchQueue::createSerial("com.quillmarsh.scripthost.module." + m_name);
    return m_methodQueue;
}

RefPtr<NSDictionary> SHModuleData::constants() const
{
    if (auto constants = askClassHook<Ref<NSDictionary>>(m_class, SHConstantsHook))
        return constants->ptr();
    return nullptr;
}

bool SHModuleData::hasInstance() const
{
    std::lock_guard lock(m_lock);
    return static_cast<bool>(m_instance);
}

RefPtr<RTObject> SHModuleData::instance()
{
    {
        std::lock_guard lock(m_lock);
        if (m_instance || m_isInvalidated)
            return m_instance;
    }
    if (m_setsUpOnMainQueue && !isMainThread())
        DispatchQueue::main().sync([this] { makeInstance(); });
    else
        makeInstance();
    std::lock_guard lock(m_lock);
    return m_instance;
}

void SHModuleData::makeInstance()
{
    std::lock_guard creation(m_creationLock);
    {
        std::lock_guard lock(m_lock);
        if (m_instance || m_isInvalidated)
            return;
    }
    Ref<RTObject> made = m_class.makeInstance();
    PlatformJournal::record(
        "script host: module " + m_name + " made" + (isMainThread() ? " on the main thread" : " off the main thread"));
    {
        std::lock_guard lock(m_lock);
        m_instance = made.ptr();
    }
    callInstanceHook(m_class, made, SHDidSetUpHook);
}

void SHModuleData::invalidate()
{
    ASSERT_MAIN_THREAD();
    RefPtr<RTObject> instance;
    RefPtr<DispatchQueue> queue;
    {
        std::lock_guard lock(m_lock);
        m_isInvalidated = true;
        instance = std::move(m_instance);
        queue = std::move(m_methodQueue);
    }
    if (!queue) {
        // Never called, so no queue was made: an instance without an invalidation step simply goes
        // here; one with such a step still gets it on a method queue of its own.
        if (!instance || !m_class.findInstanceMethod(SHInvalidateHook))
            return;
        queue = DispatchQueue::createSerial("com.quillmarsh.scripthost.module." + m_name);
    }
    // Behind every call already queued. The task holds the queue too: if it holds the last
    // reference, the queue ends on its own thread instead of making the main thread wait for it.
    DispatchQueue& methodQueue = *queue;
    methodQueue.async(
        [self = Ref<SHModuleData>(*this), instance = std::move(instance), queue = std::move(queue)]() mutable {
            if (instance)
                callInstanceHook(self->m_class, *instance, SHInvalidateHook);
            instance = nullptr;
        });
}
