#pragma once

#include "scripthost/SHBridge.h"
#include "scripthost/SHBridgeDelegate.h"
#include "scripthost/SHFatalError.h"
#include "scripthost/SHModule.h"
#include "scripthost/SHRootView.h"

#include "foundation/NSObject.h"
#include "foundation/NSString.h"
#include "uikit/CGGeometry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// "LaunchScreenProbe": a module through which the tests' bundles report what they saw.
// note(text) adds the text to the probe's log from the module's own queue and wakes the main loop,
// so that a test can wait for it with DispatchQueue::runMainQueueUntil.
class LaunchScreenProbe final : public NSObject, public SHModule {
public:
    static const Class& classObject();

    void note(NSString*);

    static std::vector<std::string> notes();
    static bool hasNote(const std::string&);
    static void clear();

private:
    static std::mutex s_lock;
    static std::vector<std::string> s_notes;
};

// A bridge delegate that answers one location at every set-up and adds the probe module. The
// launch screen's own module comes from the module registry, as in the application.
class PackageBridgeDelegate final : public SHBridgeDelegate {
public:
    RefPtr<NSURL> location;

    RefPtr<NSURL> sourceURLForBridge(SHBridge*) override { return location; }
    std::vector<const Class*> extraModuleClassesForBridge(SHBridge&) override;
};

// A fixture with an application package of its own in a temporary folder: the main bundle, holding
// a copy of the application's BootSplash.storyboard. It records the host's fatal errors instead of
// raising them, and leaves no launch screen, bridge or package behind.
class LaunchScreenTest : public ::testing::Test {
protected:
    // Away from the origin: the launch screen covers the root view in the root view's own coordinates.
    static constexpr CGRect rootFrame { { 10, 20 }, { 320, 568 } };

    void SetUp() override;
    void TearDown() override;

    // Writes a resource of the package.
    void writeResource(const std::string& fileName, const std::string& contents) const;
    // A classic root view for the module "Quillmarsh" over a bridge that runs `bundleSource` (written
    // into the package as main.jsbundle); the bundle's first statements run once the test serves the
    // main queue. The fixture keeps the bridge and the root view until the test ends.
    SHRootView& makeRootView(const std::string& bundleSource, CGRect frame = rootFrame);
    // The same over a bridge whose bundle location names a file that the package lacks.
    SHRootView& makeRootViewWithoutBundle();

    // Serves the main queue until the condition holds, for a minute at most.
    [[nodiscard]] static bool waitFor(const std::function<bool()>& condition);
    static size_t journalCount(const std::string& line);

    std::filesystem::path package;
    std::vector<std::string> fatalReasons;
    // Whether the launch screen showed when each fatal error was reported.
    std::vector<bool> visibleAtFatalError;

private:
    SHRootView& makeRootViewFor(RefPtr<NSURL> location, CGRect frame);

    SHFatalError::Handler m_previousHandler;
    PackageBridgeDelegate m_delegate;
    RefPtr<SHBridge> m_bridge;
    RefPtr<SHRootView> m_rootView;
};

// A bundle that files an empty root component and reports that it ran.
inline constexpr const char* quietBundle = R"(
host.registerComponent("Quillmarsh", function () { host.modules.LaunchScreenProbe.note("component ran"); });
)";
