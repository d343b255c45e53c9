// Hostile joystick script files: every line is either a step or the error that names it.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "joystick/ScriptedBackend.h"
#include "trace/Trace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    auto steps = joystick::parseJoystickScript(std::string_view(reinterpret_cast<const char*>(data), size));
    for (std::size_t i = 1; i < steps.size(); ++i)
      if (steps[i].atMs < steps[i - 1].atMs) trace::checkFailed("script steps out of time order");
  } catch (const std::runtime_error&) {}
  return 0;
}
