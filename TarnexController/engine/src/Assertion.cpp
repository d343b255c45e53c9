#include "engine/Assertion.h"

#include <filesystem>
#include <stdexcept>

#include "trace/Trace.h"
#include "ui/DialogService.h"

namespace controller {

void assertFailed(const char* expression, const char* file, int line) {
  const std::string name = std::filesystem::path(file).filename().string();
  const std::string where = std::string(expression) + " @ " + name + "/" + std::to_string(line);
  switch (ui::msgBox(where + "\nPress [Y]es to terminate, [N]o to continue and [C]ancel to Debug",
                     ui::vbYesNoCancel | ui::vbQuestion, "_ASSERTE: ")) {
    case ui::vbYes:
      throw std::runtime_error(std::string(expression) + " failed - " + name + "/" + std::to_string(line));
    case ui::vbCancel: trace::printf("_ASSERTE: %s (no debugger to break into)\n", where.c_str()); break;
    default: break;
  }
}

}  // namespace controller
