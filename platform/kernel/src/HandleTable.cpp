/*
 * Maps handle values to shared kernel objects under a mutex of its own, and keeps a last error
 * code per thread. CloseHandle takes the object out of the table first and only then tells it, so
 * a second close of the same handle fails.
 */
#include "HandleTable.h"

namespace kernel::detail {

HandleTable& HandleTable::instance() {
  static HandleTable* table = new HandleTable;  // outlives every thread that closes handles
  return *table;
}

HANDLE HandleTable::add(std::shared_ptr<KernelObject> object) {
  std::lock_guard lock(mutex_);
  auto value = next_;
  // Handles run 4, 8, 12 and so on; removal does not turn the counter back.
  next_ += 4;
  objects_.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> HandleTable::find(HANDLE handle) const {
  std::lock_guard lock(mutex_);
  auto it = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == objects_.end() ? nullptr : it->second;
}

std::shared_ptr<KernelObject> HandleTable::remove(HANDLE handle) {
  std::lock_guard lock(mutex_);
  auto it = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == objects_.end()) return nullptr;
  // Moved out so that the object's destructor, if this was the last reference, runs after the
  // table is unlocked.
  auto object = std::move(it->second);
  objects_.erase(it);
  return object;
}

}  // namespace kernel::detail

namespace {
thread_local DWORD lastError = 0;
}

BOOL CloseHandle(HANDLE handle) {
  auto object = kernel::detail::HandleTable::instance().remove(handle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  object->handleClosed();
  return TRUE;
}

DWORD GetLastError() { return lastError; }

void SetLastError(DWORD code) { lastError = code; }
