#pragma once

#include "scripthost/SHBridge.h"
#include "scripthost/SHBridgeDelegate.h"
#include "scripthost/SHFatalError.h"

#include "dispatch/DispatchQueue.h"
#include "foundation/NSURL.h"
#include "uikit/UIView.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// What the test modules and bundles report, in order. Modules add from their method queues; tests
// read on the main thread and wait for an entry with DispatchQueue::runMainQueueUntil (each
// addition wakes the main loop).
class EventLog {
public:
    void add(std::string event);
    std::vector<std::string> entries() const;
    bool contains(const std::string& event) const;
    size_t count(const std::string& event) const;
    void clear();

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_entries;
};

EventLog& testEvents();

// Serves the main queue until the condition holds; fails the test when it does not within a minute.
[[nodiscard]] bool waitFor(const std::function<bool()>& condition);
// Waits for the event to be in the log.
[[nodiscard]] bool waitForEvent(const std::string& event);
// Waits for the journal to hold that line (count times).
[[nodiscard]] bool waitForJournal(const std::string& line, size_t count = 1);
size_t journalCount(const std::string& line);
// The position of the first journal line that starts with `prefix`, or -1.
long journalIndex(const std::string& prefix);

// The file URL of a bundle in tests/scripthost/bundles.
Ref<NSURL> bundleNamed(const std::string& fileName);

// A bridge delegate with the answers a test gives it. Each set-up takes the next location answer;
// the last one repeats.
class TestBridgeDelegate final : public SHBridgeDelegate {
public:
    std::deque<RefPtr<NSURL>> answers;
    std::vector<const Class*> extraClasses;
    std::vector<SHModuleInstance> extraInstances;
    int asks = 0;

    RefPtr<NSURL> sourceURLForBridge(SHBridge*) override;
    std::vector<const Class*> extraModuleClassesForBridge(SHBridge&) override { return extraClasses; }
    std::vector<SHModuleInstance> extraModulesForBridge(SHBridge&) override { return extraInstances; }
};

// A fixture that installs a fatal-error handler recording the reasons, clears the logs, and
// invalidates every bridge it made when the test ends (after which their runtimes are gone).
class ScriptHostTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A bridge over `delegate`; with a module name, also a root view for it, so that the bundle's
    // component of that name runs.
    Ref<SHBridge> makeBridge(
        TestBridgeDelegate&, const char* moduleName = nullptr, NSDictionary* initialProperties = nullptr);
    // A delegate whose only answer is the bundle, with the test modules as extra classes.
    TestBridgeDelegate& delegateWithBundle(const std::string& fileName);

    std::vector<std::string> fatalReasons;

private:
    SHFatalError::Handler m_previousHandler;
    std::vector<Ref<SHBridge>> m_bridges;
    std::vector<RefPtr<UIView>> m_rootViews;
    std::deque<TestBridgeDelegate> m_delegates;
};
