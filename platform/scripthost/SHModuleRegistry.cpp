#include "SHModuleRegistry.h"

#include "dispatch/DispatchQueue.h"

namespace {

struct Registry {
    Ref<DispatchQueue> queue = DispatchQueue::createConcurrent("com.quillmarsh.scripthost.module-registry", 2);
    std::vector<const Class*> classes; // Touched only by tasks of the queue.
};

Registry& registry()
{
    // Made on first use, possibly by a load-time initializer. Destroyed at exit, after main(): its
    // queue runs what is still queued and joins its threads.
    static Registry instance;
    return instance;
}

} // namespace

void SHModuleRegistry::registerModuleClass(const Class& cls)
{
    auto& r = registry();
    r.queue->barrierAsync([&r, cls = &cls] { r.classes.push_back(cls); });
}

std::vector<const Class*> SHModuleRegistry::moduleClasses()
{
    auto& r = registry();
    std::vector<const Class*> classes;
    r.queue->sync([&] { classes = r.classes; });
    return classes;
}
