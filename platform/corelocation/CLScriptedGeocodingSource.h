#pragma once

#include "CLGeocodingSource.h"

#include "foundation/NSArray.h"
#include "foundation/NSError.h"
#include "runtime/RefPtr.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

// A geocoding source for tests, put in place with CLGeocoder::setSourceForTesting(). It records
// every request, and either answers each at once with a fixed answer of any shape, or holds them
// so that the test answers or drops each one later. Any thread may make requests and drive the
// source; a test thread can wait for requests that another thread makes.
//
// Held requests that are still unanswered when the source is destroyed are dropped: their
// handlers are released uncalled on the main queue.
class CLScriptedGeocodingSource final : public CLGeocodingSource {
public:
    struct Request {
        double latitude;
        double longitude;
        // Which geocoder asked; an identity to compare, not to use. A held request keeps its
        // geocoder alive, so held requests' identities are distinct geocoders.
        const CLGeocoder* geocoder;
    };

    // A new source holds every request.
    static std::shared_ptr<CLScriptedGeocodingSource> create();

    // Every later request is answered at once, on the requesting thread, with these placemarks
    // (or none) and this error (or none). The source keeps its own references.
    void answerImmediately(NSArray* placemarks, NSError* error);
    // Every later request is held until answer() or drop().
    void holdRequests();

    size_t requestCount() const;
    // Raises NSRangeException past the last request.
    Request request(size_t index) const;
    std::vector<Request> requests() const;
    // Waits until at least `count` requests have arrived, or the timeout passes; answers whether
    // they arrived.
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

    // Answers held request `index`. Raises NSRangeException past the last request and
    // NSInternalInconsistencyException for a request that is not held (answered at once, or
    // answered or dropped before).
    void answer(size_t index, NSArray* placemarks, NSError* error);
    // Lets go of held request `index` without answering it, so its handler is released uncalled.
    // Raises as answer() does.
    void drop(size_t index);

    void reverseGeocodeLocation(CLLocation& location, Ref<CLGeocodingReply>&& reply) override;

private:
    CLScriptedGeocodingSource() = default;

    struct Entry {
        Request request;
        RefPtr<CLGeocodingReply> heldReply;
    };

    Ref<CLGeocodingReply> takeHeldReply(size_t index);

    mutable std::mutex m_lock;
    mutable std::condition_variable m_requestArrived;
    std::vector<Entry> m_entries;
    bool m_answersImmediately = false;
    RefPtr<NSArray> m_placemarks;
    RefPtr<NSError> m_error;
};
