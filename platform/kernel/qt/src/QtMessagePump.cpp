#include "kernel/QtMessagePump.h"

#include <QAbstractEventDispatcher>
#include <atomic>
#include <mutex>

#include "kernel/Window.h"

namespace kernel {

// Shared with the wake handler, which other threads call: it asks the pump's thread to
// pump once, and never touches a pump that is gone.
struct QtMessagePump::Relay {
  std::mutex lock;
  QtMessagePump* pump = nullptr;
  std::atomic<bool> requested{false};

  void wake() {
    if (requested.exchange(true)) return;
    std::lock_guard guard(lock);
    if (pump)
      QMetaObject::invokeMethod(
          pump, [p = pump] { p->pump(); }, Qt::QueuedConnection);
  }
};

QtMessagePump::QtMessagePump(QObject* parent) : QObject(parent), relay_(std::make_shared<Relay>()) {
  relay_->pump = this;
  SetMessageQueueWakeHandler([relay = relay_] { relay->wake(); });
  if (auto* loop = QAbstractEventDispatcher::instance(thread())) {
    connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, [] { SetMessageQueueIdle(TRUE); });
    connect(loop, &QAbstractEventDispatcher::awake, this, [] { SetMessageQueueIdle(FALSE); });
  }
  relay_->wake();  // what arrived before the pump existed
}

QtMessagePump::~QtMessagePump() {
  SetMessageQueueIdle(FALSE);
  SetMessageQueueWakeHandler({});
  std::lock_guard guard(relay_->lock);
  relay_->pump = nullptr;
}

void QtMessagePump::pump() {
  relay_->requested = false;
  MSG message;
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
}

}  // namespace kernel
