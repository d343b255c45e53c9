/*
 * Lets a run wait while events are still served, and holds small helpers for rereading rows and
 * reporting errors.
 */
#include "vornrun/RunContext.h"

#include "com/ComError.h"
#include "dao/Recordset.h"
#include "kernel/Clock.h"
#include "ui/Events.h"
#include "ui/Timer.h"

namespace vornrun {

RunContext::RunContext(RunWindowPort& window) : window(window), serveEvents(&ui::doEventsThenWait) {}

void RunContext::waitWhile(const std::function<bool()>& waiting) {
  if (!waiting()) return;
  // The timer's handler is empty; its ticks wake a sleeping event wait so the condition is tested
  // again.
  ui::Timer tick;
  tick.setInterval(100);
  tick.onTimer = [] {};
  do { serveEvents(); } while (waiting());
}

void RunContext::waitFor(std::uint64_t milliseconds) {
  const auto end = kernel::clock().now() + milliseconds;
  waitWhile([end] { return kernel::clock().now() < end; });
}

void reread(dao::Recordset& rs) {
  // Requery goes back to the first row, so the position is kept and restored.
  const long ordinal = rs.AbsolutePosition();
  rs.Requery();
  rs.AbsolutePosition(ordinal);
}

long errorNumber(const std::exception& error) {
  // Without a VB number the HRESULT is reported.
  if (auto* com = dynamic_cast<const com::ComError*>(&error)) return com->vbNumber() ? com->vbNumber() : com->hr();
  return 0;
}

std::string errorText(const std::exception& error) {
  if (auto* com = dynamic_cast<const com::ComError*>(&error)) return com->description();
  return error.what();
}

}  // namespace vornrun
