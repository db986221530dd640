/*
 * Parses "--trace", finds the application and delegate classes by name, makes one of each, and
 * runs the launch handler. It then turns the main queue while a UIEventReader thread posts input
 * lines back to it. deliverEvent turns each line into a delegate callback, a reload notification
 * or termination. The loop ends on terminate, or once input has ended and all work is finished;
 * the main queue is then drained and the shared application cleared before returning 0.
 */
#include "UIApplicationMain.h"

#include "UIApplication.h"
#include "UIEventReader.h"

#include "dispatch/DispatchQueue.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSObjCRuntime.h"
#include "runtime/AutoreleasePool.h"
#include "runtime/MainThread.h"
#include "runtime/NSException.h"
#include "runtime/PlatformJournal.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// -1 means standard input; a non-negative value is a test descriptor, read once when
// runApplication builds its reader.
std::atomic<int> eventInputOverride { -1 };

constexpr const char* eventUsage = "events: open-url URL, continue-activity URL, reload, terminate";

// Trims spaces and tabs at both ends, then splits off the first word as the verb and keeps the
// rest, with its leading blanks trimmed, as the argument. Example: "  open-url  x:y \t" trims to
// "open-url  x:y", the blank is found at 8, the verb is "open-url" and "  x:y" becomes "x:y".
void deliverEvent(UIApplication& application, const std::string& line)
{
    std::string_view text(line);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (text.empty())
        return;
    // With no blank, find_first_of gives npos, so substr takes the whole text and the argument
    // comes out empty.
    std::string_view verb = text.substr(0, text.find_first_of(" \t"));
    std::string_view argument = text.substr(verb.size());
    while (!argument.empty() && (argument.front() == ' ' || argument.front() == '\t'))
        argument.remove_prefix(1);

    // Shared by both URL verbs: a string NSURL rejects is reported and the event is dropped before
    // anything is journaled.
    auto requireURL = [&]() -> RefPtr<NSURL> {
        RefPtr<NSURL> url = NSURL::URLWithString(argument);
        if (!url)
            std::fprintf(stderr, "platform: '%.*s' is not a URL; event dropped\n", static_cast<int>(argument.size()),
                argument.data());
        return url;
    };

    UIApplicationDelegate* delegate = application.delegate();
    const Class* delegateClass = application.delegateClass();
    // A verb with the wrong arity, such as a bare "open-url" or "reload now", falls through to the
    // final branch and is reported as not an event.
    if (verb == "open-url" && !argument.empty()) {
        RefPtr<NSURL> url = requireURL();
        if (!url)
            return;
        // Journaled before the selector check, so the event is recorded even when the delegate
        // does not take it.
        PlatformJournal::record("application: open URL " + url->absoluteString());
        // Optional callback: it is called only when the class descriptor registered the selector,
        // so the base default is never reached.
        if (!delegateClass->respondsToSelector(UIApplicationOpenURLSelector))
            return;
        Ref<NSDictionary> options = NSDictionary::create();
        delegate->openURL(application, *url, options);
    } else if (verb == "continue-activity" && !argument.empty()) {
        RefPtr<NSURL> url = requireURL();
        if (!url)
            return;
        PlatformJournal::record("application: continue web-browsing activity " + url->absoluteString());
        if (!delegateClass->respondsToSelector(UIApplicationContinueUserActivitySelector))
            return;
        // A web-browsing activity carrying the URL; the handler only journals a line when the
        // delegate calls it.
        Ref<NSUserActivity> activity = NSUserActivity::create(NSUserActivityTypeBrowsingWeb, url.get());
        Ref<UIRestorationHandler> handler = UIRestorationHandler::create(
            [](NSArray*) { PlatformJournal::record("application: restoration handler called"); });
        delegate->continueUserActivity(application, activity, handler);
    } else if (verb == "reload" && argument.empty()) {
        PlatformJournal::record("application: reload");
        // The delegate is not called here; observers of the notification act on it, with the
        // application as sender.
        NSNotificationCenter::defaultCenter().postNotificationName(
            UIApplicationReloadRequestNotification, &application);
    } else if (verb == "terminate" && argument.empty()) {
        PlatformJournal::record("application: terminate");
        // Only sets the flag; the loop stops at its next check, and lines still queued are skipped
        // by the line handler.
        application.terminate();
    } else {
        std::fprintf(stderr, "platform: '%s' is not an event (%s); dropped\n", line.c_str(), eventUsage);
    }
}

// Every queue idle and no platform request outstanding, seen at one moment, so that work passing
// between queues and requests is never missed.
bool isAllWorkFinished() { return DispatchQueue::allWorkFinished(); }

// Answers 1 for an unknown or unsuitable class. The delegate-interface check can only run after
// both objects are made.
int runApplication(int argc, char* argv[], NSString* principalClassName, NSString* delegateClassName)
{
    for (int i = 1; i < argc; ++i) {
        if (argv[i] && std::strcmp(argv[i], "--trace") == 0)
            PlatformJournal::setTracing(true);
    }

    const Class* applicationClass = &UIApplication::classObject();
    if (principalClassName) {
        applicationClass = NSClassFromString(principalClassName);
        // An explicit principal class must derive from UIApplication, because the instance made
        // below is cast to it.
        if (!applicationClass || !applicationClass->isSubclassOf(UIApplication::classObject())) {
            std::fprintf(
                stderr, "UIApplicationMain: no application class named '%s'\n", principalClassName->utf8().c_str());
            return 1;
        }
    }
    const Class* delegateClass = NSClassFromString(delegateClassName);
    if (!delegateClass) {
        // An absent name is printed as "(none)".
        std::fprintf(stderr, "UIApplicationMain: no delegate class named '%s'\n",
            delegateClassName ? delegateClassName->utf8().c_str() : "(none)");
        return 1;
    }
    if (!delegateClass->canMakeInstances()) {
        std::fprintf(
            stderr, "UIApplicationMain: delegate class '%s' cannot make instances\n", delegateClass->name().c_str());
        return 1;
    }

    // Made inside its own pool, so objects autoreleased while it is built are released when this
    // scope ends; the returned Ref keeps the application.
    Ref<UIApplication> application = [&] {
        AutoreleasePool pool;
        Ref<RTObject> made = applicationClass->makeInstance();
        // The static_cast relies on the subclass check above.
        return Ref<UIApplication>(static_cast<UIApplication&>(made.get()));
    }();
    Ref<RTObject> delegateObject = delegateClass->makeInstance();
    // Both views of the object are needed: the application holds it as an NSObject and calls it as
    // a UIApplicationDelegate.
    auto* delegateNSObject = dynamic_cast<NSObject*>(delegateObject.ptr());
    auto* delegate = dynamic_cast<UIApplicationDelegate*>(delegateObject.ptr());
    if (!delegate || !delegateNSObject) {
        std::fprintf(
            stderr, "UIApplicationMain: class '%s' is not an application delegate\n", delegateClass->name().c_str());
        return 1;
    }
    application->setDelegate(*delegateNSObject, *delegate, *delegateClass);
    // Shared only after the delegate is set, so code reading sharedApplication during launch finds
    // both.
    UIApplication::setSharedApplication(application.ptr());

    {
        AutoreleasePool pool;
        PlatformJournal::record("application: did finish launching with " + delegateClass->name());
        // Launch options are always null here, and the answer is not used: the loop runs either
        // way.
        delegate->didFinishLaunchingWithOptions(application, nullptr);
    }

    // Written only by the end handler, which the reader posts to the main queue, so it is read and
    // written on one thread.
    bool inputEnded = false;
    {
        int override = eventInputOverride.load();
        UIEventReader reader(
            override >= 0 ? override : 0,
            [&](const std::string& line) {
                // Lines read before "terminate" was served may still be queued; an application
                // that is terminating receives no further events.
                if (!application->isTerminating())
                    deliverEvent(application, line);
            },
            [&] { inputEnded = true; });
        // Each turn waits at most 250 ms for a task, so the terminate and end-of-input checks are
        // reached even when no task arrives.
        while (!application->isTerminating()) {
            DispatchQueue::runOneMainQueueTask(std::chrono::steady_clock::now() + std::chrono::milliseconds(250));
            // Checked after every turn, not only after an empty wait: the last task is often the one
            // that finishes the work, and the process should not linger for a wait after it.
            if (inputEnded && isAllWorkFinished())
                break;
        }
    }
    // Work queued on the way out (a last reply, a release) still runs before the delegate goes.
    DispatchQueue::drainMainQueue();
    // Cleared after the drain, so the last tasks still see the shared application.
    UIApplication::setSharedApplication(nullptr);
    return 0;
}

} // namespace

// Any std::exception that escapes the loop ends the process through NSException; other thrown
// types are not caught here.
int UIApplicationMain(int argc, char* argv[], NSString* principalClassName, NSString* delegateClassName)
{
    ASSERT_MAIN_THREAD();
    try {
        return runApplication(argc, argv, principalClassName, delegateClassName);
    } catch (const std::exception& exception) {
        NSException::terminateWithUncaught(exception);
    }
}

// Takes effect when UIApplicationMain next builds its reader.
void UIApplicationSetEventInputForTesting(int fd) { eventInputOverride.store(fd); }
