#pragma once
// Runs a check under the C locale and under de_DE, whose decimal point is a comma.
#include <gtest/gtest.h>

#include <clocale>
#include <locale>

namespace vb::testing {

// Puts the C locale back however the check ends.
struct ClassicLocaleAfter {
  ~ClassicLocaleAfter() {
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
  }
};

template <class Check>
void inEachLocale(Check&& check) {
  ClassicLocaleAfter restore;
  struct Locale {
    const char* name;
    const char* point;
  };
  for (Locale locale : {Locale{"C", "."}, Locale{"de_DE.UTF-8", ","}}) {
    SCOPED_TRACE(locale.name);
    ASSERT_NE(std::setlocale(LC_ALL, locale.name), nullptr) << locale.name << " is not installed";
    std::locale::global(std::locale(locale.name));
    ASSERT_STREQ(std::localeconv()->decimal_point, locale.point);
    check();
  }
}

}  // namespace vb::testing
