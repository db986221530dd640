#include "corelocation/CLGeocoder.h"
#include "corelocation/CLPlaceIndex.h"
#include "dispatch/DispatchQueue.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

namespace {

std::unique_ptr<CLPlaceIndex> loadInstalledIndex()
{
    std::string error;
    auto index = CLPlaceIndex::load(CLPlaceIndex::defaultCitiesPath(), CLPlaceIndex::defaultZonesPath(), error);
    if (!index)
        std::fprintf(stderr, "%s\n", error.c_str());
    return index;
}

// Points spread evenly over the sphere, so that lookups land on land and sea alike.
std::vector<CLLocationCoordinate2D> randomCoordinates(size_t count)
{
    std::mt19937_64 generator(15000);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> longitude(-180.0, 180.0);
    std::vector<CLLocationCoordinate2D> coordinates;
    for (size_t i = 0; i < count; ++i)
        coordinates.push_back({ std::asin(unit(generator)) * 180.0 / std::numbers::pi, longitude(generator) });
    return coordinates;
}

// Reading both lists and building the tree: what the first request pays.
void BM_LoadPlaceIndex(benchmark::State& state)
{
    for (auto _ : state) {
        auto index = loadInstalledIndex();
        if (!index) {
            state.SkipWithError("the place lists are not installed");
            return;
        }
        benchmark::DoNotOptimize(index.get());
    }
}
BENCHMARK(BM_LoadPlaceIndex)->Unit(benchmark::kMillisecond);

// One nearest-place search in the loaded index.
void BM_NearestPlace(benchmark::State& state)
{
    auto index = loadInstalledIndex();
    if (!index) {
        state.SkipWithError("the place lists are not installed");
        return;
    }
    auto coordinates = randomCoordinates(4096);
    size_t next = 0;
    for (auto _ : state) {
        auto& coordinate = coordinates[next++ % coordinates.size()];
        benchmark::DoNotOptimize(index->nearest(coordinate.latitude, coordinate.longitude));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NearestPlace);

// A whole request through a geocoder: the lookup on the source's queue, the placemark and its
// time zone, and the hop back to the main queue.
void BM_ReverseGeocodeThroughMainQueue(benchmark::State& state)
{
    auto coordinates = randomCoordinates(256);
    auto warmUp = CLGeocoder::create();
    bool ready = false;
    warmUp->reverseGeocodeLocation(
        CLLocation::create(0, 0), CLGeocodeCompletionHandler::create([&](NSArray*, NSError*) { ready = true; }));
    DispatchQueue::runMainQueueUntil([&] { return ready; });

    size_t next = 0;
    for (auto _ : state) {
        auto& coordinate = coordinates[next++ % coordinates.size()];
        bool answered = false;
        auto geocoder = CLGeocoder::create();
        geocoder->reverseGeocodeLocation(CLLocation::create(coordinate.latitude, coordinate.longitude),
            CLGeocodeCompletionHandler::create([&](NSArray*, NSError*) { answered = true; }));
        DispatchQueue::runMainQueueUntil([&] { return answered; });
    }
    DispatchQueue::drainMainQueue();
}
BENCHMARK(BM_ReverseGeocodeThroughMainQueue)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
