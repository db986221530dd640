/*
 * Makes root views in the classic mode and acts as the bridge's delegate. The first view request
 * makes the bridge, through the configuration's hook when one is set. Each delegate answer comes
 * from an optional configuration callback, with an empty answer when that callback is unset. The
 * factory owns the bridge and invalidates it when it goes.
 */
#include "SHRootViewFactory.h"

#include "SHRootView.h"

#include "runtime/MainThread.h"
#include "runtime/PlatformJournal.h"

const Class& SHRootViewFactory::classObject()
{
    static const Class& cls
        = ClassBuilder<SHRootViewFactory>("SHRootViewFactory", &NSObject::classObject()).registerClass();
    return cls;
}

Ref<SHRootViewFactory> SHRootViewFactory::create(SHRootViewFactoryConfiguration configuration)
{
    return adoptRef(*new SHRootViewFactory(std::move(configuration)));
}

SHRootViewFactory::SHRootViewFactory(SHRootViewFactoryConfiguration configuration)
    : m_configuration(std::move(configuration))
{
    ASSERT_MAIN_THREAD();
}

SHRootViewFactory::~SHRootViewFactory()
{
    ASSERT_MAIN_THREAD();
    // Only a factory that has been asked for a root view has a bridge to invalidate.
    if (m_bridge)
        m_bridge->invalidate();
}

Ref<UIView> SHRootViewFactory::viewWithModuleName(
    NSString& moduleName, NSDictionary* initialProperties, NSDictionary* launchOptions)
{
    ASSERT_MAIN_THREAD();
    // The bridge is made once, so only the first request's launch options reach it.
    if (!m_bridge) {
        m_bridge = m_configuration.createBridge ? m_configuration.createBridge(*this, launchOptions)
                                                : SHBridge::create(*this, launchOptions);
    }
    PlatformJournal::record("script host: root view for " + moduleName.utf8());
    // A configured root-view hook replaces the default view entirely; the default view files
    // itself with the bridge in SHRootView::create.
    if (m_configuration.createRootView)
        return m_configuration.createRootView(*m_bridge, moduleName, initialProperties);
    return SHRootView::create(*m_bridge, moduleName, initialProperties);
}

RefPtr<NSURL> SHRootViewFactory::sourceURLForBridge(SHBridge*)
{
    // The callback is asked anew on each call and its answer is never cached; without the callback
    // the answer is absent.
    return m_configuration.bundleURL ? m_configuration.bundleURL() : nullptr;
}

std::vector<const Class*> SHRootViewFactory::extraModuleClassesForBridge(SHBridge& bridge)
{
    return m_configuration.extraModuleClasses ? m_configuration.extraModuleClasses(bridge)
                                              : std::vector<const Class*> {};
}

std::vector<SHModuleInstance> SHRootViewFactory::extraModulesForBridge(SHBridge& bridge)
{
    return m_configuration.extraModules ? m_configuration.extraModules(bridge) : std::vector<SHModuleInstance> {};
}
