/*
 * Queues service routines on the dispatcher when an interrupt line is raised, with one connected
 * object per line number. raise looks the line up in a shared table and schedules serve under the
 * object's address, the key by which disconnect cancels it. The table holds weak pointers, so
 * whoever called connect owns the line.
 */
#include "InterruptLine.h"

#include <map>
#include <utility>

#include "Dispatcher.h"

namespace kernel::detail {

namespace {

std::mutex linesLock;
std::map<ULONG, std::weak_ptr<InterruptLine>> lines;

}  // namespace

std::shared_ptr<InterruptLine> InterruptLine::connect(ULONG line, CDevice::ServiceRoutine isr, void* context,
                                                      NTSTATUS& status) {
  std::lock_guard lock(linesLock);
  // operator[] adds an empty entry for a new line, which counts as expired and so as free.
  if (!lines[line].expired()) {
    status = STATUS_INSUFFICIENT_RESOURCES;
    return nullptr;
  }
  std::shared_ptr<InterruptLine> connected(new InterruptLine(line, isr, context));
  lines[line] = connected;
  status = STATUS_SUCCESS;
  return connected;
}

InterruptLine::InterruptLine(ULONG line, CDevice::ServiceRoutine isr, void* context)
    : line_(line), isr_(isr), context_(context) {}

InterruptLine::~InterruptLine() { disconnect(); }

void InterruptLine::raise(ULONG line) {
  std::shared_ptr<InterruptLine> connected;
  {
    std::lock_guard lock(linesLock);
    auto it = lines.find(line);
    if (it != lines.end()) connected = it->second.lock();
  }
  if (connected) connected->assertLine();
}

void InterruptLine::assertLine() {
  std::lock_guard state(stateLock_);
  if (stopping_ || std::exchange(asserted_, true)) return;
  Dispatcher::instance().schedule(
      0, [this] { serve(); }, this);
}

void InterruptLine::serve() {
  {
    std::lock_guard state(stateLock_);
    // Cleared before the routine starts, so an assertion made while it runs schedules another run.
    asserted_ = false;
  }
  std::lock_guard lock(lock_);
  isr_(context_);
}

void InterruptLine::disconnect() {
  {
    std::lock_guard lock(linesLock);
    auto it = lines.find(line_);
    // Expired entries count too, because in the destructor the weak pointer can no longer be
    // locked.
    if (it != lines.end() && (it->second.expired() || it->second.lock().get() == this)) lines.erase(it);
  }
  {
    std::lock_guard state(stateLock_);
    // Set before cancelAll, so that no run is scheduled after the cancelling.
    stopping_ = true;
  }
  Dispatcher::instance().cancelAll(this);
}

bool InterruptLine::synchronize(CDevice::SynchronizeRoutine routine, void* context) {
  std::lock_guard lock(lock_);
  return routine(context);
}

}  // namespace kernel::detail
