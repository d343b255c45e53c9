/*
 * Runs a callback so that what it throws ends as a critical message box, or as a trace line when
 * the box itself throws.
 */
#include "ui/SlotGuard.h"

#include <exception>

#include "trace/Trace.h"
#include "ui/DialogService.h"

namespace ui {

void runGuarded(const std::function<void()>& body) noexcept {
  std::string text;
  try {
    body();
    return;
  } catch (const std::exception& e) { text = e.what(); } catch (...) {
    text = "Unknown error";
  }
  try {
    msgBox(text, vbCritical);
  } catch (...) { trace::printf("Error not shown: %s", text.c_str()); }
}

}  // namespace ui
