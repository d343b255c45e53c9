/*
 * Keeps the window classes and windows of this process and implements the calls on them. Classes
 * are found by lower-cased name and windows by handle value; a window notes its class key, its
 * owner thread and that thread's queue. The class counts its windows, so create and destroy must
 * stay paired for unregistering to work. The public functions check their arguments, take the
 * kernel lock that guards the table, and turn the table's errors into the last error.
 */
#include "WindowTable.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "MessageQueue.h"

namespace kernel::detail {

namespace {

std::string keyOf(const std::string& className) {
  std::string key = className;
  // Makes class names ignore case, so "Edit" and "EDIT" are one class. The unsigned parameter
  // keeps bytes above 127 from reaching tolower as negative values, which it does not allow.
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
  return key;
}

}  // namespace

WindowTable& WindowTable::instance() {
  static WindowTable* table = new WindowTable;  // outlives every thread that owns windows
  return *table;
}

ATOM WindowTable::registerClass(const WNDCLASS& windowClass, DWORD& error) {
  std::string name = windowClass.lpszClassName;
  // A taken key leaves the existing class as it is. The atom counter moves on only after success,
  // so a refused registration uses up no number.
  auto [it, added] = classes_.try_emplace(keyOf(name), Class{name, windowClass.lpfnWndProc, nextAtom_});
  if (!added) {
    error = ERROR_CLASS_ALREADY_EXISTS;
    return 0;
  }
  return nextAtom_++;
}

bool WindowTable::unregisterClass(const std::string& className, DWORD& error) {
  auto it = classes_.find(keyOf(className));
  if (it == classes_.end()) {
    error = ERROR_CLASS_DOES_NOT_EXIST;
    return false;
  }
  // Live windows refer to the class by its key, so it has to stay until the last is destroyed.
  if (it->second.windows > 0) {
    error = ERROR_CLASS_HAS_WINDOWS;
    return false;
  }
  classes_.erase(it);
  return true;
}

bool WindowTable::classInfo(const std::string& className, WNDCLASS& windowClass) const {
  auto it = classes_.find(keyOf(className));
  if (it == classes_.end()) return false;
  windowClass.lpfnWndProc = it->second.procedure;
  // Points into the table's own string, which lasts until the class is unregistered; a caller that
  // needs it longer must copy it.
  windowClass.lpszClassName = it->second.name.c_str();
  return true;
}

std::shared_ptr<Window> WindowTable::create(const std::string& className, ThreadState& owner, DWORD& error) {
  auto it = classes_.find(keyOf(className));
  if (it == classes_.end()) {
    error = ERROR_CANNOT_FIND_WND_CLASS;
    return nullptr;
  }
  // The limit counts the windows of all threads together.
  if (windows_.size() >= WINDOW_LIMIT) {
    error = ERROR_NOT_ENOUGH_QUOTA;
    return nullptr;
  }
  auto handle = nextHandle_;
  // Destroying a window does not give its number back, so an old handle does not come to mean a
  // newer window.
  nextHandle_ += 2;
  // The procedure is copied into the window, while the class is noted by its lower-cased key, the
  // form destroy looks up.
  auto window = std::make_shared<Window>(Window{reinterpret_cast<HWND>(handle), it->second.procedure, it->first, &owner,
                                                MessageQueue::of(owner).shared()});
  ++it->second.windows;
  windows_.emplace(handle, window);
  return window;
}

std::shared_ptr<Window> WindowTable::find(HWND handle) const {
  auto it = windows_.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == windows_.end() ? nullptr : it->second;
}

void WindowTable::destroy(HWND handle) {
  auto it = windows_.find(reinterpret_cast<std::uintptr_t>(handle));
  if (it == windows_.end()) return;
  // This copy keeps the window alive past the erase, because its class key and queue are still
  // needed below.
  auto window = it->second;
  windows_.erase(it);
  auto cls = classes_.find(window->classKey);
  if (cls != classes_.end()) --cls->second.windows;
  window->queue->dropMessagesFor(handle);
}

void WindowTable::destroyAllOf(const ThreadState& owner) {
  // Handles are gathered first: destroy erases from windows_, which would invalidate the iterator
  // of a loop over it.
  std::vector<HWND> owned;
  for (auto& [handle, window] : windows_) {
    if (window->owner == &owner) owned.push_back(window->handle);
  }
  for (auto handle : owned) destroy(handle);
}

// Expects the kernel lock to be held. An unknown handle and a window of another thread give
// different errors, and both return null.
std::shared_ptr<Window> ownWindow(HWND handle, ThreadState& self) {
  auto window = WindowTable::instance().find(handle);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  if (window->owner != &self) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return window;
}

}  // namespace kernel::detail

using namespace kernel::detail;

ATOM RegisterClass(const WNDCLASS* windowClass) {
  // The tests run left to right, so the name is read only once both pointers are known to be set.
  // An empty name is refused like a missing one.
  if (!windowClass || !windowClass->lpszClassName || !*windowClass->lpszClassName || !windowClass->lpfnWndProc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard lock(Engine::instance().mutex());
  DWORD error = 0;
  ATOM atom = WindowTable::instance().registerClass(*windowClass, error);
  // Zero is the failure value; the last error is left alone on success.
  if (!atom) SetLastError(error);
  return atom;
}

BOOL UnregisterClass(const char* className) {
  if (!className) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(Engine::instance().mutex());
  DWORD error = 0;
  if (!WindowTable::instance().unregisterClass(className, error)) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

BOOL GetClassInfo(const char* className, WNDCLASS* windowClass) {
  if (!className || !windowClass) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard lock(Engine::instance().mutex());
  if (!WindowTable::instance().classInfo(className, *windowClass)) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  return TRUE;
}

// The unnamed arguments are ignored; the class and the calling thread determine the window.
HWND CreateWindowEx(DWORD, const char* className, const char*, DWORD) {
  if (!className) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto& engine = Engine::instance();
  auto& self = engine.current();
  std::lock_guard lock(engine.mutex());
  DWORD error = 0;
  auto window = WindowTable::instance().create(className, self, error);
  if (!window) {
    SetLastError(error);
    return nullptr;
  }
  return window->handle;
}

BOOL DestroyWindow(HWND handle) {
  auto& engine = Engine::instance();
  auto& self = engine.current();
  std::shared_ptr<Window> window;  // released after the lock
  std::lock_guard lock(engine.mutex());
  // Only the owner thread gets past this, so a thread cannot destroy another's window.
  window = ownWindow(handle, self);
  if (!window) return FALSE;
  WindowTable::instance().destroy(handle);
  return TRUE;
}

BOOL IsWindow(HWND handle) {
  std::lock_guard lock(Engine::instance().mutex());
  return WindowTable::instance().find(handle) ? TRUE : FALSE;
}

DWORD GetWindowThreadProcessId(HWND handle, DWORD* processId) {
  std::lock_guard lock(Engine::instance().mutex());
  auto window = WindowTable::instance().find(handle);
  if (!window) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // The table holds windows of this process alone, so the answer is its own id. The pointer may be
  // null when just the thread id is wanted.
  if (processId) *processId = static_cast<DWORD>(::getpid());
  return window->owner->id;
}

LONG_PTR SetWindowLongPtr(HWND handle, int index, LONG_PTR value) {
  std::lock_guard lock(Engine::instance().mutex());
  auto window = WindowTable::instance().find(handle);
  // GWLP_USERDATA is the one index supported; the error tells a bad index from a bad handle.
  if (!window || index != GWLP_USERDATA) {
    SetLastError(window ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // The former value may itself be 0, so a cleared last error lets the caller tell success from
  // failure.
  SetLastError(0);
  return std::exchange(window->userData, value);
}

LONG_PTR GetWindowLongPtr(HWND handle, int index) {
  std::lock_guard lock(Engine::instance().mutex());
  auto window = WindowTable::instance().find(handle);
  if (!window || index != GWLP_USERDATA) {
    SetLastError(window ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return window->userData;
}

// Accepts whatever message it is given and answers 0, with no default action.
LRESULT DefWindowProc(HWND, UINT, WPARAM, LPARAM) { return 0; }
