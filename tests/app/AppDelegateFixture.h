#pragma once

#include "JournalAssertions.h"
#include "TestPackage.h"

#include "app/AppDelegate.h"
#include "cloudservices/CSApp.h"
#include "dispatch/DispatchQueue.h"
#include "launchscreen/LSLaunchScreen.h"
#include "scripthost/SHTestControls.h"
#include "socialsdk/SNMeasurementReporter.h"
#include "socialsdk/SNTestControls.h"
#include "uikit/UIApplication.h"

#include <gtest/gtest.h>

// A delegate made the way the platform makes it, over a temporary package, with every SDK and the
// journal as at the start of a process.
class AppDelegateFixture : public testing::Test {
protected:
    void SetUp() override { resetPlatform(); }

    void TearDown() override
    {
        // The delegate goes first: its runtime is torn down while the package still exists.
        m_delegate = nullptr;
        DispatchQueue::drainMainQueue();
        resetPlatform();
    }

    static void resetPlatform()
    {
        PlatformJournal::clear();
        CSApp::resetForTesting();
        SNTestControls::reset();
        LSLaunchScreen::resetForTesting();
        SHTestControls::reset();
    }

    AppDelegate& delegate()
    {
        if (!m_delegate) {
            Ref<RTObject> made = AppDelegate::classObject().makeInstance();
            m_delegate = &static_cast<AppDelegate&>(made.get());
        }
        return *m_delegate;
    }

    void useDelegate(Ref<AppDelegate> delegate) { m_delegate = delegate.ptr(); }

    // Lets the delegate go, with everything its host base keeps (the bridge keeps the launch options).
    void releaseDelegate()
    {
        m_delegate = nullptr;
        DispatchQueue::drainMainQueue();
    }

    // Serves the main queue until the journal holds the line.
    static bool waitForJournal(const std::string& line)
    {
        return DispatchQueue::runMainQueueUntil([&] { return journalHas(line); });
    }

    TestPackage package;
    Ref<UIApplication> application = UIApplication::createForTesting();

private:
    RefPtr<AppDelegate> m_delegate;
};
