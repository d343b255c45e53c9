#pragma once
#include <clocale>
#include <functional>
#include <string>

namespace setup_test {

// Runs `body` under a locale whose decimal point is a comma, when one is installed.
inline bool underCommaLocale(const std::function<void()>& body) {
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) return false;
  body();
  std::setlocale(LC_ALL, previous.c_str());
  return true;
}

}  // namespace setup_test
