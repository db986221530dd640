/*
 * Keeps the answers and one-shot failures that tests set for the SDK, in one process-wide Controls
 * value that the delegate and reporter read on the main thread. An armed step raises an
 * SNTestException the next time its call checks it, and is disarmed by doing so. Arming the same
 * step twice before then still gives one raise, since the set holds each step once. reset restores
 * the defaults and also clears the delegate's and reporter's recorded state.
 */
#include "SNTestControls.h"

#include "SNApplicationDelegate.h"
#include "SNMeasurementReporter.h"

#include "runtime/MainThread.h"
#include "runtime/NSException.h"

#include <set>

namespace {

struct Controls {
    bool launchAnswer = true;
    SNURLAnswer urlAnswer = SNURLAnswer::BySchemeRule;
    std::set<SNStep> armedSteps;
};

Controls& controls()
{
    static Controls instance;
    return instance;
}

} // namespace

void SNTestControls::setLaunchAnswer(bool answer)
{
    ASSERT_MAIN_THREAD();
    controls().launchAnswer = answer;
}

void SNTestControls::setURLAnswer(SNURLAnswer answer)
{
    ASSERT_MAIN_THREAD();
    controls().urlAnswer = answer;
}

void SNTestControls::raiseOnNextCall(SNStep step)
{
    ASSERT_MAIN_THREAD();
    controls().armedSteps.insert(step);
}

void SNTestControls::reset()
{
    ASSERT_MAIN_THREAD();
    controls() = Controls();
    SNApplicationDelegate::sharedInstance()->resetForTesting();
    SNMeasurementReporter::resetForTesting();
}

bool SNTestControls::launchAnswer()
{
    ASSERT_MAIN_THREAD();
    return controls().launchAnswer;
}

SNURLAnswer SNTestControls::urlAnswer()
{
    ASSERT_MAIN_THREAD();
    return controls().urlAnswer;
}

void SNTestControls::raiseIfRequested(SNStep step)
{
    ASSERT_MAIN_THREAD();
    // erase returns 1 only when the step was armed, so checking and disarming happen in one call.
    if (controls().armedSteps.erase(step))
        NSException::raise(SNTestException, "social-network SDK: " + nameOfStep(step) + " raised at a test's request");
}

std::string SNTestControls::nameOfStep(SNStep step)
{
    switch (step) {
    case SNStep::ReporterConfigure:
        return "reporter configure";
    case SNStep::ReporterEnable:
        return "reporter enable";
    case SNStep::ReporterHandleURL:
        return "reporter handle URL";
    case SNStep::DelegateOpenURL:
        return "open URL";
    case SNStep::DelegateDidFinishLaunching:
        return "did finish launching";
    }
    return "unknown step";
}
