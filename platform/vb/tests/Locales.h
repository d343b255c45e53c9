#pragma once
// Runs a check under the C locale and under de_DE, whose decimal point is a comma.
#include <gtest/gtest.h>

#include <clocale>
#include <locale>

namespace vb::testing {

template <class Check>
void inEachLocale(Check&& check) {
  for (const char* name : {"C", "de_DE.UTF-8"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(std::setlocale(LC_ALL, name), nullptr) << name << " is not installed";
    std::locale::global(std::locale(name));
    check();
  }
  std::setlocale(LC_ALL, "C");
  std::locale::global(std::locale::classic());
}

}  // namespace vb::testing
