#pragma once

#include "UIView.h"
#include "UIViewController.h"

// A window: the view at the root of what the application shows. It holds its root view
// controller and shows that controller's view as its content. Lives on the main thread.
class UIWindow final : public UIView {
public:
    static const Class& classObject();
    static Ref<UIWindow> create(CGRect frame);

    UIViewController* rootViewController() const { return m_rootViewController.get(); }
    // Holds the controller and puts its view in the window, in place of the previous one's.
    void setRootViewController(UIViewController*);

    // Makes this the application's key window and shows it.
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    bool isHidden() const { return m_hidden; }

    // The key window of the application, if one has been made key.
    static UIWindow* keyWindow();

    ~UIWindow() override;

private:
    explicit UIWindow(CGRect frame)
        : UIView(frame)
    {
    }

    RefPtr<UIViewController> m_rootViewController;
    bool m_hidden = true;
};
