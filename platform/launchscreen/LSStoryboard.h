#pragma once

#include "foundation/NSObject.h"
#include "uikit/CGGeometry.h"

#include <string>

// A storyboard document (Interface Builder's XML) read from disk: what the launch screen needs of
// it, the identifier of the initial view controller and the frame of that controller's view.
// Immutable once read; any thread may read it.
class LSStoryboard final : public NSObject {
public:
    static const Class& classObject();

    // Reads the storyboard of that name ("BootSplash" → BootSplash.storyboard) from the main
    // bundle. Raises an NSException naming the storyboard when it is missing, is not a storyboard
    // document, or has no initial view controller with a view.
    static Ref<LSStoryboard> storyboardWithName(const std::string& name);

    const std::string& name() const { return m_name; }
    const std::string& initialViewControllerIdentifier() const { return m_initialViewController; }
    CGRect initialViewFrame() const { return m_initialViewFrame; }

private:
    LSStoryboard(std::string name, std::string initialViewController, CGRect frame)
        : m_name(std::move(name))
        , m_initialViewController(std::move(initialViewController))
        , m_initialViewFrame(frame)
    {
    }

    std::string m_name;
    std::string m_initialViewController;
    CGRect m_initialViewFrame;
};
