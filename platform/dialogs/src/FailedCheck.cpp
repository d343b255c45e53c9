/*
 * Turns a failed expression or HRESULT into one line of text, traces it, and asks the installed
 * policy, or else a message box, what to do. Both entry points meet in check, which throws for
 * Stop and returns for the other answers.
 */
#include "ui/FailedCheck.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "trace/Trace.h"
#include "ui/DialogService.h"

namespace ui {
namespace {

std::mutex policyLock;
FailedCheckPolicy installed;

CheckAnswer askInABox(const std::string& title, const std::string& line) {
  const std::string text = line + "\nPress [Y]es to terminate, [N]o to continue and [C]ancel to Debug";
  // The style names no default button, so the headless service answers Yes and the check throws.
  switch (msgBox(text, vbYesNoCancel | vbQuestion, title)) {
    case vbNo: return CheckAnswer::Continue;
    case vbCancel: return CheckAnswer::Debug;
    default: return CheckAnswer::Stop;
  }
}

CheckAnswer ask(const std::string& title, const std::string& line) {
  FailedCheckPolicy policy;
  {
    std::lock_guard guard(policyLock);
    // The policy is copied and called without the lock, so it may itself install another or run
    // into a failed check.
    policy = installed;
  }
  return policy ? policy(line) : askInABox(title, line);
}

// Asks about `line`, "what @ where"; Stop throws "what failed - where".
void check(const std::string& title, const std::string& what, const std::string& where) {
  const std::string line = what + " @ " + where;
  trace::line(line);
  switch (ask(title, line)) {
    case CheckAnswer::Stop: throw std::runtime_error(what + " failed - " + where);
    case CheckAnswer::Debug: trace::printf("%s%s (no debugger to break into)\n", title.c_str(), line.c_str()); break;
    case CheckAnswer::Continue: break;
  }
}

}  // namespace

FailedCheckPolicy setFailedCheckPolicy(FailedCheckPolicy policy) {
  std::lock_guard guard(policyLock);
  return std::exchange(installed, std::move(policy));
}

void failedCheck(const char* expression, const char* file, int line) {
  check("_ASSERTE: ", expression, std::string(file) + "/" + std::to_string(line));
}

HRESULT hrCheck(HRESULT hr, const char* call, const char* file, int line) {
  // Every success code passes without a question, S_FALSE included.
  if (SUCCEEDED(hr)) return hr;
  const std::string message = com::systemMessage(hr);
  char text[512];
  if (message.empty()) {
    // Going through 32 bits first keeps a negative hr from being sign-extended where long has 64:
    // 80004005, not FFFFFFFF80004005.
    std::snprintf(text, sizeof text, "(%s) Error: %lX (%ld)", call,
                  static_cast<unsigned long>(static_cast<std::uint32_t>(hr)), static_cast<long>(hr));
  } else {
    std::snprintf(text, sizeof text, "'%s': %s", call, message.c_str());
  }
  check("HRCHECK: ", text, std::filesystem::path(file).stem().string() + "/" + std::to_string(line));
  return hr;
}

}  // namespace ui
