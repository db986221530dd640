/*
 * Exercises the launch screen over a classic root view. Showing puts the storyboard's view
 * frontmost in the root view, covering its bounds, and journals one show line. The view stays
 * while scripts run, and hide or a bundle-load failure notification removes and releases it. A
 * second show replaces the first. Failing shows, a plain view as root or an unknown storyboard,
 * raise NSInvalidArgumentException and add nothing. Helpers wrap the storyboard name in an
 * NSString, and the raising helper catches and returns the exception.
 */
#include "LaunchScreenTestSupport.h"

#include "launchscreen/LSLaunchScreen.h"

#include "foundation/NSNotificationCenter.h"
#include "runtime/NSException.h"
#include "runtime/PlatformJournal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

// The platform journal line each successful show writes; tests count it to tell one show from
// none.
const std::string showLine = "launch screen: show BootSplash over root view";

// Shows the storyboard and answers the exception it raises; fails the test when none is raised.
NSException showRaising(const std::string& storyboardName, UIView& rootView)
{
    Ref<NSString> name = NSString::create(storyboardName);
    try {
        LSLaunchScreen::showWithStoryboard(name, rootView);
    } catch (const NSException& exception) {
        return exception;
    }
    // The empty exception returned next makes the caller's name and reason checks fail too,
    // instead of reading a missing value.
    ADD_FAILURE() << "showing " << storyboardName << " raised nothing";
    return NSException("", "");
}

void show(const std::string& storyboardName, UIView& rootView)
{
    Ref<NSString> name = NSString::create(storyboardName);
    LSLaunchScreen::showWithStoryboard(name, rootView);
}

} // namespace

using LaunchScreen = LaunchScreenTest;

TEST_F(LaunchScreen, ShowsInFrontOfTheClassicRootViewAndCoversIt)
{
    SHRootView& rootView = makeRootView(quietBundle);
    Ref<UIView> earlier = UIView::create();
    rootView.addSubview(earlier);

    show("BootSplash", rootView);

    UIView* view = LSLaunchScreen::viewForTesting();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(LSLaunchScreen::isVisible());
    ASSERT_EQ(rootView.subviews().size(), 2u);
    // The last subview is drawn in front, so the launch screen sits above the view added earlier.
    EXPECT_EQ(rootView.subviews().back().ptr(), view);
    EXPECT_EQ(view->superview(), &rootView);
    // Origin zero because the frame is in the root view's own coordinates: rootFrame at (10, 20)
    // and 320 by 568 gives (0, 0, 320, 568).
    EXPECT_EQ(view->frame(), (CGRect { { 0, 0 }, rootFrame.size }));
    EXPECT_EQ(journalCount(showLine), 1u);
}

// The host makes its root view without a frame, so this is how the application shows it.
TEST_F(LaunchScreen, RootViewWithoutASizeYetTakesTheStoryboardViewsFrame)
{
    SHRootView& rootView = makeRootView(quietBundle, CGRect {});
    show("BootSplash", rootView);
    ASSERT_NE(LSLaunchScreen::viewForTesting(), nullptr);
    // With a zero-sized root view there is nothing to cover, so the storyboard view keeps its own
    // frame.
    EXPECT_EQ(LSLaunchScreen::viewForTesting()->frame(), (CGRect { { 0, 0 }, { 390, 844 } }));
}

TEST_F(LaunchScreen, StaysWhileTheScriptsRunWithoutHidingIt)
{
    SHRootView& rootView = makeRootView(quietBundle);
    show("BootSplash", rootView);
    // The bundle's component notes "component ran", so this waits until the scripts have actually
    // run.
    ASSERT_TRUE(waitFor([] { return LaunchScreenProbe::hasNote("component ran"); }));
    EXPECT_TRUE(LSLaunchScreen::isVisible());
    EXPECT_EQ(rootView.subviews().back().ptr(), LSLaunchScreen::viewForTesting());
    // The fixture's handler collects fatal errors, so an empty list means the host reported none
    // while the scripts ran.
    EXPECT_TRUE(fatalReasons.empty());
}

TEST_F(LaunchScreen, PlainViewAsRootViewRaisesAndAddsNothing)
{
    Ref<UIView> plain = UIView::create(rootFrame);
    NSException exception = showRaising("BootSplash", plain);
    EXPECT_EQ(exception.name(), NSInvalidArgumentException);
    // The reason names the type the root view must have.
    EXPECT_THAT(exception.reason(), HasSubstr("SHRootView"));
    EXPECT_TRUE(plain->subviews().empty());
    EXPECT_FALSE(LSLaunchScreen::isVisible());
    EXPECT_EQ(journalCount(showLine), 0u);
}

TEST_F(LaunchScreen, MissingStoryboardRaisesNamingItAndAddsNothing)
{
    SHRootView& rootView = makeRootView(quietBundle);
    NSException exception = showRaising("NoSuchSplash", rootView);
    EXPECT_EQ(exception.name(), NSInvalidArgumentException);
    // The reason quotes the missing storyboard's name.
    EXPECT_THAT(exception.reason(), HasSubstr("'NoSuchSplash'"));
    EXPECT_TRUE(rootView.subviews().empty());
    EXPECT_FALSE(LSLaunchScreen::isVisible());
}

TEST_F(LaunchScreen, HideRemovesTheViewAndReleasesItAndASecondHideDoesNothing)
{
    SHRootView& rootView = makeRootView(quietBundle);
    show("BootSplash", rootView);
    bool destroyed = false;
    ASSERT_NE(LSLaunchScreen::viewForTesting(), nullptr);
    // Set while the view still exists, to show that hide drops the last reference.
    LSLaunchScreen::viewForTesting()->addDestructionObserverForTesting([&] { destroyed = true; });

    LSLaunchScreen::hide();
    // Checked right after hide, so the release happens within the call and not on a later queue
    // turn.
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(LSLaunchScreen::isVisible());
    EXPECT_EQ(LSLaunchScreen::viewForTesting(), nullptr);
    EXPECT_TRUE(rootView.subviews().empty());
    EXPECT_EQ(journalCount("launch screen: hide (scripts)"), 1u);

    LSLaunchScreen::hide();
    EXPECT_FALSE(LSLaunchScreen::isVisible());
    // A second hide journals nothing, so the count stays at one.
    EXPECT_EQ(journalCount("launch screen: hide (scripts)"), 1u);
}

TEST_F(LaunchScreen, HideBeforeAnyShowDoesNothing)
{
    LSLaunchScreen::hide();
    EXPECT_FALSE(LSLaunchScreen::isVisible());
    // With nothing shown, hide writes no journal line at all.
    EXPECT_TRUE(PlatformJournal::entries().empty());
}

TEST_F(LaunchScreen, SecondShowReplacesTheFirst)
{
    SHRootView& rootView = makeRootView(quietBundle);
    show("BootSplash", rootView);
    bool firstDestroyed = false;
    ASSERT_NE(LSLaunchScreen::viewForTesting(), nullptr);
    LSLaunchScreen::viewForTesting()->addDestructionObserverForTesting([&] { firstDestroyed = true; });
    show("BootSplash", rootView);
    // The first view is released by the second show itself, which leaves one subview.
    EXPECT_TRUE(firstDestroyed);
    ASSERT_EQ(rootView.subviews().size(), 1u);
    EXPECT_EQ(rootView.subviews().back().ptr(), LSLaunchScreen::viewForTesting());
}

TEST_F(LaunchScreen, FailedShowLeavesTheShowingOneInPlace)
{
    SHRootView& rootView = makeRootView(quietBundle);
    show("BootSplash", rootView);
    UIView* shown = LSLaunchScreen::viewForTesting();
    // The exception itself is not checked here; the test checks only what stays on screen.
    showRaising("NoSuchSplash", rootView);
    EXPECT_EQ(LSLaunchScreen::viewForTesting(), shown);
    ASSERT_EQ(rootView.subviews().size(), 1u);
    EXPECT_EQ(rootView.subviews().back().ptr(), shown);
}

TEST_F(LaunchScreen, FailedLoadAnnouncementHidesIt)
{
    SHRootView& rootView = makeRootView(quietBundle);
    show("BootSplash", rootView);
    bool destroyed = false;
    ASSERT_NE(LSLaunchScreen::viewForTesting(), nullptr);
    LSLaunchScreen::viewForTesting()->addDestructionObserverForTesting([&] { destroyed = true; });

    // Posted with the root view's bridge as its object, as the host announces a failed load.
    NSNotificationCenter::defaultCenter().postNotificationName(SHBundleDidFailToLoadNotification, &rootView.bridge());
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(LSLaunchScreen::isVisible());
    EXPECT_TRUE(rootView.subviews().empty());
    EXPECT_EQ(journalCount("launch screen: hide (the script bundle failed to load)"), 1u);

    // Once hidden, a further announcement finds nothing to hide.
    NSNotificationCenter::defaultCenter().postNotificationName(SHBundleDidFailToLoadNotification);
    // The second announcement, posted with no object, adds no further hide line.
    EXPECT_EQ(journalCount("launch screen: hide (the script bundle failed to load)"), 1u);
}
