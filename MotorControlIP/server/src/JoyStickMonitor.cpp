/*
 * A worker thread takes at most one record per cycle from the button mailslot and hands presses to
 * the handler. `running_` gates the thread and `stop_` ends it. The `cycle_` mutex keeps
 * SetMonitoring and a cycle apart, so once a pause returns no press is delivered until monitoring
 * is switched on again. For the same reason the handler must not call SetMonitoring.
 */
#include "JoyStickMonitor.h"

#include "kernel/Debug.h"
#include "kernel/Synch.h"
#include "kernel/Thread.h"

namespace {

constexpr DWORD kCycleMs = 250;

}  // namespace

TJoyStickMonitor::TJoyStickMonitor(PressHandler onPress)
    : onPress_(std::move(onPress)),
      reader_(kButtonMailslot),
      buttonEvent_(CreateEvent(nullptr, TRUE, FALSE, kButtonEvent)),
      stop_(CreateEvent(nullptr, TRUE, FALSE, nullptr)),
      running_(CreateEvent(nullptr, TRUE, TRUE, nullptr)),
      thread_(CreateThread(nullptr, 0, Run, this, 0, nullptr)) {}

TJoyStickMonitor::~TJoyStickMonitor() {
  SetEvent(stop_.handle());
  WaitForSingleObject(thread_.handle(), INFINITE);
}

void TJoyStickMonitor::SetMonitoring(bool on) {
  std::lock_guard cycle(cycle_);
  if (on == monitoring_) return;
  if (on) {
    TBtnMsg record{};
    int error = 0;
    while (reader_.read(record, error) == 1) {}
    SetEvent(running_.handle());
  } else {
    ResetEvent(running_.handle());
  }
  monitoring_ = on;
}

DWORD TJoyStickMonitor::Run(void* self) {
  static_cast<TJoyStickMonitor*>(self)->Execute();
  return 0;
}

void TJoyStickMonitor::Execute() {
  const HANDLE wake[] = {stop_.handle(), running_.handle()};
  // With both events set the wait reports the lower index, so `stop_` wins.
  while (WaitForMultipleObjects(2, wake, FALSE, INFINITE) != WAIT_OBJECT_0) {
    Cycle();
    if (WaitForSingleObject(stop_.handle(), kCycleMs) == WAIT_OBJECT_0) return;
  }
}

void TJoyStickMonitor::Cycle() {
  std::lock_guard cycle(cycle_);
  // The thread may have passed the wait on `running_` just before a pause took the lock.
  if (!monitoring_) return;
  try {
    TBtnMsg record{};
    int error = 0;
    if (reader_.read(record, error) != 1) return;
    if (record.down == 1) onPress_(record.button, record.time);
    DbgPrint("Joystick button %d %s event at %x\n", record.button, record.down ? "down" : "up", record.time);
  } catch (const std::exception& e) { DbgPrint("TJoystickMonitor's thread had exception %s", e.what()); }
}
