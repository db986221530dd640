/*
 * Records each reverse-geocoding request in a locked list, and either answers it on the spot from
 * a stored answer or keeps its reply so the test can answer or drop it by index later. The mutex
 * guards the entries, the mode and the stored answer. The condition variable wakes waitForRequests
 * each time reverseGeocodeLocation appends an entry. Answering and dropping both go through
 * takeHeldReply, which empties the entry's held reply under the lock; the reply is then sent or
 * released after the lock is gone.
 */
#include "CLScriptedGeocodingSource.h"

#include "runtime/NSException.h"

std::shared_ptr<CLScriptedGeocodingSource> CLScriptedGeocodingSource::create()
{
    // The constructor is private, so std::make_shared cannot reach it; the shared_ptr adopts a
    // plain new instead.
    return std::shared_ptr<CLScriptedGeocodingSource>(new CLScriptedGeocodingSource);
}

void CLScriptedGeocodingSource::answerImmediately(NSArray* placemarks, NSError* error)
{
    std::lock_guard lock(m_lock);
    m_answersImmediately = true;
    m_placemarks = placemarks;
    m_error = error;
}

void CLScriptedGeocodingSource::holdRequests()
{
    std::lock_guard lock(m_lock);
    // Clearing the stored answer also releases the source's references to those placemarks and
    // that error.
    m_answersImmediately = false;
    m_placemarks = nullptr;
    m_error = nullptr;
}

size_t CLScriptedGeocodingSource::requestCount() const
{
    std::lock_guard lock(m_lock);
    return m_entries.size();
}

CLScriptedGeocodingSource::Request CLScriptedGeocodingSource::request(size_t index) const
{
    std::lock_guard lock(m_lock);
    if (index >= m_entries.size()) {
        NSException::raise(NSRangeException,
            "no geocoding request " + std::to_string(index) + ": " + std::to_string(m_entries.size()) + " arrived");
    }
    return m_entries[index].request;
}

std::vector<CLScriptedGeocodingSource::Request> CLScriptedGeocodingSource::requests() const
{
    std::lock_guard lock(m_lock);
    std::vector<Request> result;
    for (auto& entry : m_entries)
        result.push_back(entry.request);
    return result;
}

bool CLScriptedGeocodingSource::waitForRequests(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_lock);
    // The predicate is checked before any wait, so requests that have already arrived answer true
    // at once; a count of 0 is always true.
    return m_requestArrived.wait_for(lock, timeout, [&] { return m_entries.size() >= count; });
}

Ref<CLGeocodingReply> CLScriptedGeocodingSource::takeHeldReply(size_t index)
{
    std::lock_guard lock(m_lock);
    if (index >= m_entries.size()) {
        NSException::raise(NSRangeException,
            "no geocoding request " + std::to_string(index) + ": " + std::to_string(m_entries.size()) + " arrived");
    }
    auto& held = m_entries[index].heldReply;
    if (!held) {
        NSException::raise(NSInternalInconsistencyException,
            "geocoding request " + std::to_string(index) + " is not held: it was answered or dropped already");
    }
    // releaseNonNull leaves the entry empty, so a second answer or drop on the same index raises
    // NSInternalInconsistencyException.
    return held.releaseNonNull();
}

void CLScriptedGeocodingSource::answer(size_t index, NSArray* placemarks, NSError* error)
{
    // The reply leaves takeHeldReply with the lock already released, so send runs without the
    // source's non-recursive mutex held.
    takeHeldReply(index)->send(placemarks, error);
}

void CLScriptedGeocodingSource::drop(size_t index)
{
    // The reply goes here, outside the lock; its end is queued on the main queue.
    takeHeldReply(index);
}

void CLScriptedGeocodingSource::reverseGeocodeLocation(CLLocation& location, Ref<CLGeocodingReply>&& reply)
{
    auto coordinate = location.coordinate();
    // Only the geocoder's address is recorded; a held entry keeps the geocoder alive through its
    // reply.
    Request request { coordinate.latitude, coordinate.longitude, &reply->geocoder() };
    RefPtr<NSArray> placemarks;
    RefPtr<NSError> error;
    bool answersImmediately;
    {
        std::lock_guard lock(m_lock);
        answersImmediately = m_answersImmediately;
        placemarks = m_placemarks;
        error = m_error;
        // The mode and answer are copied under the lock, so a concurrent answerImmediately or
        // holdRequests cannot change them mid-request. An immediate entry stores no reply, which
        // makes takeHeldReply raise for it.
        m_entries.push_back({ request, answersImmediately ? nullptr : RefPtr<CLGeocodingReply>(reply) });
    }
    m_requestArrived.notify_all();
    // The reply is sent on the requesting thread, outside the lock, after waiters have been woken.
    if (answersImmediately)
        reply->send(placemarks.get(), error.get());
}
