/*
 * Runs a callback once after a delay, as work scheduled on the shared dispatcher. Start replaces a
 * run still pending, and Cancel withdraws it.
 */
#include "kernel/CTimer.h"

#include "Dispatcher.h"
#include "kernel/Clock.h"

#include <utility>

using kernel::detail::Dispatcher;

CTimer::~CTimer() {
  Cancel();
  std::uint64_t last;
  {
    std::lock_guard lock(mutex_);
    last = last_;
  }
  // pending_ is already 0 once a run has begun, so last_ is what still names that run.
  Dispatcher::instance().cancel(last, true);
}

void CTimer::SetCallback(Callback callback, void* context) {
  std::lock_guard lock(mutex_);
  callback_ = callback;
  context_ = context;
}

void CTimer::Start(ULONG milliseconds) {
  auto& dispatcher = Dispatcher::instance();
  std::lock_guard lock(mutex_);
  if (pending_) dispatcher.cancel(pending_, false);
  cancelled_ = false;
  const auto start = ++starts_;
  pending_ = last_ = dispatcher.schedule(kernel::clock().now() + milliseconds, [this, start] { expire(start); });
}

bool CTimer::Cancel() {
  std::uint64_t pending;
  {
    std::lock_guard lock(mutex_);
    pending = std::exchange(pending_, 0);
    cancelled_ = true;
  }
  return pending && Dispatcher::instance().cancel(pending, false);
}

bool CTimer::Cancelled() const {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

void CTimer::expire(std::uint64_t start) {
  Callback callback;
  void* context;
  {
    std::lock_guard lock(mutex_);
    // A run of an earlier start may get here after a new Start; it must not clear the new run's
    // id.
    if (start == starts_) pending_ = 0;
    callback = callback_;
    context = context_;
  }
  // Called with mutex_ released, so the callback may start or cancel this timer.
  if (callback) callback(context);
}
