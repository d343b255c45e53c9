#pragma once
// The engine's thread that reads the joystick program's button records, one per 250 ms,
// and hands every press on.
#include <atomic>
#include <functional>
#include <mutex>

#include "motorlink/JoystickContention.h"
#include "motorlink/TnComm.h"

class TJoyStickMonitor {
 public:
  // (button number, the writer's time stamp), called on the monitor's thread.
  using PressHandler = std::function<void(int button, DWORD timeStamp)>;

  // Owns the button mailslot from here on (throws the reader's error when another
  // engine holds it) and starts monitoring.
  explicit TJoyStickMonitor(PressHandler onPress);
  ~TJoyStickMonitor();
  TJoyStickMonitor(const TJoyStickMonitor&) = delete;
  TJoyStickMonitor& operator=(const TJoyStickMonitor&) = delete;

  // Pauses between two cycles; switching on again drops the records written meanwhile.
  void SetMonitoring(bool on);
  bool Monitoring() const { return monitoring_; }

 private:
  static DWORD Run(void* self);
  void Execute();
  void Cycle();

  PressHandler onPress_;
  TMailslotReader<TBtnMsg> reader_;
  HandleOwner buttonEvent_;
  HandleOwner stop_;
  HandleOwner running_;
  std::mutex cycle_;
  std::atomic<bool> monitoring_{true};
  HandleOwner thread_;
};
