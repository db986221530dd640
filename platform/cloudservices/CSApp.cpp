#include "CSApp.h"

#include "runtime/MainThread.h"
#include "runtime/NSException.h"
#include "runtime/PlatformJournal.h"

namespace {

// Made once and never destroyed: the default app lives until the process ends, and no static
// destructor must release it after the runtime's own statics are gone.
RefPtr<CSApp>& defaultAppSlot()
{
    static auto* slot = new RefPtr<CSApp>;
    return *slot;
}

} // namespace

const Class& CSApp::classObject()
{
    static const Class& cls = ClassBuilder<CSApp>("CSApp", &NSObject::classObject()).registerClass();
    return cls;
}

void CSApp::configure()
{
    ASSERT_MAIN_THREAD();
    PlatformJournal::record("cloud services: configure default app");
    auto& slot = defaultAppSlot();
    if (slot) {
        NSException::raise(CSAppConfigurationException,
            "The default app has already been configured; it can be configured only once per process");
    }
    // Read the settings in full before anything is kept, so that a bad file leaves no app behind.
    auto options = CSOptions::fromMainBundle();
    slot = adoptRef(*new CSApp(std::move(options)));
}

RefPtr<CSApp> CSApp::defaultApp()
{
    ASSERT_MAIN_THREAD();
    return defaultAppSlot();
}

void CSApp::resetForTesting()
{
    ASSERT_MAIN_THREAD();
    defaultAppSlot() = nullptr;
}
