#include "SNApplicationDelegate.h"

#include "SNSettings.h"
#include "SNTestControls.h"

#include "runtime/MainThread.h"
#include "runtime/PlatformJournal.h"

const Class& SNApplicationDelegate::classObject()
{
    static const Class& cls
        = ClassBuilder<SNApplicationDelegate>("SNApplicationDelegate", &NSObject::classObject()).registerClass();
    return cls;
}

Ref<SNApplicationDelegate> SNApplicationDelegate::sharedInstance()
{
    ASSERT_MAIN_THREAD();
    // The reference that a new object starts with is the SDK's and is never released: the shared
    // delegate lives as long as the process, and no static destructor may release it after the
    // runtime's own statics are gone.
    static SNApplicationDelegate* instance = new SNApplicationDelegate;
    return Ref<SNApplicationDelegate>(*instance);
}

bool SNApplicationDelegate::didFinishLaunchingWithOptions(UIApplication&, NSDictionary* launchOptions)
{
    ASSERT_MAIN_THREAD();
    PlatformJournal::record("social-network SDK: did finish launching");
    SNTestControls::raiseIfRequested(SNStep::DelegateDidFinishLaunching);
    m_hasFinishedLaunching = true;
    m_launchOptions = launchOptions;
    return SNTestControls::launchAnswer();
}

bool SNApplicationDelegate::openURL(UIApplication&, NSURL& url, NSDictionary&)
{
    ASSERT_MAIN_THREAD();
    bool handled = false;
    try {
        SNTestControls::raiseIfRequested(SNStep::DelegateOpenURL);
        // The settings are read even when a test forces the answer: the SDK needs them for any URL.
        bool byScheme = belongsToSDK(url);
        auto answer = SNTestControls::urlAnswer();
        handled = answer == SNURLAnswer::BySchemeRule ? byScheme : answer == SNURLAnswer::Yes;
    } catch (...) {
        PlatformJournal::record("social-network SDK: open URL " + url.absoluteString() + " (raised)");
        throw;
    }
    PlatformJournal::record(
        "social-network SDK: open URL " + url.absoluteString() + (handled ? " (handled)" : " (not handled)"));
    return handled;
}

const std::string& SNApplicationDelegate::applicationIdentifier()
{
    if (!m_applicationIdentifier)
        m_applicationIdentifier = SNSettings::fromMainBundle().applicationIdentifier;
    return *m_applicationIdentifier;
}

bool SNApplicationDelegate::belongsToSDK(const NSURL& url)
{
    // NSURL keeps its scheme in lower case, and the identifier is all digits, so a plain comparison
    // is the platform's case-insensitive one.
    return url.scheme() == "fb" + applicationIdentifier();
}

void SNApplicationDelegate::resetForTesting()
{
    m_hasFinishedLaunching = false;
    m_launchOptions = nullptr;
    m_applicationIdentifier.reset();
}
