/*
 * Support for the script-host tests: a locked event log that modules fill from their own queues,
 * waits that serve the main queue until that log or the platform journal holds an entry, and a
 * fixture that owns the delegates, bridges and root views a test makes. SetUp clears both logs and
 * swaps in a fatal-error handler. TearDown releases the root views, invalidates the bridges,
 * drains the main queue and only then puts the earlier handler back.
 */
#include "ScriptHostTestSupport.h"

#include "TestModules.h"

#include "runtime/PlatformJournal.h"
#include "scripthost/SHRootView.h"

#include <algorithm>

void EventLog::add(std::string event)
{
    {
        std::lock_guard lock(m_lock);
        m_entries.push_back(std::move(event));
    }
    // The notification goes out after the lock is released, so a main-queue waiter woken by it can
    // read the log at once.
    DispatchQueue::notifyStateChanged();
}

std::vector<std::string> EventLog::entries() const
{
    std::lock_guard lock(m_lock);
    // Returns a copy made under the lock, so the caller can walk it while modules keep adding.
    return m_entries;
}

bool EventLog::contains(const std::string& event) const { return count(event) > 0; }

size_t EventLog::count(const std::string& event) const
{
    std::lock_guard lock(m_lock);
    return static_cast<size_t>(std::count(m_entries.begin(), m_entries.end(), event));
}

void EventLog::clear()
{
    std::lock_guard lock(m_lock);
    m_entries.clear();
}

EventLog& testEvents()
{
    // Allocated once and never destroyed, so a module adding from another thread late in the
    // process never reaches a destroyed log.
    static auto* log = new EventLog;
    return *log;
}

bool waitFor(const std::function<bool()>& condition)
{
    return DispatchQueue::runMainQueueUntil(condition, std::chrono::seconds(60));
}

bool waitForEvent(const std::string& event)
{
    // Capturing `event` by reference holds because waitFor runs the condition only before it
    // returns.
    return waitFor([&] { return testEvents().contains(event); });
}

size_t journalCount(const std::string& line)
{
    auto entries = PlatformJournal::entries();
    return static_cast<size_t>(std::count(entries.begin(), entries.end(), line));
}

bool waitForJournal(const std::string& line, size_t count)
{
    return waitFor([&] { return journalCount(line) >= count; });
}

long journalIndex(const std::string& prefix)
{
    auto entries = PlatformJournal::entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].starts_with(prefix))
            return static_cast<long>(i);
    }
    // No journal line has the prefix.
    return -1;
}

Ref<NSURL> bundleNamed(const std::string& fileName)
{
    return NSURL::fileURLWithPath(std::string(QM_SCRIPTHOST_TEST_BUNDLES) + "/" + fileName);
}

RefPtr<NSURL> TestBridgeDelegate::sourceURLForBridge(SHBridge*)
{
    // Every request is counted, including those answered with null because no answer was given.
    ++asks;
    if (answers.empty())
        return nullptr;
    RefPtr<NSURL> answer = answers.front();
    // The last answer is never removed: with answers {a, b} the calls return a, then b, then b
    // again.
    if (answers.size() > 1)
        answers.pop_front();
    return answer;
}

void ScriptHostTest::SetUp()
{
    testEvents().clear();
    PlatformJournal::clear();
    // The handler that was installed before is kept so that TearDown can put it back.
    m_previousHandler = SHFatalError::setHandler([this](const NSException& exception) {
        fatalReasons.push_back(exception.reason());
        testEvents().add("fatal error");
    });
}

void ScriptHostTest::TearDown()
{
    // Root views go first, then every bridge is invalidated, then the fixture's references to the
    // bridges are dropped.
    m_rootViews.clear();
    for (auto& bridge : m_bridges)
        bridge->invalidate();
    m_bridges.clear();
    // What the teardown queued on the main queue (module instances going) runs before the next test.
    DispatchQueue::drainMainQueue();
    // Restored last, so fatal errors raised by work drained above still land in fatalReasons.
    SHFatalError::setHandler(std::move(m_previousHandler));
}

Ref<SHBridge> ScriptHostTest::makeBridge(
    TestBridgeDelegate& delegate, const char* moduleName, NSDictionary* initialProperties)
{
    Ref<SHBridge> bridge = SHBridge::create(delegate, nullptr);
    if (moduleName) {
        Ref<NSString> name = NSString::create(moduleName);
        m_rootViews.push_back(SHRootView::create(bridge, name, initialProperties));
    }
    m_bridges.push_back(bridge);
    return bridge;
}

TestBridgeDelegate& ScriptHostTest::delegateWithBundle(const std::string& fileName)
{
    // m_delegates is a deque, so the returned reference stays valid when later calls add more
    // delegates.
    TestBridgeDelegate& delegate = m_delegates.emplace_back();
    delegate.answers.push_back(bundleNamed(fileName));
    delegate.extraClasses = testModuleClasses();
    return delegate;
}
