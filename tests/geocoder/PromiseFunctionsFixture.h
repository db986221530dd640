#pragma once

#include "PromiseRecord.h"

#include "modules/geocoder/RejectFunction.h"
#include "modules/geocoder/ResolveFunction.h"

#include <gtest/gtest.h>
#include <memory>

// The host's two callbacks wrapped as the method entry wraps them: each in a holder that starts
// with the one reference that its function adopts. The test keeps a reference of its own to each
// holder, to watch it.
class PromiseFunctionsFixture : public testing::Test {
protected:
    std::shared_ptr<PromiseRecord> record = std::make_shared<PromiseRecord>();
    PromiseCallbacks callbacks = makePromiseCallbacks(record);
    Ref<ResolveCallbackHolder> resolveHolder = ResolveCallbackHolder::create(callbacks.resolve->copy());
    Ref<RejectCallbackHolder> rejectHolder = RejectCallbackHolder::create(callbacks.reject->copy());
    ResolveFunction resolve { Ref(resolveHolder) };
    RejectFunction reject { Ref(rejectHolder) };
};
