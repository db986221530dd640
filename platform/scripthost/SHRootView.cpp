/*
 * Makes the host's classic root views and ties each view's life to its bridge: create files the
 * new view with the bridge, and the destructor withdraws it.
 */
#include "SHRootView.h"

#include "SHBridge.h"

#include "runtime/MainThread.h"

const Class& SHRootView::classObject()
{
    static const Class& cls = ClassBuilder<SHRootView>("SHRootView", &UIView::classObject()).registerClass();
    return cls;
}

Ref<SHRootView> SHRootView::create(
    SHBridge& bridge, NSString& moduleName, NSDictionary* initialProperties, CGRect frame)
{
    Ref<SHRootView> view = adoptRef(*new SHRootView(bridge, moduleName, initialProperties, frame));
    bridge.addRootView(view);
    return view;
}

SHRootView::SHRootView(SHBridge& bridge, NSString& moduleName, NSDictionary* initialProperties, CGRect frame)
    : UIView(frame)
    , m_bridge(bridge)
    , m_moduleName(moduleName)
    , m_initialProperties(initialProperties)
{
    ASSERT_MAIN_THREAD();
}

// The view holds a strong reference to its bridge, so the bridge is still alive here to take the
// view off its list.
SHRootView::~SHRootView() { m_bridge->removeRootView(*this); }
