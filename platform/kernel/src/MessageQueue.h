#pragma once
// The message queue of one thread: posted messages and the messages other threads
// send to it. Members are called with the kernel lock held unless said otherwise.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "Engine.h"
#include "kernel/Window.h"

namespace kernel::detail {

// A message sent from one thread to another and the sender's wait for its result.
struct SentMessage {
  MSG message;
  LRESULT result = 0;
  bool done = false;
  ThreadState* sender;
};

class MessageQueue : public std::enable_shared_from_this<MessageQueue> {
 public:
  explicit MessageQueue(ThreadState& owner) : owner_(owner) {}

  // The queue of `thread`, made on first use.
  static MessageQueue& of(ThreadState& thread);
  std::shared_ptr<MessageQueue> shared() { return shared_from_this(); }

  // 0, or the error that kept the message out.
  DWORD post(const MSG& message);
  // False when the queue's thread has ended.
  bool send(const std::shared_ptr<SentMessage>& message);
  bool hasInput(DWORD wakeMask) const;
  std::optional<MSG> peek(HWND window, UINT filterMin, UINT filterMax, bool remove);
  // Also stops the window's timers.
  void dropMessagesFor(HWND window);

  // Starts or restarts a timer; returns the serial that its expiries name.
  std::uint64_t setTimer(HWND window, UINT_PTR id, TIMERPROC procedure);
  // A fresh id for a thread timer.
  UINT_PTR newThreadTimerId() { return nextThreadTimerId_++; }
  bool hasTimer(HWND window, UINT_PTR id, TIMERPROC procedure = nullptr) const;
  bool killTimer(HWND window, UINT_PTR id);
  // The timer's period is over: its WM_TIMER becomes due. False when the timer
  // was stopped or restarted since.
  bool timerExpired(std::uint64_t serial);

  // Runs one message sent to this queue, releasing the lock meanwhile; false when
  // none waits.
  bool runOneSend(std::unique_lock<std::mutex>& lock);

  std::function<void()> wakeHandler() const { return wakeHandler_; }
  void setWakeHandler(std::function<void()> handler) { wakeHandler_ = std::move(handler); }

  // The thread ends: its windows go, senders waiting on it get 0. Without the lock.
  void shutdown();

 private:
  struct Timer {
    HWND window;
    UINT_PTR id;
    TIMERPROC procedure;
    std::uint64_t serial;
    bool due = false;
  };

  void wakeOwner();
  std::optional<MSG> peekTimer(HWND window, UINT filterMin, UINT filterMax, bool remove);

  ThreadState& owner_;
  bool closed_ = false;
  std::deque<MSG> posted_;
  std::deque<std::shared_ptr<SentMessage>> sent_;
  std::function<void()> wakeHandler_;
  std::vector<Timer> timers_;
  std::uint64_t nextTimerSerial_ = 1;
  UINT_PTR nextThreadTimerId_ = 0x7FF0;
};

}  // namespace kernel::detail
