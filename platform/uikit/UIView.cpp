/*
 * Registers UIView and keeps two links in step: the superview's owning subview list and each
 * subview's raw back pointer.
 */
#include "UIView.h"

#include "runtime/MainThread.h"

#include <algorithm>

const Class& UIView::classObject()
{
    static const Class& cls = ClassBuilder<UIView>("UIView", &UIResponder::classObject(), [] {
        return initialize(create());
    }).registerClass();
    return cls;
}

Ref<UIView> UIView::create(CGRect frame) { return adoptRef(*new UIView(frame)); }

UIView::~UIView()
{
    // Subviews may live on through other references, so their back pointers are cleared here.
    for (auto& subview : m_subviews)
        subview->m_superview = nullptr;
}

void UIView::addSubview(UIView& view)
{
    ASSERT_MAIN_THREAD();
    // Keeps the view alive through removeFromSuperview, where the old superview's list may drop
    // its last reference.
    Ref<UIView> protector(view);
    view.removeFromSuperview();
    view.m_superview = this;
    m_subviews.push_back(std::move(protector));
}

void UIView::removeFromSuperview()
{
    ASSERT_MAIN_THREAD();
    UIView* superview = std::exchange(m_superview, nullptr);
    if (!superview)
        return;
    auto& siblings = superview->m_subviews;
    auto it = std::find_if(siblings.begin(), siblings.end(), [this](const Ref<UIView>& v) { return v.ptr() == this; });
    if (it != siblings.end()) {
        Ref<UIView> keepAlive = std::move(*it); // Released after the list no longer names it.
        siblings.erase(it);
    }
}
