/*
 * Enters the platform's main loop with AppDelegate as its delegate.
 */
#include "app/ApplicationEntry.h"

#include "uikit/UIApplicationMain.h"

int main(int argc, char* argv[]) { return runApplicationEntry(argc, argv, UIApplicationMain); }
