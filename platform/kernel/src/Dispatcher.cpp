#include "Dispatcher.h"

#include <algorithm>
#include <utility>

#include "kernel/Clock.h"
#include "kernel/Handle.h"
#include "kernel/Thread.h"

namespace kernel::detail {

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
        wakeThread();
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
    while (running() && &self != thread_) {
        cancelWaiters_.push_back(&self);
        Engine::instance().block(lock, self, std::nullopt);
        std::erase(cancelWaiters_, &self);
    }
}

void Dispatcher::run() {
    auto& engine = Engine::instance();
    auto& self = engine.current();
    std::unique_lock lock(engine.mutex());
    thread_ = &self;
    for (;;) {
        if (!timers_.empty() && timers_.begin()->first <= clock().now()) {
            auto timer = std::move(timers_.begin()->second);
            timers_.erase(timers_.begin());
            running_ = timer.id;
            runningOwner_ = timer.owner;
            lock.unlock();
            std::exchange(timer.routine, nullptr)();
            lock.lock();
            running_ = 0;
            runningOwner_ = nullptr;
            for (auto* waiter : cancelWaiters_)
                engine.wake(*waiter);
            continue;
        }
        std::optional<std::uint64_t> due;
        if (!timers_.empty())
            due = timers_.begin()->first;
        engine.block(lock, self, due);
    }
}

}  // namespace kernel::detail
