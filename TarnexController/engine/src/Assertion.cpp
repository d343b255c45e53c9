/*
 * Passes a failed check to the user interface, with the source path cut to its file name.
 */
#include "engine/Assertion.h"

#include <filesystem>

#include "ui/FailedCheck.h"

namespace controller {

void assertFailed(const char* expression, const char* file, int line) {
  ui::failedCheck(expression, std::filesystem::path(file).filename().c_str(), line);
}

}  // namespace controller
