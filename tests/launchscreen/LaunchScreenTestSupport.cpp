/*
 * Implements the launch-screen fixture. Each test gets a temporary package that holds a copy of
 * the BootSplash storyboard and serves as the main bundle. It also gets a reset launch screen,
 * probe log and platform journal, and a fatal-error handler that records reasons instead of
 * raising. Root views are built over a bridge whose delegate answers the bundle location and adds
 * the probe module. TearDown resets the launch screen, releases the root view and invalidates the
 * bridge, then drains the main queue before it restores the handler and the bundle path and
 * deletes the package.
 */
#include "LaunchScreenTestSupport.h"

#include "launchscreen/LSLaunchScreen.h"

#include "dispatch/DispatchQueue.h"
#include "foundation/NSBundle.h"
#include "foundation/NSURL.h"
#include "runtime/PlatformJournal.h"

#include <algorithm>
#include <fstream>
#include <stdlib.h>

#ifndef QM_SOURCE_DIR
#error "QM_SOURCE_DIR must name the source tree"
#endif

// Shared by every probe instance and by the static readers; each access takes s_lock.
std::mutex LaunchScreenProbe::s_lock;
std::vector<std::string> LaunchScreenProbe::s_notes;

const Class& LaunchScreenProbe::classObject()
{
    // Function-local static, so the pointer returned by the export lookup outlives every call.
    static const SHExportedMethod note { "", "note:(NSString*)text", false };
    static const Class& cls = ClassBuilder<LaunchScreenProbe>("LaunchScreenProbe", &NSObject::classObject(),
        [] { return NSObject::initialize(adoptRef(*new LaunchScreenProbe)); })
                                  .classMethod(std::string(SHExportPrefix) + "1",
                                      [](const Class&, std::string_view) { return std::any(&note); })
                                  .instanceMethod<&LaunchScreenProbe::note>("note:")
                                  .registerClass();
    return cls;
}

void LaunchScreenProbe::note(NSString* text)
{
    {
        std::lock_guard lock(s_lock);
        s_notes.push_back(text ? text->utf8() : "(null)");
    }
    DispatchQueue::notifyStateChanged();
}

std::vector<std::string> LaunchScreenProbe::notes()
{
    std::lock_guard lock(s_lock);
    return s_notes;
}

bool LaunchScreenProbe::hasNote(const std::string& text)
{
    std::lock_guard lock(s_lock);
    // Exact whole-string match: a note "component ran twice" does not satisfy hasNote("component
    // ran").
    return std::find(s_notes.begin(), s_notes.end(), text) != s_notes.end();
}

void LaunchScreenProbe::clear()
{
    std::lock_guard lock(s_lock);
    s_notes.clear();
}

std::vector<const Class*> PackageBridgeDelegate::extraModuleClassesForBridge(SHBridge&)
{
    return { &LaunchScreenProbe::classObject() };
}

void LaunchScreenTest::SetUp()
{
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable buffer; a
    // null result fails SetUp before anything else is touched.
    std::string pattern = (std::filesystem::temp_directory_path() / "launchscreen-package-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(pattern.data()));
    package = pattern;
    std::filesystem::copy_file(
        std::filesystem::path(QM_SOURCE_DIR) / "resources/BootSplash.storyboard", package / "BootSplash.storyboard");
    // Points the main bundle at the package, so the copied storyboard and any file from
    // writeResource are found there.
    NSBundle::setMainBundlePathForTesting(package.string());

    LSLaunchScreen::resetForTesting();
    LaunchScreenProbe::clear();
    PlatformJournal::clear();
    // Each fatal error records its reason and whether the launch screen was showing at that
    // moment. The lambda captures this, so the old handler is restored in TearDown before the
    // fixture goes.
    m_previousHandler = SHFatalError::setHandler([this](const NSException& exception) {
        fatalReasons.push_back(exception.reason());
        visibleAtFatalError.push_back(LSLaunchScreen::isVisible());
    });
}

void LaunchScreenTest::TearDown()
{
    LSLaunchScreen::resetForTesting();
    m_rootView = nullptr;
    // Null when the test made no root view.
    if (m_bridge)
        m_bridge->invalidate();
    m_bridge = nullptr;
    // What the teardown queued on the main queue (module instances going) runs before the next test.
    DispatchQueue::drainMainQueue();
    // Restored only after the drain, so a fatal error raised by a queued teardown task is still
    // recorded here and not raised.
    SHFatalError::setHandler(std::move(m_previousHandler));
    NSBundle::setMainBundlePathForTesting("");
    std::error_code error;
    // The error_code overload keeps TearDown from throwing when the folder is already gone or
    // cannot be fully removed.
    std::filesystem::remove_all(package, error);
}

void LaunchScreenTest::writeResource(const std::string& fileName, const std::string& contents) const
{
    // Truncating replaces an earlier resource of the same name; binary mode writes the bytes
    // unchanged.
    std::ofstream(package / fileName, std::ios::binary | std::ios::trunc) << contents;
}

SHRootView& LaunchScreenTest::makeRootView(const std::string& bundleSource, CGRect frame)
{
    writeResource("main.jsbundle", bundleSource);
    return makeRootViewFor(NSURL::fileURLWithPath((package / "main.jsbundle").string()).ptr(), frame);
}

SHRootView& LaunchScreenTest::makeRootViewWithoutBundle()
{
    // Names a file that is never written, so the bridge's bundle location points at nothing.
    return makeRootViewFor(NSURL::fileURLWithPath((package / "missing.jsbundle").string()).ptr(), rootFrame);
}

SHRootView& LaunchScreenTest::makeRootViewFor(RefPtr<NSURL> location, CGRect frame)
{
    // The delegate answers this location whenever the bridge asks for its source, so it is set
    // before the bridge is made.
    m_delegate.location = std::move(location);
    Ref<SHBridge> bridge = SHBridge::create(m_delegate, nullptr);
    Ref<NSString> moduleName = NSString::create("Quillmarsh");
    Ref<SHRootView> rootView = SHRootView::create(bridge, moduleName, nullptr, frame);
    m_bridge = bridge.ptr();
    m_rootView = rootView.ptr();
    return *m_rootView;
}

bool LaunchScreenTest::waitFor(const std::function<bool()>& condition)
{
    // Returns false if a minute passes first; callers wrap it in ASSERT_TRUE.
    return DispatchQueue::runMainQueueUntil(condition, std::chrono::seconds(60));
}

size_t LaunchScreenTest::journalCount(const std::string& line)
{
    auto entries = PlatformJournal::entries();
    // Counts whole-line matches, so a journal holding the show line twice gives 2.
    return static_cast<size_t>(std::count(entries.begin(), entries.end(), line));
}
