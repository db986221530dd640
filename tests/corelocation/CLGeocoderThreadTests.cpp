/*
 * Checks that requests started on serial dispatch queues, and then answered or dropped from plain
 * threads, still call and release their handlers only on the main queue, which only the test
 * thread serves. startOn posts a block that creates a geocoder and a location and starts one
 * request. finish waits for everything posted earlier on that queue, and the source's
 * waitForRequests tells when a request has arrived. Cases then answer or drop by index from
 * another thread and serve the main queue until each handler is gone.
 */
#include "GeocodingTestSupport.h"
#include "ScriptedGeocodingFixture.h"

#include "corelocation/CLScriptedGeocodingSource.h"
#include "dispatch/DispatchQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Requests start on serial queues, as the Geocoder module's do, and are answered from other
// threads; the handler still runs, and goes, on the main queue.
class CLGeocoderThreadTest : public ScriptedGeocodingFixture {
protected:
    // Starts one request from `queue`, releasing everything there right after the call. The
    // caller's references go on the queue's thread; a case that checks where the platform's
    // reference goes lets the queue finish first (finish()), so that the platform's is the last.
    static std::shared_ptr<HandlerRecord> startOn(DispatchQueue& queue, double latitude, double longitude)
    {
        // The block copies the shared record, so the record outlives this function and the case
        // can read it after the queue has run.
        auto record = std::make_shared<HandlerRecord>();
        queue.async([record, latitude, longitude] {
            auto geocoder = CLGeocoder::create();
            auto location = CLLocation::create(latitude, longitude);
            geocoder->reverseGeocodeLocation(location, makeRecordingHandler(record));
        });
        return record;
    }

    static void finish(DispatchQueue& queue)
    {
        // On a serial queue, a synchronous empty block returns only after every block posted
        // before it has finished.
        queue.sync([] {});
    }
};

TEST_F(CLGeocoderThreadTest, AnswerFromAnotherThreadArrivesOnTheMainQueue)
{
    auto moduleQueue = DispatchQueue::createSerial("test.geocoder-module");
    auto record = startOn(moduleQueue, 48.8566, 2.3522);
    // The request reaches the source from the queue's thread, so the case waits for it before
    // touching index 0.
    ASSERT_TRUE(source->waitForRequests(1));
    finish(moduleQueue);

    std::thread answering([&] {
        auto placemarks = NSArray::create({ makePlacemark("Paris", "Europe/Paris") });
        // The answer comes from a thread that is neither the main thread nor the queue's thread.
        source->answer(0, placemarks.ptr(), nullptr);
    });
    answering.join();

    ASSERT_TRUE(DispatchQueue::runMainQueueUntil([&] { return record->destroyed.load(); }));
    EXPECT_EQ(record->calls, 1);
    EXPECT_FALSE(record->calledOffMainThread);
    EXPECT_FALSE(record->destroyedOffMainThread);
    ASSERT_TRUE(record->placemarks);
    EXPECT_EQ(record->placemarks->count(), 1u);
}

TEST_F(CLGeocoderThreadTest, DropFromAnotherThreadReleasesTheHandlerOnTheMainQueue)
{
    auto moduleQueue = DispatchQueue::createSerial("test.geocoder-module");
    auto record = startOn(moduleQueue, 1, 2);
    ASSERT_TRUE(source->waitForRequests(1));
    finish(moduleQueue);

    std::thread dropping([&] { source->drop(0); });
    dropping.join();

    ASSERT_TRUE(DispatchQueue::runMainQueueUntil([&] { return record->destroyed.load(); }));
    EXPECT_EQ(record->calls, 0);
    EXPECT_FALSE(record->destroyedOffMainThread);
}

TEST_F(CLGeocoderThreadTest, BusyFlagIsVisibleFromAnyThread)
{
    auto geocoder = CLGeocoder::create();
    auto record = std::make_shared<HandlerRecord>();
    auto moduleQueue = DispatchQueue::createSerial("test.geocoder-module");
    // The geocoder is captured by value, so the queue holds its own reference. The record is
    // borrowed from the case, which waits for it below.
    moduleQueue->async(
        [&, geocoder] { geocoder->reverseGeocodeLocation(CLLocation::create(3, 4), makeRecordingHandler(record)); });
    ASSERT_TRUE(source->waitForRequests(1));

    bool busySeenElsewhere = false;
    // The busy flag is read on a thread other than the one that started the request.
    std::thread asking([&] { busySeenElsewhere = geocoder->isGeocoding(); });
    asking.join();
    EXPECT_TRUE(busySeenElsewhere);

    source->answer(0, nullptr, nullptr);
    ASSERT_TRUE(DispatchQueue::runMainQueueUntil([&] { return record->destroyed.load(); }));
    bool idleSeenElsewhere = false;
    std::thread askingAgain([&] { idleSeenElsewhere = !geocoder->isGeocoding(); });
    askingAgain.join();
    EXPECT_TRUE(idleSeenElsewhere);
}

TEST_F(CLGeocoderThreadTest, ManyRequestsFromManyQueuesEachAnsweredOnce)
{
    auto placemarks = NSArray::create({ makePlacemark("Tokyo", "Asia/Tokyo") });
    source->answerImmediately(placemarks.ptr(), nullptr);

    // Six queues times twenty-five requests makes 150, each with its own coordinate (queue index,
    // round index).
    constexpr int queueCount = 6;
    constexpr int requestsPerQueue = 25;
    std::vector<Ref<DispatchQueue>> queues;
    std::vector<std::shared_ptr<HandlerRecord>> records;
    for (int q = 0; q < queueCount; ++q)
        queues.push_back(DispatchQueue::createSerial("test.geocoder-module-" + std::to_string(q)));
    // Rounds form the outer loop and queues the inner one, so every queue gets work early.
    for (int i = 0; i < requestsPerQueue; ++i) {
        for (int q = 0; q < queueCount; ++q)
            records.push_back(startOn(queues[q], q, i));
    }
    // The answers wait on the main queue, which only this thread serves.
    for (auto& queue : queues)
        finish(queue);

    // All answers were given at once inside the requests, so this waits until all 150 handlers are
    // gone.
    ASSERT_TRUE(DispatchQueue::runMainQueueUntil([&] {
        for (auto& record : records) {
            if (!record->destroyed)
                return false;
        }
        return true;
    }));
    // Every request reached the source; none was refused, since each used a fresh geocoder.
    EXPECT_EQ(source->requestCount(), size_t { queueCount * requestsPerQueue });
    for (auto& record : records) {
        EXPECT_EQ(record->calls, 1);
        EXPECT_FALSE(record->calledOffMainThread);
        EXPECT_FALSE(record->destroyedOffMainThread);
        // All of them share the one array the source was told to answer with.
        EXPECT_EQ(record->placemarks.get(), placemarks.ptr());
    }
}

} // namespace
