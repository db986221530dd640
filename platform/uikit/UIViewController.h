#pragma once

#include "UIResponder.h"
#include "UIView.h"

// A view controller: it owns its view, made on first access when none was set. Lives on the main
// thread.
class UIViewController : public UIResponder {
public:
    static const Class& classObject();
    static Ref<UIViewController> create();

    UIView& view();
    void setView(UIView*);
    bool isViewLoaded() const { return static_cast<bool>(m_view); }

protected:
    UIViewController() = default;
    // Makes the view on first access; a plain view by default.
    virtual Ref<UIView> loadView();

private:
    RefPtr<UIView> m_view;
};
