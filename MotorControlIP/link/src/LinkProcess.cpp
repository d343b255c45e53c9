/*
 * Keeps the connection, mutex and start-up marker of a process, and lets the newest LinkProcess
 * stand in as the current one.
 */
#include <atomic>

#include "motorlink/CompumotorUtil.h"
#include "kernel/Synch.h"

namespace {

std::atomic<LinkProcess*> installed = nullptr;

}  // namespace

LinkProcess::LinkProcess() : previous_(installed.exchange(this)) {
  commandLock_ = CreateMutex(nullptr, FALSE, "MutexCompUtil");
  if (!commandLock_) commandLockError_ = GetLastError();
}

LinkProcess::~LinkProcess() {
  // Bringing back the previous one requires nested instances to end in reverse order.
  installed = previous_;
  connection = nullptr;
  for (HANDLE handle : {commandLock_, startupMarker})
    if (handle) CloseHandle(handle);
}

LinkProcess& LinkProcess::current() {
  if (LinkProcess* process = installed) return *process;
  // The process's own lives until the process ends.
  static LinkProcess* own = new LinkProcess;
  return *own;
}
