/*
 * Traces a failed check, then asks a replaceable policy whether to go on; a Stop answer becomes an
 * exception.
 */
#include "ui/FailedCheck.h"

#include <mutex>
#include <stdexcept>
#include <utility>

#include "trace/Trace.h"
#include "ui/DialogService.h"

namespace ui {
namespace {

std::mutex policyLock;
FailedCheckPolicy installed;

CheckAnswer askInABox(const std::string& line) {
  const std::string text = line + "\nPress [Y]es to terminate, [N]o to continue and [C]ancel to Debug";
  switch (msgBox(text, vbYesNoCancel | vbQuestion, "_ASSERTE: ")) {
    case vbNo: return CheckAnswer::Continue;
    case vbCancel: return CheckAnswer::Debug;
    default: return CheckAnswer::Stop;
  }
}

FailedCheckPolicy current() {
  std::lock_guard guard(policyLock);
  // Returns a copy, so the lock is released before the policy runs and a policy may itself call
  // setFailedCheckPolicy.
  return installed ? installed : askInABox;
}

}  // namespace

FailedCheckPolicy setFailedCheckPolicy(FailedCheckPolicy policy) {
  std::lock_guard guard(policyLock);
  // An empty policy brings the message box back. The former one is returned, so the caller can
  // restore it.
  return std::exchange(installed, std::move(policy));
}

void failedCheck(const char* expression, const char* file, int line) {
  const std::string where = std::string(file) + "/" + std::to_string(line);
  const std::string checkLine = std::string(expression) + " @ " + where;
  trace::line(checkLine);
  // Debug returns to the caller just as Continue does.
  if (current()(checkLine) == CheckAnswer::Stop)
    throw std::runtime_error(std::string(expression) + " failed - " + where);
}

}  // namespace ui
