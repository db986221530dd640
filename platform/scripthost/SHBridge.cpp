/*
 * Implements the bridge's life cycle around one shared flag, m_isValid. Creation registers the
 * reload and linking observers; setUp() resolves the bundle location, builds the module records,
 * replaces the runtime and reruns every known root view. reload() defers setUp() to a main-queue
 * task. invalidate() removes both observers, tears the runtime down and drops the delegate, and
 * from then on reload() and any queued set-up do nothing. Root views join and leave through
 * addRootView() and removeRootView(), and each set-up reruns the ones still listed.
 */
#include "SHBridge.h"

#include "SHFatalError.h"
#include "SHLinkingManager.h"
#include "SHModuleRegistry.h"
#include "SHRootView.h"
#include "SHScriptRuntime.h"

#include "dispatch/DispatchQueue.h"
#include "runtime/MainThread.h"
#include "runtime/PlatformJournal.h"
#include "uikit/UIApplication.h"

#include <algorithm>
#include <cstdio>
#include <set>

const Class& SHBridge::classObject()
{
    static const Class& cls = ClassBuilder<SHBridge>("SHBridge", &NSObject::classObject()).registerClass();
    return cls;
}

Ref<SHBridge> SHBridge::create(SHBridgeDelegate& delegate, NSDictionary* launchOptions)
{
    // Set-up runs only after adoption, so anything it reaches that takes a reference to the
    // bridge, such as the protector in bundleDidFailToLoad(), finds it already owned by `bridge`.
    Ref<SHBridge> bridge = adoptRef(*new SHBridge(delegate, launchOptions));
    bridge->setUp();
    return bridge;
}

SHBridge::SHBridge(SHBridgeDelegate& delegate, NSDictionary* launchOptions)
    : m_delegate(&delegate)
    , m_launchOptions(launchOptions)
{
    ASSERT_MAIN_THREAD();
    auto& center = NSNotificationCenter::defaultCenter();
    // Both are posted on the main thread, where the bridge lives, and the bridge stops observing
    // before it goes, so the observers may refer to it without holding it.
    m_reloadObserver = center.addObserver(UIApplicationReloadRequestNotification, [this](NSObject*) { reload(); });
    m_linkingObserver = center.addObserver(SHLinkingURLNotification, [this](NSObject* object) {
        // The cast drops any object that is not a string, and a URL that arrives while no runtime
        // exists, after invalidation, is dropped too.
        auto* url = dynamic_cast<NSString*>(object);
        if (url && m_runtime)
            m_runtime->deliverURL(url->utf8());
    });
}

SHBridge::~SHBridge()
{
    ASSERT_MAIN_THREAD();
    // invalidate() returns at once when already called, so an owner's explicit invalidate()
    // followed by this one is harmless.
    invalidate();
}

void SHBridge::reload()
{
    ASSERT_MAIN_THREAD();
    if (!m_isValid)
        return;
    PlatformJournal::record("script host: reload requested");
    // The task holds a reference so the bridge lives until it runs, and it checks validity again
    // because invalidate() may come between the request and the task.
    DispatchQueue::main().async([self = Ref<SHBridge>(*this)] {
        if (self->m_isValid)
            self->setUp();
    });
}

void SHBridge::setUp()
{
    ASSERT_MAIN_THREAD();
    RefPtr<NSURL> answer = m_delegate->sourceURLForBridge(this);
    // In effect the location is the latest present answer: answers A, absent, B give A, then A,
    // then B, and an absent first answer leaves no location at all.
    bool differs = answer && !(m_previousAnswer && m_previousAnswer->isEqual(*answer));
    if (differs)
        m_bundleURL = answer;
    m_previousAnswer = answer;
    PlatformJournal::record("script host: set up bridge with "
        + (m_bundleURL ? "bundle " + m_bundleURL->absoluteString() : std::string("no bundle location")));

    std::vector<Ref<SHModuleData>> modules = makeModuleRecords();
    // The old runtime is invalidated before the new one is made, so two runtimes never run side by
    // side and the old one's client stops calling back.
    if (m_runtime) {
        m_runtime->invalidate();
        m_runtime = nullptr;
    }
    SHScriptRuntime::Client client;
    // The runtime calls its client only while valid, and the bridge invalidates it before going.
    client.bundleDidFailToLoad = [this](const std::string& reason) { bundleDidFailToLoad(reason); };
    m_runtime = SHScriptRuntime::create(m_bundleURL, std::move(modules), std::move(client));
    m_runtime->start();
    // Root views added earlier rerun their components in the new runtime, in the order they were
    // added.
    for (SHRootView* rootView : m_rootViews)
        m_runtime->runApplication(rootView->moduleName().utf8(), rootView->initialProperties());
}

std::vector<Ref<SHModuleData>> SHBridge::makeModuleRecords()
{
    std::vector<Ref<SHModuleData>> records;
    std::set<std::string, std::less<>> names;
    auto add = [&](RefPtr<SHModuleData> record) {
        if (!record)
            return;
        // The first record with a name wins, and records come in the order delegate instances,
        // delegate classes, registry classes, so a delegate's module keeps a name that a
        // registered class also derives.
        if (!names.insert(record->name()).second) {
            std::fprintf(stderr, "script host: a second module is named %s (class %s); it is left out\n",
                record->name().c_str(), record->moduleClass().name().c_str());
            std::fflush(stderr);
            // Never used: its queue and instance go the way of every record's.
            record->invalidate();
            return;
        }
        records.push_back(record.releaseNonNull());
    };
    for (auto& [moduleClass, instance] : m_delegate->extraModulesForBridge(*this)) {
        // A null class from the delegate is skipped without a report.
        if (moduleClass)
            add(SHModuleData::createForInstance(*moduleClass, instance));
    }
    for (const Class* moduleClass : m_delegate->extraModuleClassesForBridge(*this)) {
        if (moduleClass)
            add(SHModuleData::createForClass(*moduleClass));
    }
    for (const Class* moduleClass : SHModuleRegistry::moduleClasses())
        add(SHModuleData::createForClass(*moduleClass));
    return records;
}

void SHBridge::bundleDidFailToLoad(const std::string& reason)
{
    ASSERT_MAIN_THREAD();
    Ref<SHBridge> protector(*this); // An observer or the handler may let go of the bridge.
    PlatformJournal::record("script host: announce failed load");
    // The notification goes out first because the default fatal handler throws, and nothing after
    // report() runs in that case.
    NSNotificationCenter::defaultCenter().postNotificationName(SHBundleDidFailToLoadNotification, this);
    SHFatalError::report(NSException(SHBundleLoadFailedException, reason));
}

void SHBridge::invalidate()
{
    ASSERT_MAIN_THREAD();
    if (!m_isValid)
        return;
    m_isValid = false;
    auto& center = NSNotificationCenter::defaultCenter();
    center.removeObserver(m_reloadObserver);
    center.removeObserver(m_linkingObserver);
    if (m_runtime) {
        m_runtime->invalidate();
        m_runtime = nullptr;
    }
    // The delegate is not dereferenced after this, since reload() and any queued set-up both stop
    // on m_isValid.
    m_delegate = nullptr;
}

void SHBridge::addRootView(SHRootView& rootView)
{
    ASSERT_MAIN_THREAD();
    // Nothing stops a view from being listed twice; it would then run twice per set-up, and
    // std::erase in removeRootView() removes every entry for it.
    m_rootViews.push_back(&rootView);
    if (m_runtime)
        m_runtime->runApplication(rootView.moduleName().utf8(), rootView.initialProperties());
}

void SHBridge::removeRootView(SHRootView& rootView)
{
    ASSERT_MAIN_THREAD();
    std::erase(m_rootViews, &rootView);
}
