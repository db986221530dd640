/*
 * Keeps a process-wide pointer to the shared application and the delegate that UIApplicationMain
 * hands over; terminate() only sets a flag and notifies the dispatch layer, and the main loop
 * reads the flag.
 */
#include "UIApplication.h"

#include "dispatch/DispatchQueue.h"
#include "runtime/MainThread.h"

namespace {
// Not owning: UIApplicationMain holds the application while this points at it, and sets it back to
// null before returning.
UIApplication* sharedApplicationInstance = nullptr;
}

const Class& UIApplication::classObject()
{
    static const Class& cls = ClassBuilder<UIApplication>("UIApplication", &UIResponder::classObject(), [] {
        return initialize(adoptRef(*new UIApplication));
    }).registerClass();
    return cls;
}

UIApplication* UIApplication::sharedApplication() { return sharedApplicationInstance; }

void UIApplication::setSharedApplication(UIApplication* application) { sharedApplicationInstance = application; }

Ref<UIApplication> UIApplication::createForTesting() { return adoptRef(*new UIApplication); }

void UIApplication::setDelegate(NSObject& object, UIApplicationDelegate& delegate, const Class& cls)
{
    ASSERT_MAIN_THREAD();
    m_delegate = &object;
    m_delegateInterface = &delegate;
    m_delegateClass = &cls;
}

void UIApplication::terminate()
{
    m_terminating = true;
    DispatchQueue::notifyStateChanged();
}
