#pragma once
// The state of a named object, kept in a file of the runtime folder that every
// process holding the object maps. Byte-range locks of the open file tell the rest:
// byte 0 guards the state, and each holder keeps a shared lock on byte 1, so the
// object exists exactly as long as some process holds it (a process that dies
// lets go of its locks).
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "base/WinTypes.h"

namespace kernel::detail {

class SharedObject {
public:
    static constexpr std::size_t stateCapacity = 64;

    // Opens the object, or makes it when no process holds it; `initialise` then
    // fills the state (zeroed before) while no other process can look.
    static std::unique_ptr<SharedObject> open(std::string_view kind, const std::string& name,
                                              const std::function<void(void*)>& initialise, bool& created,
                                              DWORD& error);
    ~SharedObject();
    SharedObject(const SharedObject&) = delete;
    SharedObject& operator=(const SharedObject&) = delete;

    // Identifies the object across processes.
    const std::string& key() const { return key_; }
    void* state();

    void lock();
    void unlock();
    // Tells the other holders' watches that the state changed; call while locked.
    void publish();

    // Calls `changed` on a thread of its own after every change another holder
    // publishes, and every `poll` besides when one is given.
    void watch(std::function<void()> changed, std::optional<std::chrono::milliseconds> poll);

private:
    struct Page;
    SharedObject(int fd, Page* page, std::string key);
    void watchLoop();

    int fd_;
    Page* page_;
    std::string key_;
    std::function<void()> changed_;
    std::optional<std::chrono::milliseconds> poll_;
    std::atomic<bool> stopping_{false};
    std::thread watcher_;
};

}  // namespace kernel::detail
