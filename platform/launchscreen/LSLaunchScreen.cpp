/*
 * Keeps the launch screen's single view and the token of its bundle-failure observer in
 * process-wide state, reached only on the main thread. showWithStoryboard checks the root view and
 * reads the storyboard before touching that state, registers the observer once, replaces any view
 * already shown and adds a new one to the root view. Every way of hiding goes through hideBecause,
 * which clears the state and removes the view.
 */
#include "LSLaunchScreen.h"

#include "LSStoryboard.h"

#include "foundation/NSNotificationCenter.h"
#include "runtime/MainThread.h"
#include "runtime/NSException.h"
#include "runtime/PlatformJournal.h"
#include "scripthost/SHBridge.h"
#include "scripthost/SHRootView.h"

namespace {

struct LaunchScreenState {
    RefPtr<UIView> view;
    // Zero means no observer is registered; the center's tokens start at 1.
    NSNotificationCenter::Token failedLoadObserver = 0;
};

LaunchScreenState& state()
{
    static LaunchScreenState* instance = new LaunchScreenState; // Main thread; lives to process exit.
    return *instance;
}

void hideBecause(const char* why)
{
    // The failure observer runs on the posting thread, so that notification must be posted on the
    // main thread to pass this check.
    ASSERT_MAIN_THREAD();
    // Moving the reference out first means a second hide, or a failure notification after the
    // scripts have hidden it, does nothing and records nothing.
    RefPtr<UIView> view = std::move(state().view);
    if (!view)
        return;
    view->removeFromSuperview();
    PlatformJournal::record(std::string("launch screen: hide (") + why + ")");
}

} // namespace

const Class& LSLaunchScreen::classObject()
{
    static const Class& cls = ClassBuilder<LSLaunchScreen>("LSLaunchScreen", &NSObject::classObject()).registerClass();
    return cls;
}

void LSLaunchScreen::showWithStoryboard(NSString& storyboardName, UIView& rootView)
{
    ASSERT_MAIN_THREAD();
    if (!dynamic_cast<SHRootView*>(&rootView)) {
        NSException::raise(NSInvalidArgumentException,
            "The launch screen works only over the script host's classic root view (SHRootView)");
    }
    // Read before any state changes, so a missing or invalid storyboard raises and leaves the
    // current launch screen as it was.
    Ref<LSStoryboard> storyboard = LSStoryboard::storyboardWithName(storyboardName.utf8());

    auto& s = state();
    if (!s.failedLoadObserver) {
        // The scripts will never hide it when their bundle cannot load.
        s.failedLoadObserver = NSNotificationCenter::defaultCenter().addObserver(
            SHBundleDidFailToLoadNotification, [](NSObject*) { hideBecause("the script bundle failed to load"); });
    }
    // Showing again replaces the old view, which keeps only one launch screen in the root view.
    if (s.view)
        s.view->removeFromSuperview();

    CGRect rootFrame = rootView.frame();
    CGRect frame { { 0, 0 }, rootFrame.size };
    // A root view with no size yet takes the storyboard's frame instead: a zero-sized root with a
    // storyboard frame of 390 by 844 gives a 390 by 844 view.
    if (frame.size == CGSize {})
        frame = storyboard->initialViewFrame();
    Ref<UIView> view = UIView::create(frame);
    rootView.addSubview(view);
    s.view = view.ptr();
    PlatformJournal::record("launch screen: show " + storyboardName.utf8() + " over root view");
}

void LSLaunchScreen::hide() { hideBecause("scripts"); }

bool LSLaunchScreen::isVisible()
{
    ASSERT_MAIN_THREAD();
    return static_cast<bool>(state().view);
}

UIView* LSLaunchScreen::viewForTesting() { return state().view.get(); }

void LSLaunchScreen::resetForTesting()
{
    ASSERT_MAIN_THREAD();
    auto& s = state();
    if (s.view)
        s.view->removeFromSuperview();
    s.view = nullptr;
    // Removing the observer and zeroing the token lets the next show register a fresh one.
    if (s.failedLoadObserver)
        NSNotificationCenter::defaultCenter().removeObserver(s.failedLoadObserver);
    s.failedLoadObserver = 0;
}
