#pragma once

#include "foundation/NSError.h"
#include "foundation/NSObject.h"
#include "foundation/NSString.h"
#include "runtime/MainThread.h"
#include "runtime/Ref.h"
#include "runtime/RefPtr.h"
#include "scripthost/SHModule.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// One call of a host promise callback, with the arguments it was given. The record keeps its own
// references to them, as a host that carries a result on to the script thread does.
struct Settlement {
    enum class Kind { Resolved, Rejected };
    Kind kind;
    RefPtr<NSObject> value;
    RefPtr<NSString> code;
    RefPtr<NSString> message;
    RefPtr<NSError> error;
    bool onMainThread;
};

// The host's side of one promise: what its two callbacks were called with, and when each callback
// block was destroyed. The callbacks may be called and destroyed on any thread, so the list is
// guarded by a lock and the counts are atomic.
class PromiseRecord {
public:
    void add(Settlement settlement)
    {
        std::lock_guard lock(m_lock);
        m_settlements.push_back(std::move(settlement));
    }

    std::vector<Settlement> settlements() const
    {
        std::lock_guard lock(m_lock);
        return m_settlements;
    }

    size_t settlementCount() const
    {
        std::lock_guard lock(m_lock);
        return m_settlements.size();
    }

    bool bothCallbacksDestroyed() const { return resolveDestructions > 0 && rejectDestructions > 0; }
    bool noCallbackDestroyed() const { return resolveDestructions == 0 && rejectDestructions == 0; }

    std::atomic<int> resolveDestructions { 0 };
    std::atomic<int> rejectDestructions { 0 };
    // How many settlements there had been when each callback block was destroyed.
    std::atomic<int> settlementsWhenResolveDestroyed { -1 };
    std::atomic<int> settlementsWhenRejectDestroyed { -1 };
    std::atomic<bool> resolveDestroyedOnMainThread { false };
    std::atomic<bool> rejectDestroyedOnMainThread { false };

private:
    mutable std::mutex m_lock;
    std::vector<Settlement> m_settlements;
};

// A promise's two callbacks, as the host makes them for one script call.
struct PromiseCallbacks {
    Ref<SHPromiseResolveBlock> resolve;
    Ref<SHPromiseRejectBlock> reject;
};

// Callbacks that report into `record`.
inline PromiseCallbacks makePromiseCallbacks(const std::shared_ptr<PromiseRecord>& record)
{
    auto resolve = SHPromiseResolveBlock::create([record](NSObject* value) {
        record->add({ Settlement::Kind::Resolved, value, nullptr, nullptr, nullptr, isMainThread() });
    });
    auto reject = SHPromiseRejectBlock::create([record](NSString* code, NSString* message, NSError* error) {
        record->add({ Settlement::Kind::Rejected, nullptr, code, message, error, isMainThread() });
    });
    // Plain pointers: each block's own capture keeps the record alive until after its destruction
    // observers have run.
    resolve->addDestructionObserverForTesting([held = record.get()] {
        held->settlementsWhenResolveDestroyed = static_cast<int>(held->settlementCount());
        held->resolveDestroyedOnMainThread = isMainThread();
        held->resolveDestructions.fetch_add(1);
    });
    reject->addDestructionObserverForTesting([held = record.get()] {
        held->settlementsWhenRejectDestroyed = static_cast<int>(held->settlementCount());
        held->rejectDestroyedOnMainThread = isMainThread();
        held->rejectDestructions.fetch_add(1);
    });
    return { std::move(resolve), std::move(reject) };
}
