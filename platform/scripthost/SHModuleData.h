#pragma once

#include "SHMethodTable.h"

#include "dispatch/DispatchQueue.h"
#include "foundation/NSDictionary.h"
#include "foundation/NSObject.h"

#include <mutex>
#include <string>
#include <vector>

// The host's record of one native module for one script runtime: the module's class, its derived
// name, its method table, the queue its methods run on and its instance.
//
// A bridge makes the records on the main thread when it sets a runtime up; from then on the name,
// the table and the queue are read-only and any thread may read them. The instance is made once:
// on the main queue, before the bundle runs, for a class whose SHSetsUpOnMainQueueHook answers true
// (an ask from another thread before that has the work run on the main queue and waits for it), and
// on first use otherwise. The runtime owns its records; invalidate() ends a record's life on the
// main thread: the instance and the queue are then let go on the method queue itself, so that the
// main thread never waits for a module's queue to finish.
class SHModuleData final : public NSObject {
public:
    static const Class& classObject();

    // A record for a class from the module registry or the delegate. A class that cannot make
    // instances is reported on standard error and answered with absent.
    static RefPtr<SHModuleData> createForClass(const Class&);
    // A record for an instance that the delegate made itself.
    static Ref<SHModuleData> createForInstance(const Class&, RTObject& instance);

    // The SHModuleNameHook's answer when it is not empty, else the class's plain name; then the host's
    // prefixes (SHModulePrefixes) are stripped.
    static std::string moduleNameForClass(const Class&);

    const Class& moduleClass() const { return m_class; }
    const std::string& name() const { return m_name; }
    const std::vector<SHModuleMethod>& methods() const { return m_methods; }
    bool setsUpOnMainQueue() const { return m_setsUpOnMainQueue; }

    // The queue of the module's method calls: the class's SHMethodQueueHook answer, or a serial queue
    // that the host makes for the module on the first ask (a module that is never called costs no
    // thread). Absent once the record is invalidated. Any thread.
    RefPtr<DispatchQueue> methodQueue();

    // The SHConstantsHook's answer, or absent when the class has no such hook.
    RefPtr<NSDictionary> constants() const;

    // The module's instance, made on first ask (see above). Absent once the record is invalidated.
    RefPtr<RTObject> instance();
    bool hasInstance() const;

    // Main thread: the runtime is going. Calls the instance's SHInvalidateHook, if it has one, on the
    // method queue, then lets the instance and the queue go there.
    void invalidate();

private:
    SHModuleData(const Class&, RefPtr<RTObject> instance);
    void makeInstance();

    const Class& m_class;
    const std::string m_name;
    const std::vector<SHModuleMethod> m_methods;
    const bool m_setsUpOnMainQueue;

    mutable std::mutex m_lock;
    RefPtr<DispatchQueue> m_methodQueue; // Guarded by m_lock.
    RefPtr<RTObject> m_instance; // Guarded by m_lock.
    bool m_isInvalidated = false; // Guarded by m_lock.
    std::mutex m_creationLock; // Held while the instance is being made, so that it is made once.
};
