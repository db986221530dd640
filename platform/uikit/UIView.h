#pragma once

#include "CGGeometry.h"
#include "UIResponder.h"

#include <vector>

// A view: a frame and an ordered list of subviews, the last one frontmost. A view holds its
// subviews; a subview knows its superview without holding it. Views live on the main thread.
class UIView : public UIResponder {
public:
    static const Class& classObject();
    static Ref<UIView> create(CGRect frame = {});

    CGRect frame() const { return m_frame; }
    void setFrame(CGRect frame) { m_frame = frame; }

    UIView* superview() const { return m_superview; }
    const std::vector<Ref<UIView>>& subviews() const { return m_subviews; }

    // Puts the view in front of the other subviews, taking it from its old superview first.
    void addSubview(UIView&);
    void removeFromSuperview();

    ~UIView() override;

protected:
    explicit UIView(CGRect frame)
        : m_frame(frame)
    {
    }

private:
    CGRect m_frame;
    UIView* m_superview = nullptr;
    std::vector<Ref<UIView>> m_subviews;
};
