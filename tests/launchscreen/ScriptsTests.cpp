#include "LaunchScreenTestSupport.h"

#include "launchscreen/LSLaunchScreen.h"
#include "launchscreen/LSLaunchScreenModule.h"

#include "runtime/PlatformJournal.h"
#include "scripthost/SHModuleRegistry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

void showBootSplash(UIView& rootView)
{
    Ref<NSString> name = NSString::create("BootSplash");
    LSLaunchScreen::showWithStoryboard(name, rootView);
}

long journalIndex(const std::string& line)
{
    auto entries = PlatformJournal::entries();
    auto found = std::find(entries.begin(), entries.end(), line);
    return found == entries.end() ? -1 : static_cast<long>(found - entries.begin());
}

} // namespace

using LaunchScreenThroughTheHost = LaunchScreenTest;

TEST_F(LaunchScreenThroughTheHost, ModuleIsRegisteredAtLoadTime)
{
    EXPECT_THAT(SHModuleRegistry::moduleClasses(), Contains(&LSLaunchScreenModule::classObject()));
}

TEST_F(LaunchScreenThroughTheHost, BundleThatCallsHideHidesIt)
{
    // As in the application: the bridge starts, the launch screen shows, then the main loop runs.
    // Two calls in a row: the second finds nothing to hide and resolves all the same.
    SHRootView& rootView = makeRootView(R"(
const probe = host.modules.LaunchScreenProbe;
host.registerComponent("Quillmarsh", function () {});
probe.note("hide is " + typeof host.modules.LaunchScreen.hide);
Promise.all([host.modules.LaunchScreen.hide(), host.modules.LaunchScreen.hide()]).then(
    (values) => probe.note("hide resolved with " + JSON.stringify(values)),
    (error) => probe.note("hide rejected: " + error.message));
)");
    showBootSplash(rootView);
    bool destroyed = false;
    ASSERT_NE(LSLaunchScreen::viewForTesting(), nullptr);
    LSLaunchScreen::viewForTesting()->addDestructionObserverForTesting([&] { destroyed = true; });

    // Settled either way: the promises report back through the probe.
    ASSERT_TRUE(waitFor([] {
        auto notes = LaunchScreenProbe::notes();
        return std::any_of(notes.begin(), notes.end(), [](const std::string& note) {
            return note.starts_with("hide resolved") || note.starts_with("hide rejected");
        });
    }));
    EXPECT_TRUE(LaunchScreenProbe::hasNote("hide is function"));
    EXPECT_TRUE(LaunchScreenProbe::hasNote("hide resolved with [null,null]"))
        << ::testing::PrintToString(LaunchScreenProbe::notes());
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(LSLaunchScreen::isVisible());
    EXPECT_TRUE(rootView.subviews().empty());
    EXPECT_EQ(journalCount("launch screen: hide (scripts)"), 1u);
    EXPECT_TRUE(fatalReasons.empty());
}

TEST_F(LaunchScreenThroughTheHost, BundleThatCannotLoadHidesItBeforeTheFatalError)
{
    SHRootView& rootView = makeRootViewWithoutBundle();
    showBootSplash(rootView);
    bool destroyed = false;
    ASSERT_NE(LSLaunchScreen::viewForTesting(), nullptr);
    LSLaunchScreen::viewForTesting()->addDestructionObserverForTesting([&] { destroyed = true; });

    ASSERT_TRUE(waitFor([&] { return !fatalReasons.empty(); }));
    ASSERT_EQ(fatalReasons.size(), 1u);
    EXPECT_THAT(fatalReasons[0], HasSubstr("missing.jsbundle"));
    EXPECT_EQ(visibleAtFatalError, std::vector<bool> { false });
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(rootView.subviews().empty());
    long announced = journalIndex("script host: announce failed load");
    long hidden = journalIndex("launch screen: hide (the script bundle failed to load)");
    ASSERT_GE(announced, 0);
    EXPECT_GT(hidden, announced);
}
