#pragma once

#include "corelocation/CLGeocoder.h"
#include "corelocation/CLScriptedGeocodingSource.h"
#include "dispatch/DispatchQueue.h"

#include <gtest/gtest.h>
#include <memory>

// Puts a scripted geocoding source in place for one test. Afterwards the default source is back
// and the requests that the test left unanswered have ended on the main queue, which the test
// (on the main thread) serves itself.
class ScriptedGeocodingFixture : public testing::Test {
protected:
    void SetUp() override
    {
        DispatchQueue::drainMainQueue();
        CLGeocoder::setSourceForTesting(source);
    }

    void TearDown() override
    {
        CLGeocoder::setSourceForTesting(nullptr);
        source.reset();
        DispatchQueue::drainMainQueue();
    }

    std::shared_ptr<CLScriptedGeocodingSource> source = CLScriptedGeocodingSource::create();
};
