#pragma once

#include "UIApplicationDelegate.h"
#include "UIResponder.h"

#include "foundation/NSString.h"

// The application object. One exists per process, made by UIApplicationMain, which also makes
// the delegate and hands it to the application; the application holds its delegate for the life
// of the process. Lives on the main thread.
class UIApplication : public UIResponder {
public:
    static const Class& classObject();

    // The application that UIApplicationMain made, or absent before it runs (and in tests that
    // drive a delegate directly).
    static UIApplication* sharedApplication();

    UIApplicationDelegate* delegate() const { return m_delegateInterface; }
    NSObject* delegateObject() const { return m_delegate.get(); }
    const Class* delegateClass() const { return m_delegateClass; }

    // For tests that drive a delegate without UIApplicationMain: an application that is not shared.
    static Ref<UIApplication> createForTesting();

    // UIApplicationMain's own use: sets the delegate and its class.
    void setDelegate(NSObject&, UIApplicationDelegate&, const Class&);
    static void setSharedApplication(UIApplication*);

    // Ends the main loop after the current turn; UIApplicationMain then returns 0.
    void terminate();
    bool isTerminating() const { return m_terminating; }

protected:
    UIApplication() = default;

private:
    RefPtr<NSObject> m_delegate;
    UIApplicationDelegate* m_delegateInterface = nullptr;
    const Class* m_delegateClass = nullptr;
    bool m_terminating = false;
};

// Posted on the main thread when the platform is asked to reload the scripts (the "reload" event).
inline constexpr const char* UIApplicationReloadRequestNotification = "UIApplicationReloadRequestNotification";
