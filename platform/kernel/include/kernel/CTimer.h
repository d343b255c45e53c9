#pragma once
// A one-shot kernel timer: its callback runs once, at dispatch level, when the
// time it was started for has passed on the kernel clock.
#include <cstdint>
#include <mutex>

#include "base/WinTypes.h"

class CTimer {
 public:
  using Callback = void (*)(void* context);

  CTimer() = default;
  // Cancels, and waits for a callback that is running.
  ~CTimer();
  CTimer(const CTimer&) = delete;
  CTimer& operator=(const CTimer&) = delete;

  void SetCallback(Callback callback, void* context);
  // Starting again replaces the expiry still to come.
  void Start(ULONG milliseconds);
  // True when an expiry was still to come.
  bool Cancel();
  // Whether the timer was cancelled since it was last started.
  bool Cancelled() const;

 private:
  void expire(std::uint64_t start);

  mutable std::mutex mutex_;
  Callback callback_ = nullptr;
  void* context_ = nullptr;
  std::uint64_t pending_ = 0;
  std::uint64_t last_ = 0;
  std::uint64_t starts_ = 0;
  bool cancelled_ = false;
};
