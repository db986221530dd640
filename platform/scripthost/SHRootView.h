#pragma once

#include "foundation/NSDictionary.h"
#include "foundation/NSString.h"
#include "uikit/UIView.h"

class SHBridge;

// The host's classic root view: the view in which the scripts' root component runs. It holds its
// bridge, and asks it to run the component filed under its module name with its initial properties
// once the bundle has run (again at every reload). Components laid over the scripts (the launch
// screen) recognise it with dynamic_cast<SHRootView*>. Lives on the main thread.
class SHRootView final : public UIView {
public:
    static const Class& classObject();
    static Ref<SHRootView> create(SHBridge&, NSString& moduleName, NSDictionary* initialProperties, CGRect frame = {});

    SHBridge& bridge() const { return m_bridge; }
    const NSString& moduleName() const { return m_moduleName; }
    NSDictionary* initialProperties() const { return m_initialProperties.get(); }

    ~SHRootView() override;

private:
    SHRootView(SHBridge&, NSString& moduleName, NSDictionary* initialProperties, CGRect frame);

    Ref<SHBridge> m_bridge;
    Ref<NSString> m_moduleName;
    RefPtr<NSDictionary> m_initialProperties;
};
