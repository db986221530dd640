/*
 * Registers UIViewController and loads its view lazily: view() calls the overridable loadView()
 * whenever no view is set, so after setView(nullptr) the next access loads a new one.
 */
#include "UIViewController.h"

#include "runtime/MainThread.h"

const Class& UIViewController::classObject()
{
    static const Class& cls = ClassBuilder<UIViewController>("UIViewController", &UIResponder::classObject(), [] {
        return initialize(create());
    }).registerClass();
    return cls;
}

Ref<UIViewController> UIViewController::create() { return adoptRef(*new UIViewController); }

UIView& UIViewController::view()
{
    ASSERT_MAIN_THREAD();
    if (!m_view)
        m_view = loadView();
    return *m_view;
}

void UIViewController::setView(UIView* view)
{
    ASSERT_MAIN_THREAD();
    m_view = view;
}

Ref<UIView> UIViewController::loadView() { return UIView::create(); }
