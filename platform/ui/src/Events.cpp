/*
 * Runs the pending Qt events, optionally blocking until another arrives.
 */
#include "ui/Events.h"

#include <QCoreApplication>
#include <memory>

#include "kernel/QtMessagePump.h"

namespace ui {

void doEvents() { QCoreApplication::processEvents(); }

void doEventsThenWait() {
  ensureMessagePump();
  doEvents();
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void ensureMessagePump() {
  // Made on first use, one for each thread, and kept until that thread ends.
  thread_local std::unique_ptr<kernel::QtMessagePump> pump;
  if (!pump) pump = std::make_unique<kernel::QtMessagePump>();
}

}  // namespace ui
