/*
 * Chooses the controller's TCP port from an environment variable, falling back to the default when
 * it is unset or unusable.
 */
#include "motion/Wire.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace motion {

std::uint16_t controllerPort() {
  const char* text = std::getenv("TARNEX_6K_PORT");
  if (!text) return kDefaultPort;
  std::string_view view(text);
  std::uint16_t port = 0;
  auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), port);
  // The whole text must be a number from 1 to 65535: "80x" stops early, "70000" overflows, and
  // both give the default.
  return error == std::errc() && end == view.data() + view.size() && port != 0 ? port : kDefaultPort;
}

}  // namespace motion
