/*
 * Tests for the view hierarchy, view controllers, windows and the main screen, checking ownership
 * through retain counts, destruction observers and the live object count. The fixture takes a
 * snapshot of the live object count in SetUp, and TearDown fails the test if that count has
 * changed or a key window is still set. subviewsOf copies a view's subviews into raw pointers so
 * gmock matchers can check their order. The tests rely on a Ref going out of scope to give up its
 * hold on the object.
 */
#include "uikit/UIScreen.h"
#include "uikit/UIView.h"
#include "uikit/UIViewController.h"
#include "uikit/UIWindow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// Keeps the order that subviews() yields, so the last element is the front-most view; adding a, b
// and then c gives {a, b, c}.
std::vector<UIView*> subviewsOf(const UIView& view)
{
    std::vector<UIView*> views;
    for (auto& subview : view.subviews())
        views.push_back(subview.ptr());
    return views;
}

// Every view, controller and window a test makes is gone when the test ends.
class UIViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Creates the screen before the count is taken, so its one-time creation is not reported
        // as a leak by TearDown.
        UIScreen::mainScreen(); // Lives for the process.
        m_liveObjects = RTObject::liveObjectCountForTesting();
    }

    void TearDown() override
    {
        // Any RTObject made during the test and still alive fails here, which catches reference
        // cycles such as superview and subview, or window and controller.
        EXPECT_EQ(RTObject::liveObjectCountForTesting(), m_liveObjects);
        // The key window is process-wide state, so a test that leaves one set would affect the
        // tests that run after it.
        EXPECT_EQ(UIWindow::keyWindow(), nullptr);
    }

private:
    int64_t m_liveObjects = 0;
};

TEST_F(UIViewTest, KeepsItsFrame)
{
    CGRect frame { { 10, 20 }, { 30, 40 } };
    Ref<UIView> view = UIView::create(frame);
    EXPECT_EQ(view->frame(), frame);
    CGRect moved { { 1, 2 }, { 3, 4 } };
    view->setFrame(moved);
    EXPECT_EQ(view->frame(), moved);
    // A view created without a frame starts with the all-zero rect.
    EXPECT_EQ(UIView::create()->frame(), CGRect {});
}

TEST_F(UIViewTest, AddsSubviewsInFrontInOrder)
{
    Ref<UIView> parent = UIView::create();
    Ref<UIView> a = UIView::create();
    Ref<UIView> b = UIView::create();
    Ref<UIView> c = UIView::create();
    EXPECT_EQ(a->superview(), nullptr);

    parent->addSubview(a);
    parent->addSubview(b);
    parent->addSubview(c);

    EXPECT_THAT(subviewsOf(parent), ElementsAre(a.ptr(), b.ptr(), c.ptr()));
    for (UIView* subview : { a.ptr(), b.ptr(), c.ptr() })
        EXPECT_EQ(subview->superview(), parent.ptr());
}

TEST_F(UIViewTest, AddingASubviewAgainBringsItToTheFront)
{
    Ref<UIView> parent = UIView::create();
    Ref<UIView> a = UIView::create();
    Ref<UIView> b = UIView::create();
    parent->addSubview(a);
    parent->addSubview(b);

    // Re-adding moves a to the end of the list without inserting it a second time, so {a, b}
    // becomes {b, a}.
    parent->addSubview(a);

    EXPECT_THAT(subviewsOf(parent), ElementsAre(b.ptr(), a.ptr()));
    EXPECT_EQ(a->superview(), parent.ptr());
    // The count is 2: one for the test's Ref and one for the superview. A duplicate entry would
    // make it 3.
    EXPECT_EQ(a->retainCount(), 2) << "the superview holds a subview once";
}

TEST_F(UIViewTest, RemovingClearsTheSuperviewAndKeepsTheOthersInOrder)
{
    Ref<UIView> parent = UIView::create();
    Ref<UIView> a = UIView::create();
    Ref<UIView> b = UIView::create();
    Ref<UIView> c = UIView::create();
    parent->addSubview(a);
    parent->addSubview(b);
    parent->addSubview(c);

    b->removeFromSuperview();

    EXPECT_THAT(subviewsOf(parent), ElementsAre(a.ptr(), c.ptr()));
    EXPECT_EQ(b->superview(), nullptr);
    // Only the test's Ref is left once the parent lets go of b.
    EXPECT_EQ(b->retainCount(), 1);
    // Removing a view that has no superview changes nothing.
    b->removeFromSuperview();
    EXPECT_THAT(subviewsOf(parent), ElementsAre(a.ptr(), c.ptr()));
}

TEST_F(UIViewTest, MovesBetweenSuperviews)
{
    Ref<UIView> first = UIView::create();
    Ref<UIView> second = UIView::create();
    Ref<UIView> view = UIView::create();
    first->addSubview(view);

    // Adding the view to a second superview takes it out of the first one without an explicit
    // remove.
    second->addSubview(view);

    EXPECT_THAT(subviewsOf(first), IsEmpty());
    EXPECT_THAT(subviewsOf(second), ElementsAre(view.ptr()));
    EXPECT_EQ(view->superview(), second.ptr());
    // The count is 2: the test's Ref plus second; first no longer holds the view.
    EXPECT_EQ(view->retainCount(), 2);
}

TEST_F(UIViewTest, ARemovedSubviewThatOnlyItsSuperviewHeldIsReleased)
{
    Ref<UIView> parent = UIView::create();
    bool destroyed = false;
    UIView* subview = nullptr;
    {
        Ref<UIView> made = UIView::create();
        made->addDestructionObserverForTesting([&] { destroyed = true; });
        parent->addSubview(made);
        // After this scope ends, parent holds the only reference, so the raw pointer stays valid
        // only while the view is a subview.
        subview = made.ptr();
    }
    ASSERT_FALSE(destroyed);

    // This drops the last reference, so the view is destroyed during the call. The subview pointer
    // must not be used after it.
    subview->removeFromSuperview();

    EXPECT_TRUE(destroyed);
    EXPECT_THAT(subviewsOf(parent), IsEmpty());
}

TEST_F(UIViewTest, ASuperviewThatGoesReleasesItsSubviewsAndClearsTheirSuperview)
{
    Ref<UIView> kept = UIView::create();
    bool droppedDestroyed = false;
    {
        Ref<UIView> parent = UIView::create();
        Ref<UIView> dropped = UIView::create();
        dropped->addDestructionObserverForTesting([&] { droppedDestroyed = true; });
        parent->addSubview(dropped);
        parent->addSubview(kept);
    }
    // Destroying parent released dropped, which nothing else held, while kept survives through the
    // test's Ref.
    EXPECT_TRUE(droppedDestroyed);
    // The back pointer is cleared so kept does not point to the destroyed parent.
    EXPECT_EQ(kept->superview(), nullptr);
    EXPECT_EQ(kept->retainCount(), 1);
}

TEST_F(UIViewTest, ControllerMakesItsViewOnFirstAccess)
{
    Ref<UIViewController> controller = UIViewController::create();
    // The view is created lazily, on the first call to view().
    EXPECT_FALSE(controller->isViewLoaded());
    UIView& view = controller->view();
    EXPECT_TRUE(controller->isViewLoaded());
    EXPECT_EQ(&controller->view(), &view);

    Ref<UIView> replacement = UIView::create();
    // setView replaces a loaded view, and later calls to view() return the replacement.
    controller->setView(replacement.ptr());
    EXPECT_EQ(&controller->view(), replacement.ptr());
}

TEST_F(UIViewTest, RootViewControllerPutsItsViewInTheWindow)
{
    Ref<UIWindow> window = UIWindow::create(UIScreen::mainScreen().bounds());
    Ref<UIViewController> first = UIViewController::create();
    Ref<UIViewController> second = UIViewController::create();

    window->setRootViewController(first.ptr());
    EXPECT_EQ(window->rootViewController(), first.ptr());
    // The window's only subview is the root controller's view, placed there by
    // setRootViewController.
    EXPECT_THAT(subviewsOf(window), ElementsAre(&first->view()));
    EXPECT_EQ(first->view().superview(), window.ptr());

    // A new root's view takes the place of the old one's.
    window->setRootViewController(second.ptr());
    EXPECT_EQ(window->rootViewController(), second.ptr());
    EXPECT_THAT(subviewsOf(window), ElementsAre(&second->view()));
    EXPECT_EQ(first->view().superview(), nullptr);
    // The window holds the old root no longer, so only the test's Ref remains.
    EXPECT_EQ(first->retainCount(), 1);

    // Passing null clears the root and takes its view out of the window.
    window->setRootViewController(nullptr);
    EXPECT_EQ(window->rootViewController(), nullptr);
    EXPECT_THAT(subviewsOf(window), IsEmpty());
    EXPECT_EQ(second->view().superview(), nullptr);
}

TEST_F(UIViewTest, WindowReleasesItsRootViewControllerAndItsView)
{
    bool controllerDestroyed = false;
    bool viewDestroyed = false;
    {
        Ref<UIWindow> window = UIWindow::create(UIScreen::mainScreen().bounds());
        Ref<UIViewController> controller = UIViewController::create();
        controller->addDestructionObserverForTesting([&] { controllerDestroyed = true; });
        controller->view().addDestructionObserverForTesting([&] { viewDestroyed = true; });
        window->setRootViewController(controller.ptr());
        // Being key must not keep the window alive: the controller and its view are expected to go
        // when the window's Ref does.
        window->makeKeyAndVisible();
    }
    EXPECT_TRUE(controllerDestroyed);
    EXPECT_TRUE(viewDestroyed);
}

TEST_F(UIViewTest, MakeKeyAndVisibleShowsTheWindowAndMakesItKey)
{
    Ref<UIWindow> first = UIWindow::create(UIScreen::mainScreen().bounds());
    // A new window starts hidden and is not key.
    EXPECT_TRUE(first->isHidden());
    EXPECT_FALSE(first->isKeyWindow());

    first->makeKeyAndVisible();
    EXPECT_FALSE(first->isHidden());
    EXPECT_TRUE(first->isKeyWindow());
    EXPECT_EQ(UIWindow::keyWindow(), first.ptr());

    {
        Ref<UIWindow> second = UIWindow::create(UIScreen::mainScreen().bounds());
        second->makeKeyAndVisible();
        EXPECT_TRUE(second->isKeyWindow());
        // Only one window is key at a time. The previous key window loses key status but stays
        // visible.
        EXPECT_FALSE(first->isKeyWindow());
        EXPECT_FALSE(first->isHidden());
    }
    // A key window that goes is no longer key; no other window becomes key in its place.
    EXPECT_EQ(UIWindow::keyWindow(), nullptr);
    EXPECT_FALSE(first->isKeyWindow());
}

TEST_F(UIViewTest, MainScreenHasBoundsAWindowCanTake)
{
    CGRect bounds = UIScreen::mainScreen().bounds();
    EXPECT_GT(bounds.size.width, 0);
    EXPECT_GT(bounds.size.height, 0);
    // mainScreen returns the same instance on every call.
    EXPECT_EQ(&UIScreen::mainScreen(), &UIScreen::mainScreen());

    Ref<UIWindow> window = UIWindow::create(bounds);
    // A window takes the rect passed to create as its frame.
    EXPECT_EQ(window->frame(), bounds);
}

} // namespace
