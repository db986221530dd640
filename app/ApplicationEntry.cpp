/*
 * Runs the platform's main loop with AppDelegate's registered class name as the delegate and no
 * principal class name, inside an autorelease pool.
 */
#include "app/ApplicationEntry.h"

#include "app/AppDelegate.h"

#include "foundation/NSObjCRuntime.h"
#include "runtime/AutoreleasePool.h"

int runApplicationEntry(int argc, char* argv[], ApplicationMainFunction applicationMain)
{
    AutoreleasePool pool;
    // Calling classObject() registers the class before its name is handed over.
    NSString& delegateClassName = AutoreleasePool::autorelease(NSStringFromClass(AppDelegate::classObject()));
    return applicationMain(argc, argv, nullptr, &delegateClassName);
}
