/*
 * Gives a thread a queue of posted messages, sent messages and timers, and builds the Win32
 * message calls on it. Posted messages wait for PeekMessage. A sent one blocks its sender until
 * the owner runs it in runOneSend, while peeking or while waiting in SendMessage itself. Timers
 * expire through the dispatcher and are only marked due; their WM_TIMER is made up when peeked.
 * The kernel lock guards the queues, while window procedures, timer procedures and wake handlers
 * run without it.
 */
#include "MessageQueue.h"

#include <algorithm>

#include "Dispatcher.h"
#include "Wait.h"
#include "WindowTable.h"
#include "kernel/Clock.h"
#include "kernel/Synch.h"

namespace kernel::detail {

namespace {

// Needs the kernel lock, under which the sender tests `done` and then reads the result.
void complete(SentMessage& message, LRESULT result) {
  message.result = result;
  message.done = true;
  Engine::instance().wake(*message.sender);
}

// A null window matches any, and 0 with 0 turns the range off. Otherwise both ends count: 10 to 20
// takes 20 but not 21.
bool matches(const MSG& message, HWND window, UINT filterMin, UINT filterMax) {
  if (window && message.hwnd != window) return false;
  return (filterMin == 0 && filterMax == 0) || (message.message >= filterMin && message.message <= filterMax);
}

}  // namespace

MessageQueue& MessageQueue::of(ThreadState& thread) {
  if (!thread.queue) thread.queue = std::make_shared<MessageQueue>(thread);
  return *thread.queue;
}

void MessageQueue::wakeOwner() {
  if (!owner_.running) Engine::instance().wake(owner_);
}

DWORD MessageQueue::post(const MSG& message) {
  if (closed_) return ERROR_INVALID_WINDOW_HANDLE;
  if (posted_.size() >= MESSAGE_QUEUE_LIMIT) return ERROR_NOT_ENOUGH_QUOTA;
  posted_.push_back(message);
  wakeOwner();
  return 0;
}

// Has no length limit, unlike post. After false nobody will complete the message, so the sender
// must not wait for it.
bool MessageQueue::send(const std::shared_ptr<SentMessage>& message) {
  if (closed_) return false;
  sent_.push_back(message);
  wakeOwner();
  return true;
}

bool MessageQueue::hasInput(DWORD wakeMask) const {
  return ((wakeMask & QS_SENDMESSAGE) && !sent_.empty()) ||
         ((wakeMask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) && !posted_.empty()) ||
         ((wakeMask & QS_TIMER) && std::any_of(timers_.begin(), timers_.end(), [](auto& t) { return t.due; }));
}

// Posted messages come first, so a due timer shows up only when none of them matches. Without
// `remove` the next peek can find the same message again.
std::optional<MSG> MessageQueue::peek(HWND window, UINT filterMin, UINT filterMax, bool remove) {
  for (auto it = posted_.begin(); it != posted_.end(); ++it) {
    if (matches(*it, window, filterMin, filterMax)) {
      MSG message = *it;
      if (remove) posted_.erase(it);
      return message;
    }
  }
  return peekTimer(window, filterMin, filterMax, remove);
}

// A timer has one due flag, not a message per expiry: three expiries while the thread is busy give
// a single WM_TIMER.
std::optional<MSG> MessageQueue::peekTimer(HWND window, UINT filterMin, UINT filterMax, bool remove) {
  for (auto& timer : timers_) {
    const MSG message{timer.window, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.procedure), GetTickCount()};
    if (timer.due && matches(message, window, filterMin, filterMax)) {
      if (remove) timer.due = false;
      return message;
    }
  }
  return std::nullopt;
}

// Sent messages stay, because their senders are still waiting; runOneSend completes them with 0
// when it no longer finds the window.
void MessageQueue::dropMessagesFor(HWND window) {
  std::erase_if(posted_, [window](const MSG& message) { return message.hwnd == window; });
  std::erase_if(timers_, [window](const Timer& timer) { return timer.window == window; });
}

// Replaces a timer with the same window and id. The new serial keeps them apart: the old timer's
// scheduled expiry no longer finds its own serial, so it cannot fire the new one early.
std::uint64_t MessageQueue::setTimer(HWND window, UINT_PTR id, TIMERPROC procedure) {
  killTimer(window, id);
  timers_.push_back({window, id, procedure, nextTimerSerial_});
  return nextTimerSerial_++;
}

bool MessageQueue::hasTimer(HWND window, UINT_PTR id, TIMERPROC procedure) const {
  return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& timer) {
    return timer.window == window && timer.id == id && (!procedure || timer.procedure == procedure);
  });
}

bool MessageQueue::killTimer(HWND window, UINT_PTR id) {
  return std::erase_if(timers_, [&](const Timer& timer) { return timer.window == window && timer.id == id; }) > 0;
}

bool MessageQueue::timerExpired(std::uint64_t serial) {
  auto timer = std::find_if(timers_.begin(), timers_.end(), [serial](auto& t) { return t.serial == serial; });
  if (timer == timers_.end()) return false;
  timer->due = true;
  wakeOwner();
  return true;
}

// Entered and left with `lock` held, which is released around the procedure so that it can post,
// send and peek. True means a message was taken, even if its window is gone, so callers can loop
// until false.
bool MessageQueue::runOneSend(std::unique_lock<std::mutex>& lock) {
  if (sent_.empty()) return false;
  auto message = sent_.front();
  sent_.pop_front();
  auto window = WindowTable::instance().find(message->message.hwnd);
  if (!window) {
    complete(*message, 0);
    return true;
  }
  LRESULT result = 0;
  lock.unlock();
  try {
    const MSG& m = message->message;
    result = window->procedure(m.hwnd, m.message, m.wParam, m.lParam);
  } catch (...) {
    // The sender is completed even when the procedure throws, or it would wait forever. The lock
    // is taken back first, as complete and the caller rely on it.
    lock.lock();
    complete(*message, 0);
    throw;
  }
  lock.lock();
  complete(*message, result);
  return true;
}

// Takes the kernel lock itself, so the caller must not hold it. Waiting senders get 0, and later
// posts and sends are refused through closed_.
void MessageQueue::shutdown() {
  std::lock_guard lock(Engine::instance().mutex());
  closed_ = true;
  WindowTable::instance().destroyAllOf(owner_);
  for (auto& message : sent_) complete(*message, 0);
  sent_.clear();
  posted_.clear();
  timers_.clear();
  wakeHandler_ = nullptr;
}

}  // namespace kernel::detail

using namespace kernel::detail;

namespace {

// Runs `f` (lock held) on the window's queue, then the queue's wake handler
// without the lock.
template <class F>
bool deliver(const std::shared_ptr<Window>& window, F&& f) {
  std::function<void()> wake;
  bool delivered;
  {
    std::lock_guard lock(Engine::instance().mutex());
    delivered = f(*window->queue);
    // Copied under the lock, since the owner may replace or clear its handler before the call
    // below.
    if (delivered) wake = window->queue->wakeHandler();
  }
  if (wake) wake();
  return delivered;
}

std::shared_ptr<Window> findWindow(HWND handle) {
  std::lock_guard lock(Engine::instance().mutex());
  auto window = WindowTable::instance().find(handle);
  if (!window) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return window;
}

}  // namespace

BOOL PostMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  auto window = findWindow(handle);
  if (!window) return FALSE;
  DWORD error = 0;
  const MSG posted{handle, message, wParam, lParam, GetTickCount()};
  if (!deliver(window, [&](MessageQueue& queue) { return (error = queue.post(posted)) == 0; })) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}

LRESULT SendMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  auto& engine = Engine::instance();
  auto& self = engine.current();
  auto window = findWindow(handle);
  if (!window) return 0;
  // A message to the thread's own window is a plain call, ahead of anything pending in the queue.
  if (window->owner == &self) return window->procedure(handle, message, wParam, lParam);

  auto sent =
      std::make_shared<SentMessage>(SentMessage{{handle, message, wParam, lParam, GetTickCount()}, 0, false, &self});
  if (!deliver(window, [&](MessageQueue& queue) { return queue.send(sent); })) return 0;
  std::unique_lock lock(engine.mutex());
  auto& own = MessageQueue::of(self);
  while (!sent->done) {
    // Serves sends to this thread while it waits; otherwise two threads sending to each other
    // would both block forever.
    if (!own.runOneSend(lock)) engine.block(lock, self, std::nullopt);
  }
  return sent->result;
}

BOOL PeekMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  auto& engine = Engine::instance();
  auto& self = engine.current();
  std::unique_lock lock(engine.mutex());
  auto& queue = MessageQueue::of(self);
  // Sent messages run here and are not returned to the caller. Each run releases the lock, so more
  // may have arrived by its end.
  while (queue.runOneSend(lock)) {}
  auto found = queue.peek(window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0);
  if (!found) return FALSE;
  if (message) *message = *found;
  return TRUE;
}

LRESULT DispatchMessage(const MSG* message) {
  if (!message) return 0;
  auto& engine = Engine::instance();
  auto& self = engine.current();
  // A timer's procedure travels in lParam. It is called only while the timer still exists, so one
  // killed between peek and dispatch does nothing.
  if (message->message == WM_TIMER && message->lParam) {
    auto procedure = reinterpret_cast<TIMERPROC>(message->lParam);
    {
      std::lock_guard lock(engine.mutex());
      if (!MessageQueue::of(self).hasTimer(message->hwnd, message->wParam, procedure))
        return 0;  // only a timer of this thread calls its procedure
    }
    procedure(message->hwnd, WM_TIMER, message->wParam, GetTickCount());
    return 0;
  }
  auto window = findWindow(message->hwnd);
  if (!window || window->owner != &self) return 0;
  return window->procedure(message->hwnd, message->message, message->wParam, message->lParam);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask) {
  if (waitAll) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  auto& self = Engine::instance().current();
  return waitForHandles(count, handles, false, milliseconds, [&] { return MessageQueue::of(self).hasInput(wakeMask); });
}

void SetMessageQueueIdle(BOOL idle) {
  auto& engine = Engine::instance();
  auto& self = engine.current();
  std::lock_guard lock(engine.mutex());
  engine.setIdleOutside(self, idle != FALSE);
}

namespace {

// Makes the timer's WM_TIMER due in `elapse` ms, and again each `elapse` ms after it
// became due, while the timer keeps its serial.
void armTimer(const std::weak_ptr<MessageQueue>& queue, std::uint64_t serial, UINT elapse) {
  // The queue is held weakly, so a pending expiry does not keep it alive. The chain of expiries
  // ends when the queue is gone or no longer knows the serial.
  Dispatcher::instance().schedule(kernel::clock().now() + elapse, [queue, serial, elapse] {
    auto owner = queue.lock();
    if (!owner) return;
    std::function<void()> wake;
    {
      std::lock_guard lock(Engine::instance().mutex());
      if (!owner->timerExpired(serial)) return;
      wake = owner->wakeHandler();
    }
    armTimer(queue, serial, elapse);
    if (wake) wake();
  });
}

}  // namespace

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
  auto& engine = Engine::instance();
  auto& self = engine.current();
  elapse = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  std::shared_ptr<MessageQueue> queue;
  std::uint64_t serial;
  {
    std::lock_guard lock(engine.mutex());
    if (window && !ownWindow(window, self)) return 0;
    queue = MessageQueue::of(self).shared();
    // Without a window, `id` counts only if it names an existing thread timer, which is then
    // replaced; otherwise a new id is picked.
    if (!window && !queue->hasTimer(nullptr, id)) id = queue->newThreadTimerId();
    serial = queue->setTimer(window, id, procedure);
  }
  armTimer(queue, serial, elapse);
  // 0 means failure, so a window timer set with id 0 returns 1, though it is stored under 0.
  return window && id == 0 ? 1 : id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
  auto& engine = Engine::instance();
  auto& self = engine.current();
  std::lock_guard lock(engine.mutex());
  // An expiry not yet peeked goes too, since the due flag is part of the timer.
  if (!MessageQueue::of(self).killTimer(window, id)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return TRUE;
}

// The handler runs on whichever thread delivered the message or timer expiry, not necessarily the
// owner's, and possibly on several at once.
void SetMessageQueueWakeHandler(std::function<void()> handler) {
  auto& engine = Engine::instance();
  auto& self = engine.current();
  std::lock_guard lock(engine.mutex());
  MessageQueue::of(self).setWakeHandler(std::move(handler));
}
