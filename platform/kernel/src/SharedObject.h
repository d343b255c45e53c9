#pragma once
// The state of a named object, kept in a file of the runtime folder that every
// process holding the object maps. Byte-range locks of the open file tell the rest:
// byte 0 guards the state, and each holder keeps a shared lock on byte 1, so the
// object exists exactly as long as some process holds it (a process that dies
// lets go of its locks).
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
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
                                            const std::function<void(void*)>& initialise, bool& created, DWORD& error);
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
  // publishes; while `changed` answers true, also every few milliseconds.
  void watch(std::function<bool()> changed);
  // Has the watch call `changed` again now unless it is polling anyway.
  void poke();

 private:
  struct Page;
  SharedObject(int fd, Page* page, std::string key);
  void watchLoop();

  int fd_;
  Page* page_;
  std::string key_;
  std::function<bool()> changed_;
  std::atomic<bool> polling_{false};
  std::atomic<bool> stopping_{false};
  std::thread watcher_;
};

}  // namespace kernel::detail
