#pragma once

// The process's main thread: the one that ran static initialization and runs main(), the main
// loop and the main queue. Types that belong to the main thread assert it in debug builds.
bool isMainThread();

// Reports use off the main thread and ends the process; ASSERT_MAIN_THREAD() calls it in debug builds.
void assertIsMainThreadFailed(const char* file, int line);

#ifndef NDEBUG
#define ASSERT_MAIN_THREAD()                                                                                           \
    do {                                                                                                               \
        if (!isMainThread())                                                                                           \
            assertIsMainThreadFailed(__FILE__, __LINE__);                                                              \
    } while (0)
#else
#define ASSERT_MAIN_THREAD() ((void)0)
#endif
