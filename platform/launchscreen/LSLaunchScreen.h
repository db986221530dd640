#pragma once

#include "foundation/NSObject.h"
#include "foundation/NSString.h"
#include "uikit/UIView.h"

// The launch-screen component: it lays the view of a storyboard's initial view controller over
// the host's classic root view at start, and keeps it there until the scripts hide it (through the
// component's own script module, "LaunchScreen") or the host announces that the script bundle
// failed to load. Only one launch screen shows at a time.
//
// Class-level and main-thread only. The root view holds the launch screen's view as its last
// subview; the component keeps its own reference until it hides.
class LSLaunchScreen final : public NSObject {
public:
    static const Class& classObject();

    // Shows the storyboard of that name from the main bundle over the root view. Raises an
    // NSException when the storyboard is missing or unusable, or when the root view is not the
    // script host's classic root view.
    static void showWithStoryboard(NSString& storyboardName, UIView& rootView);

    // Takes the launch screen's view away; nothing happens when none shows.
    static void hide();

    static bool isVisible();
    static UIView* viewForTesting();
    static void resetForTesting();

private:
    LSLaunchScreen() = default;
};
