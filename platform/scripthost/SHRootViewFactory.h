#pragma once

#include "SHBridge.h"
#include "SHBridgeDelegate.h"

#include "foundation/NSDictionary.h"
#include "foundation/NSString.h"
#include "foundation/NSURL.h"
#include "uikit/UIView.h"

#include <functional>
#include <vector>

// How the application-delegate base configures its root-view factory. Each callback refers to the
// base without owning it: the base owns the factory and outlives it.
struct SHRootViewFactoryConfiguration {
    // Asked each time the bridge sets itself up; its answer is handed on unchanged, never kept.
    std::function<RefPtr<NSURL>()> bundleURL;
    // Makes the bridge with the factory as its delegate (the base's bridge-creation hook).
    std::function<Ref<SHBridge>(SHBridgeDelegate&, NSDictionary* launchOptions)> createBridge;
    // Makes the root view (the base's root-view hook).
    std::function<Ref<UIView>(SHBridge&, NSString& moduleName, NSDictionary* initialProperties)> createRootView;
    std::function<std::vector<const Class*>(SHBridge&)> extraModuleClasses;
    std::function<std::vector<SHModuleInstance>(SHBridge&)> extraModules;
};

// Makes root views for script modules, in the host's classic mode: on the first request it makes
// the bridge, naming itself the bridge's delegate, and answers the bridge's questions through its
// configuration. It owns the bridge and invalidates it when it goes. Main thread only.
class SHRootViewFactory final : public NSObject, public SHBridgeDelegate {
public:
    static const Class& classObject();
    static Ref<SHRootViewFactory> create(SHRootViewFactoryConfiguration);

    // The root view that runs the component `moduleName` with the properties. The launch options
    // go to the bridge when this request makes it.
    Ref<UIView> viewWithModuleName(NSString& moduleName, NSDictionary* initialProperties, NSDictionary* launchOptions);

    // Absent until the first root view has been asked for.
    SHBridge* bridge() const { return m_bridge.get(); }

    RefPtr<NSURL> sourceURLForBridge(SHBridge*) override;
    std::vector<const Class*> extraModuleClassesForBridge(SHBridge&) override;
    std::vector<SHModuleInstance> extraModulesForBridge(SHBridge&) override;

    ~SHRootViewFactory() override;

private:
    explicit SHRootViewFactory(SHRootViewFactoryConfiguration);

    SHRootViewFactoryConfiguration m_configuration;
    RefPtr<SHBridge> m_bridge;
};
