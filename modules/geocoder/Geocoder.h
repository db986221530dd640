#pragma once

#include "foundation/NSObject.h"
#include "runtime/Class.h"
#include "scripthost/SHModule.h"

// The native module through which the scripts turn a coordinate into a time-zone identifier, seen
// by them as "Geocoder" with one promise method, getTimeZone.
//
// The class registers itself with the script host's module registry when the program image loads.
// The host makes one instance per script runtime, on the main queue (the class asks for that), and
// owns it; the module never makes or keeps one. An instance holds no state: each call keeps all of
// its state in its own request, and a request in flight needs no instance, so releasing the module
// settles nothing early and cancels nothing. The host calls getTimeZone on a serial queue that it
// makes for the module; the promise is settled later, on the thread on which CoreLocation answers.
class Geocoder final : public NSObject, public SHModule {
public:
    // Answers the module-name hook (empty: the scripts use the class name), the main-queue set-up
    // hook (true) and one export method, which publishes getTimeZone; and the instance method
    // getTimeZone:longitude:resolve:reject:.
    static const Class& classObject();

    Geocoder& init() override;

    // getTimeZone:longitude:resolve:reject:. The host lends both callbacks for this call only; the
    // method copies them, starts the request and returns before the promise is settled. The
    // callbacks stay alive until this call has returned and CoreLocation has let go of the
    // request's completion handler, and no longer. The coordinate passes unchanged: no range check,
    // no NaN test.
    void getTimeZone(double latitude, double longitude, SHPromiseResolveBlock& resolve, SHPromiseRejectBlock& reject);

private:
    Geocoder() = default;
};
