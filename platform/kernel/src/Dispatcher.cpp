#include "Dispatcher.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "kernel/Clock.h"
#include "kernel/Handle.h"
#include "kernel/Thread.h"

namespace kernel::detail {

namespace {

thread_local int scopeDepth = 0;

}  // namespace

Dispatcher::Scope::Scope() { ++scopeDepth; }

Dispatcher::Scope::~Scope() {
    if (scopeDepth > 1) {
        --scopeDepth;
        return;
    }
    auto& engine = Engine::instance();
    auto& self = engine.current();
    std::unique_lock lock(engine.mutex());
    Dispatcher::instance().runDue(lock, self);
    --scopeDepth;
}

Dispatcher& Dispatcher::instance() {
    static Dispatcher* dispatcher = new Dispatcher;  // its thread runs as long as the process
    return *dispatcher;
}

void Dispatcher::start() {
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](void*) -> DWORD {
            Dispatcher::instance().run();
            return 0;
        },
        nullptr, 0, nullptr);
    CloseHandle(thread);
}

void Dispatcher::wakeThread() {
    if (thread_)
        Engine::instance().wake(*thread_);
}

std::uint64_t Dispatcher::schedule(std::uint64_t due, Routine routine, const void* owner) {
    std::uint64_t id;
    bool first;
    {
        std::lock_guard lock(Engine::instance().mutex());
        id = nextId_++;
        timers_.emplace(due, Timer{id, std::move(routine), owner});
        first = !std::exchange(started_, true);
        if (scopeDepth == 0 && threadSleepsTooLong())
            wakeThread();  // inside a scope this waits for its end, which may cancel the timer again
    }
    if (first)
        start();
    return id;
}

bool Dispatcher::cancel(std::uint64_t id, bool waitIfRunning) {
    if (id == 0)
        return false;
    auto& engine = Engine::instance();
    auto& self = engine.current();
    std::unique_lock lock(engine.mutex());
    auto it = std::find_if(timers_.begin(), timers_.end(), [id](auto& entry) { return entry.second.id == id; });
    if (it != timers_.end()) {
        timers_.erase(it);
        return true;
    }
    if (waitIfRunning)
        waitWhileRunning(lock, self, [&] { return running_ == id; });
    return false;
}

void Dispatcher::cancelAll(const void* owner) {
    auto& engine = Engine::instance();
    auto& self = engine.current();
    std::unique_lock lock(engine.mutex());
    std::erase_if(timers_, [owner](auto& entry) { return entry.second.owner == owner; });
    waitWhileRunning(lock, self, [&] { return running_ && runningOwner_ == owner; });
}

void Dispatcher::waitWhileRunning(std::unique_lock<std::mutex>& lock, ThreadState& self,
                                  const std::function<bool()>& running) {
    while (running() && &self != runner_) {
        cancelWaiters_.push_back(&self);
        Engine::instance().block(lock, self, std::nullopt);
        std::erase(cancelWaiters_, &self);
    }
}

bool Dispatcher::canRunOne() const {
    return !runner_ && !timers_.empty() && timers_.begin()->first <= clock().now();
}

void Dispatcher::runOne(std::unique_lock<std::mutex>& lock, ThreadState& self) {
    auto timer = std::move(timers_.begin()->second);
    timers_.erase(timers_.begin());
    runner_ = &self;
    running_ = timer.id;
    runningOwner_ = timer.owner;
    lock.unlock();
    std::exchange(timer.routine, nullptr)();
    lock.lock();
    runner_ = nullptr;
    running_ = 0;
    runningOwner_ = nullptr;
    for (auto* waiter : cancelWaiters_)
        Engine::instance().wake(*waiter);
}

bool Dispatcher::threadSleepsTooLong() const {
    return !timers_.empty() && timers_.begin()->first < threadWakes_;
}

void Dispatcher::runDue(std::unique_lock<std::mutex>& lock, ThreadState& self) {
    while (canRunOne())
        runOne(lock, self);
    if (threadSleepsTooLong())
        wakeThread();
}

void Dispatcher::run() {
    auto& engine = Engine::instance();
    auto& self = engine.current();
    ++scopeDepth;
    std::unique_lock lock(engine.mutex());
    thread_ = &self;
    for (;;) {
        if (canRunOne()) {
            runOne(lock, self);
            continue;
        }
        std::optional<std::uint64_t> due;
        if (!runner_ && !timers_.empty())
            due = timers_.begin()->first;
        threadWakes_ = due.value_or(std::numeric_limits<std::uint64_t>::max());
        engine.block(lock, self, due);
        threadWakes_ = 0;
    }
}

}  // namespace kernel::detail
