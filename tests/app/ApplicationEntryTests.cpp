/*
 * Checks that runApplicationEntry passes argc and argv through unchanged, names AppDelegate with
 * no principal class, runs the main function one autorelease level deeper than its caller, and
 * returns its result.
 */
#include "app/ApplicationEntry.h"

#include "runtime/AutoreleasePool.h"

#include <gtest/gtest.h>

namespace {

struct SeenCall {
    int argc = -1;
    char** argv = nullptr;
    bool principalAbsent = false;
    std::string delegateClassName;
    size_t autoreleaseDepth = 0;
};

// Filled in by recordingMain, so the test can read what the entry passed.
SeenCall seen;

int recordingMain(int argc, char* argv[], NSString* principalClassName, NSString* delegateClassName)
{
    seen.argc = argc;
    seen.argv = argv;
    seen.principalAbsent = principalClassName == nullptr;
    seen.delegateClassName = delegateClassName ? delegateClassName->utf8() : "(absent)";
    seen.autoreleaseDepth = AutoreleasePool::depth();
    // A distinct value, so the test can see it come back unchanged.
    return 73;
}

TEST(ApplicationEntry, HandsTheMainLoopItsArgumentsAndTheDelegateClassAndReturnsItsResult)
{
    char program[] = "Quillmarsh";
    char flag[] = "--trace";
    // The argv array ends with a null entry as a C main's does, and argc counts only the two
    // strings.
    char* argv[] = { program, flag, nullptr };
    size_t depthBefore = AutoreleasePool::depth();

    EXPECT_EQ(runApplicationEntry(2, argv, recordingMain), 73);

    EXPECT_EQ(seen.argc, 2);
    EXPECT_EQ(seen.argv, argv);
    EXPECT_TRUE(seen.principalAbsent);
    EXPECT_EQ(seen.delegateClassName, "AppDelegate");
    // The main loop runs inside the entry's autorelease scope, which is closed again on return.
    EXPECT_EQ(seen.autoreleaseDepth, depthBefore + 1);
    EXPECT_EQ(AutoreleasePool::depth(), depthBefore);
}

} // namespace
