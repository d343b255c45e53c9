/*
 * Implements events on a State held in the object itself or in shared memory, with state_ pointing
 * at the one in use. set, reset and pulse go through change, which alters it under its lock,
 * publishes it and then wakes waiters; signalledFor and take settle which of them get through.
 */
#include "Event.h"

#include "kernel/Synch.h"

namespace kernel::detail {

Event::Event(bool manualReset, bool initialState) : state_(&local_) {
  local_.signalled = initialState;
  local_.manualReset = manualReset;
}

Event::Event(std::unique_ptr<SharedObject> shared)
    : SharedWaitable(std::move(shared)), state_(static_cast<State*>(shared_->state())) {}

template <class F>
void Event::change(F&& f) {
  lockState();
  f(*state_);
  publish();
  unlockState();
  wakeWaiters();
}

void Event::set() {
  change([](State& s) { s.signalled = 1; });
}

void Event::reset() {
  change([](State& s) { s.signalled = 0; });
}

void Event::pulse() {
  change([](State& s) {
    s.signalled = 0;
    ++s.pulses;
  });
}

std::uint32_t Event::waitMark() {
  lockState();
  auto mark = state_->pulses;
  unlockState();
  return mark;
}

bool Event::signalledFor(DWORD, std::uint32_t mark) {
  const State& s = *state_;
  if (s.signalled) return true;
  // A wait begun at mark 3 is released once pulses reaches 4. With auto-reset, that lasts only
  // until one take sets pulseTaken to 4.
  return s.pulses != mark && (s.manualReset || s.pulseTaken != s.pulses);
}

DWORD Event::take(DWORD, std::uint32_t) {
  State& s = *state_;
  if (s.manualReset) return WAIT_OBJECT_0;
  if (s.signalled) {
    s.signalled = 0;
  } else {
    s.pulseTaken = s.pulses;
  }
  publish();
  return WAIT_OBJECT_0;
}

void Event::watch() { watchShared(false); }

}  // namespace kernel::detail
