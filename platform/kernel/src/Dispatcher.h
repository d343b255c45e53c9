#pragma once
// The thread that runs what a driver runs at dispatch level: deferred procedure
// calls and timer expiries, one at a time. Its timers follow the kernel clock.
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "Engine.h"

namespace kernel::detail {

class Dispatcher {
public:
    using Routine = std::function<void()>;

    static Dispatcher& instance();

    // Runs `routine` once the clock reaches `due` (0: as soon as the thread is
    // free, before any timer, in the order queued); returns an id for cancel. An
    // `owner` lets cancelAll take back all its routines at once.
    std::uint64_t schedule(std::uint64_t due, Routine routine, const void* owner = nullptr);
    // Takes a scheduled routine back; false when it was not waiting any more. With
    // `waitIfRunning` it returns only after the routine has finished running (except
    // on the dispatch thread itself).
    bool cancel(std::uint64_t id, bool waitIfRunning);
    // Takes back every routine of `owner` still waiting, and returns after the one
    // running has finished (at once on the dispatch thread itself).
    void cancelAll(const void* owner);

private:
    Dispatcher() = default;
    void start();
    void run();
    void wakeThread();

    struct Timer {
        std::uint64_t id;
        Routine routine;
        const void* owner;
    };

    // Lock held.
    void waitWhileRunning(std::unique_lock<std::mutex>& lock, ThreadState& self, const std::function<bool()>& running);

    bool started_ = false;
    ThreadState* thread_ = nullptr;
    std::multimap<std::uint64_t, Timer> timers_;
    std::uint64_t nextId_ = 1;
    std::uint64_t running_ = 0;
    const void* runningOwner_ = nullptr;
    std::vector<ThreadState*> cancelWaiters_;
};

}  // namespace kernel::detail
