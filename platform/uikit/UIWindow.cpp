#include "UIWindow.h"

#include "runtime/MainThread.h"
#include "runtime/PlatformJournal.h"

namespace {
// The key window is not held by the platform's bookkeeping; its owner (the application delegate)
// holds it, and a window that goes stops being key.
UIWindow* currentKeyWindow = nullptr;
} // namespace

const Class& UIWindow::classObject()
{
    static const Class& cls = ClassBuilder<UIWindow>("UIWindow", &UIView::classObject()).registerClass();
    return cls;
}

Ref<UIWindow> UIWindow::create(CGRect frame) { return adoptRef(*new UIWindow(frame)); }

UIWindow::~UIWindow()
{
    if (currentKeyWindow == this)
        currentKeyWindow = nullptr;
}

void UIWindow::setRootViewController(UIViewController* controller)
{
    ASSERT_MAIN_THREAD();
    if (m_rootViewController && m_rootViewController->isViewLoaded())
        m_rootViewController->view().removeFromSuperview();
    m_rootViewController = controller;
    if (controller)
        addSubview(controller->view());
}

void UIWindow::makeKeyAndVisible()
{
    ASSERT_MAIN_THREAD();
    m_hidden = false;
    currentKeyWindow = this;
    PlatformJournal::record("window: make key and visible");
}

bool UIWindow::isKeyWindow() const { return currentKeyWindow == this; }

UIWindow* UIWindow::keyWindow()
{
    ASSERT_MAIN_THREAD();
    return currentKeyWindow;
}
