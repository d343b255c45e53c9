#pragma once
// The process's handles: each names one kernel object. Values are never reused.
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "KernelObject.h"
#include "kernel/Handle.h"

namespace kernel::detail {

class HandleTable {
 public:
  static HandleTable& instance();

  HANDLE add(std::shared_ptr<KernelObject> object);
  std::shared_ptr<KernelObject> find(HANDLE handle) const;
  std::shared_ptr<KernelObject> remove(HANDLE handle);

  template <class T>
  std::shared_ptr<T> find(HANDLE handle) const {
    return std::dynamic_pointer_cast<T>(find(handle));
  }

 private:
  HandleTable() = default;

  mutable std::mutex mutex_;
  std::uintptr_t next_ = 4;
  std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects_;
};

// Looks a handle up as a T; sets ERROR_INVALID_HANDLE when it names no such object.
template <class T>
std::shared_ptr<T> objectOf(HANDLE handle) {
  auto object = HandleTable::instance().find<T>(handle);
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

}  // namespace kernel::detail
