#pragma once
// Window classes and windows of the process. Everything runs with the kernel lock held.
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "Engine.h"
#include "kernel/Window.h"

namespace kernel::detail {

struct Window {
  HWND handle;
  WNDPROC procedure;
  std::string classKey;
  ThreadState* owner;
  std::shared_ptr<MessageQueue> queue;
  LONG_PTR userData = 0;
};

class WindowTable {
 public:
  static WindowTable& instance();

  // 0 with the error set when the class exists.
  ATOM registerClass(const WNDCLASS& windowClass, DWORD& error);
  bool unregisterClass(const std::string& className, DWORD& error);
  bool classInfo(const std::string& className, WNDCLASS& windowClass) const;

  std::shared_ptr<Window> create(const std::string& className, ThreadState& owner, DWORD& error);
  std::shared_ptr<Window> find(HWND handle) const;
  void destroy(HWND handle);
  // Destroys the windows of a thread that ends.
  void destroyAllOf(const ThreadState& owner);

 private:
  WindowTable() = default;

  struct Class {
    std::string name;
    WNDPROC procedure;
    ATOM atom;
    int windows = 0;
  };

  std::map<std::string, Class> classes_;
  std::unordered_map<std::uintptr_t, std::shared_ptr<Window>> windows_;
  std::uintptr_t nextHandle_ = 0x10010;
  ATOM nextAtom_ = 0xC000;
};

// The window, when it exists and belongs to `self`; else null with the last error
// set. Lock held.
std::shared_ptr<Window> ownWindow(HWND handle, ThreadState& self);

}  // namespace kernel::detail
