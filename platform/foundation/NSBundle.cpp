/*
 * Builds bundles from folder paths. mainBundle makes a new bundle on each call, from the test
 * override when one is set and otherwise from the executable's folder. The override string is
 * shared under a mutex. URLForResource joins the name and extension and checks the disk on each
 * call.
 */
#include "NSBundle.h"

#include "runtime/PlatformJournal.h"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace {

std::mutex mainBundleLock;
std::string mainBundlePathOverride;

std::string executableFolder()
{
    std::error_code error;
    // This reads the Linux /proc link to the running executable; if that fails, the current
    // working directory stands in.
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::filesystem::current_path().string();
    return executable.parent_path().string();
}

} // namespace

const Class& NSBundle::classObject()
{
    static const Class& cls = ClassBuilder<NSBundle>("NSBundle", &NSObject::classObject()).registerClass();
    return cls;
}

Ref<NSBundle> NSBundle::mainBundle()
{
    std::string path;
    {
        std::lock_guard lock(mainBundleLock);
        // The override is copied under the lock, so the filesystem work below runs without the
        // lock held.
        path = mainBundlePathOverride;
    }
    if (path.empty())
        path = executableFolder();
    return adoptRef(*new NSBundle(std::move(path)));
}

Ref<NSBundle> NSBundle::bundleWithPath(std::string_view folder)
{
    // For example, "res/../img" made absolute from /app normalizes to "/app/img".
    return adoptRef(*new NSBundle(std::filesystem::absolute(folder).lexically_normal().string()));
}

void NSBundle::setMainBundlePathForTesting(std::string_view folder)
{
    std::lock_guard lock(mainBundleLock);
    // The override is made absolute but not normalized; an empty folder clears it.
    mainBundlePathOverride = folder.empty() ? std::string() : std::filesystem::absolute(folder).string();
}

RefPtr<NSURL> NSBundle::URLForResource(std::string_view name, std::string_view extension) const
{
    std::string fileName(name);
    // ("icon", "png") gives "icon.png"; ("README", "") gives "README".
    if (!extension.empty())
        fileName += "." + std::string(extension);
    PlatformJournal::record("bundle: look up resource " + fileName);
    std::error_code error;
    auto path = std::filesystem::path(m_path) / fileName;
    // The error_code overload does not throw, so a missing file, a directory or a failed check all
    // answer absent.
    if (!std::filesystem::is_regular_file(path, error))
        return nullptr;
    return NSURL::fileURLWithPath(path.lexically_normal().string());
}
