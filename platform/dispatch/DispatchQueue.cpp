#include "DispatchQueue.h"

#include "PlatformActivity.h"

#include "runtime/AutoreleasePool.h"
#include "runtime/MainThread.h"
#include "runtime/NSException.h"

#include <algorithm>
#include <set>

struct DispatchQueue::State {
    struct Entry {
        Task task;
        bool exclusive;
    };

    State(size_t w, DispatchQueue* q)
        : width(w)
        , queue(q)
    {
    }
    ~State();

    bool isIdleLocked() const { return entries.empty() && running == 0; }

    // Runs the front entry with the lock released; answers false when there was none.
    bool runFrontLocked(std::unique_lock<std::mutex>& held);

    const size_t width;
    mutable std::mutex lock;
    std::condition_variable condition;
    std::deque<Entry> entries;
    // The queue object, until its last reference goes; tasks still queued then run without it.
    DispatchQueue* queue;
    size_t running = 0;
    bool exclusiveRunning = false;
    bool stopping = false;
    // Counts main-queue state changes so that a waiter in the main loop cannot miss one between
    // its check and its wait. Used by the main queue's state only.
    uint64_t generation = 0;
};

namespace {

thread_local DispatchQueue* currentQueue = nullptr;

class CurrentQueueScope {
public:
    explicit CurrentQueueScope(DispatchQueue* queue)
        : m_previous(std::exchange(currentQueue, queue))
    {
    }
    ~CurrentQueueScope() { currentQueue = m_previous; }
    CurrentQueueScope(const CurrentQueueScope&) = delete;
    CurrentQueueScope& operator=(const CurrentQueueScope&) = delete;

private:
    DispatchQueue* m_previous;
};

} // namespace

// The states of every live queue, for allQueuesIdle(). Leaked on purpose: queues may outlive
// static destruction.
static std::mutex& registryLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

static std::set<DispatchQueue::State*>& registeredStates()
{
    static auto* states = new std::set<DispatchQueue::State*>;
    return *states;
}

// A state leaves the registry with its last owner, not with the queue object: the workers of a
// queue released inside its own task still have tasks to run, and the queue is not idle until then.
DispatchQueue::State::~State()
{
    std::lock_guard registryHeld(registryLock());
    registeredStates().erase(this);
}

bool DispatchQueue::State::runFrontLocked(std::unique_lock<std::mutex>& held)
{
    if (entries.empty())
        return false;
    Entry entry = std::move(entries.front());
    entries.pop_front();
    ++running;
    exclusiveRunning = entry.exclusive || width == 1;
    held.unlock();
    {
        AutoreleasePool pool;
        entry.task();
        entry.task = nullptr; // What the task captured goes on this thread, inside the scope.
    }
    held.lock();
    --running;
    exclusiveRunning = false;
    ++generation;
    return true;
}

const Class& DispatchQueue::classObject()
{
    static const Class& cls
        = ClassBuilder<DispatchQueue>("OS_dispatch_queue", &NSObject::classObject()).registerClass();
    return cls;
}

DispatchQueue::DispatchQueue(std::string label, size_t width, bool isMain)
    : m_label(std::move(label))
    , m_width(std::max<size_t>(width, 1))
    , m_isMain(isMain)
    , m_state(std::make_shared<State>(m_width, this))
{
    {
        std::lock_guard lock(registryLock());
        registeredStates().insert(m_state.get());
    }
    if (!m_isMain) {
        for (size_t i = 0; i < m_width; ++i)
            m_threads.emplace_back([state = m_state] { workerLoop(state); });
    }
}

DispatchQueue::~DispatchQueue()
{
    {
        std::lock_guard lock(m_state->lock);
        m_state->stopping = true;
        m_state->queue = nullptr;
    }
    m_state->condition.notify_all();
    if (currentQueue == this)
        currentQueue = nullptr;
    // The last reference may go inside one of this queue's own tasks. That thread cannot join
    // itself, and the others may be waiting for its task to end (a barrier behind it, or the
    // barrier it is), so then every worker finishes the queued work and ends on its own.
    bool releasedByOwnTask = std::any_of(m_threads.begin(), m_threads.end(),
        [](const std::thread& thread) { return thread.get_id() == std::this_thread::get_id(); });
    for (auto& thread : m_threads) {
        if (releasedByOwnTask)
            thread.detach();
        else
            thread.join();
    }
}

Ref<DispatchQueue> DispatchQueue::createSerial(std::string label)
{
    return adoptRef(*new DispatchQueue(std::move(label), 1, false));
}

Ref<DispatchQueue> DispatchQueue::createConcurrent(std::string label, size_t width)
{
    return adoptRef(*new DispatchQueue(std::move(label), std::max<size_t>(width, 2), false));
}

DispatchQueue& DispatchQueue::main()
{
    static DispatchQueue* queue = new DispatchQueue("com.apple.main-thread", 1, true); // Never released.
    return *queue;
}

DispatchQueue* DispatchQueue::current() { return currentQueue; }

void DispatchQueue::async(Task task) { enqueue(std::move(task), false); }

void DispatchQueue::barrierAsync(Task task) { enqueue(std::move(task), true); }

void DispatchQueue::sync(Task task) { syncImpl(std::move(task), false); }

void DispatchQueue::barrierSync(Task task) { syncImpl(std::move(task), true); }

void DispatchQueue::enqueue(Task task, bool exclusive)
{
    // The task may hold the queue's last reference: once it is queued, a worker may run it and end
    // the queue before this returns, so the rest of this call touches only a state of its own.
    std::shared_ptr<State> state = m_state;
    {
        std::lock_guard lock(state->lock);
        state->entries.push_back({ std::move(task), exclusive });
        ++state->generation;
    }
    state->condition.notify_all();
}

void DispatchQueue::syncImpl(Task task, bool exclusive)
{
    // Nothing else serves the main queue, so a sync onto it from the main thread never ends.
    if (isCurrent() || (m_isMain && isMainThread())) {
        NSException::raise(NSInternalInconsistencyException,
            "dispatch sync onto queue '" + m_label + "' from that same queue would deadlock");
    }
    std::mutex doneLock;
    std::condition_variable doneCondition;
    bool done = false;
    enqueue(
        [&] {
            task();
            std::lock_guard lock(doneLock);
            done = true;
            doneCondition.notify_all();
        },
        exclusive);
    std::unique_lock lock(doneLock);
    doneCondition.wait(lock, [&] { return done; });
}

bool DispatchQueue::isIdle() const
{
    std::lock_guard lock(m_state->lock);
    return m_state->isIdleLocked();
}

bool DispatchQueue::allQueuesIdle()
{
    std::lock_guard lock(registryLock());
    return std::all_of(registeredStates().begin(), registeredStates().end(), [](State* state) {
        std::lock_guard stateLock(state->lock);
        return state->isIdleLocked();
    });
}

bool DispatchQueue::allWorkFinished()
{
    // Every queue's lock is held at once (in the registry's order, the only place that takes more
    // than one), so work handed from one queue to another, or between a queue and an activity
    // token, is seen on one side or the other: a task is queued before its sender finishes, and a
    // token taken inside a task is held before that task stops running.
    std::lock_guard lock(registryLock());
    std::vector<std::unique_lock<std::mutex>> held;
    held.reserve(registeredStates().size());
    for (State* state : registeredStates())
        held.emplace_back(state->lock);
    for (State* state : registeredStates()) {
        if (!state->isIdleLocked())
            return false;
    }
    return PlatformActivity::outstanding() == 0;
}

void DispatchQueue::workerLoop(const std::shared_ptr<State>& state)
{
    CurrentQueueScope scope(nullptr);
    std::unique_lock lock(state->lock);
    while (true) {
        state->condition.wait(lock, [&] {
            if (state->exclusiveRunning)
                return false;
            if (state->entries.empty())
                return state->stopping;
            return !state->entries.front().exclusive || state->running == 0;
        });
        if (state->entries.empty())
            break;
        // Once the queue object is gone its remaining tasks see no current queue, not a dangling one.
        currentQueue = state->queue;
        state->runFrontLocked(lock);
        bool idle = state->isIdleLocked();
        state->condition.notify_all();
        if (idle) {
            lock.unlock();
            notifyStateChanged();
            lock.lock();
        }
    }
}

bool DispatchQueue::runOneMainQueueTask(std::chrono::steady_clock::time_point deadline)
{
    ASSERT_MAIN_THREAD();
    auto& queue = main();
    auto& state = *queue.m_state;
    std::unique_lock lock(state.lock);
    uint64_t generation = state.generation;
    state.condition.wait_until(
        lock, deadline, [&] { return !state.entries.empty() || state.generation != generation; });
    CurrentQueueScope scope(&queue);
    return state.runFrontLocked(lock);
}

size_t DispatchQueue::drainMainQueue()
{
    ASSERT_MAIN_THREAD();
    auto& queue = main();
    auto& state = *queue.m_state;
    size_t ran = 0;
    CurrentQueueScope scope(&queue);
    std::unique_lock lock(state.lock);
    while (state.runFrontLocked(lock))
        ++ran;
    return ran;
}

bool DispatchQueue::runMainQueueUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    ASSERT_MAIN_THREAD();
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // A condition may turn true without a main-queue task (a flag set on another thread that
        // does not notify), so each wait is bounded and the condition checked again.
        auto slice = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
        runOneMainQueueTask(slice);
    }
    return true;
}

void DispatchQueue::notifyStateChanged()
{
    auto& state = *main().m_state;
    {
        std::lock_guard lock(state.lock);
        ++state.generation;
    }
    state.condition.notify_all();
}
