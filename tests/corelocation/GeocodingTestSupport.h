#pragma once

#include "corelocation/CLGeocoder.h"
#include "corelocation/CLPlacemark.h"
#include "foundation/NSArray.h"
#include "foundation/NSError.h"
#include "runtime/MainThread.h"

#include <atomic>
#include <memory>

// What became of one completion handler: how often, where and with what it was called, and
// where it was destroyed. The handler writes it on the main queue only; tests read it there.
struct HandlerRecord {
    std::atomic<int> calls { 0 };
    std::atomic<bool> calledOffMainThread { false };
    std::atomic<bool> destroyed { false };
    std::atomic<bool> destroyedOffMainThread { false };
    std::atomic<int> callsWhenDestroyed { -1 };
    std::atomic<bool> geocoderBusyDuringCall { false };
    RefPtr<NSArray> placemarks;
    RefPtr<NSError> error;
};

// A completion handler that reports into `record`; `geocoder`, when given, is asked whether it
// is busy while the handler runs (the test keeps it alive).
inline Ref<CLGeocodeCompletionHandler> makeRecordingHandler(
    const std::shared_ptr<HandlerRecord>& record, CLGeocoder* geocoder = nullptr)
{
    auto handler = CLGeocodeCompletionHandler::create([record, geocoder](NSArray* placemarks, NSError* error) {
        record->calls.fetch_add(1);
        if (!isMainThread())
            record->calledOffMainThread = true;
        if (geocoder && geocoder->isGeocoding())
            record->geocoderBusyDuringCall = true;
        record->placemarks = placemarks;
        record->error = error;
    });
    // A plain pointer: the handler's own capture keeps the record alive until after its
    // destruction observers have run.
    handler->addDestructionObserverForTesting([held = record.get()] {
        held->callsWhenDestroyed = held->calls.load();
        if (!isMainThread())
            held->destroyedOffMainThread = true;
        held->destroyed = true;
    });
    return handler;
}

inline Ref<CLPlacemark> makePlacemark(const char* name, const char* zone)
{
    auto timeZone = zone ? NSTimeZone::timeZoneWithName(zone) : nullptr;
    return CLPlacemark::create(NSString::create(name).ptr(), timeZone.get());
}
