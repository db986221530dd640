/*
 * Keeps one process-wide flag, read and written only on the main thread, that reset puts back to
 * true.
 */
#include "SHTestControls.h"

#include "runtime/MainThread.h"

namespace {
bool launchAnswer = true;
}

void SHTestControls::setBaseLaunchAnswer(bool answer)
{
    ASSERT_MAIN_THREAD();
    launchAnswer = answer;
}

bool SHTestControls::baseLaunchAnswer()
{
    ASSERT_MAIN_THREAD();
    return launchAnswer;
}

void SHTestControls::reset() { setBaseLaunchAnswer(true); }
