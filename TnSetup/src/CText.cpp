/*
 * Formats and parses numbers with the C locale's rules. The variadic functions switch the calling
 * thread's locale for the length of the call, while the two converters pass the locale as an
 * argument and switch nothing.
 */
#include "CText.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace setup {
namespace {

locale_t cLocale() {
  // Created at the first call and kept for the life of the process.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

// Uses the C locale on this thread while it lives.
class CLocaleScope {
 public:
  // uselocale affects the calling thread alone and returns the locale that the destructor puts
  // back.
  CLocaleScope() : previous_(uselocale(cLocale())) {}
  ~CLocaleScope() { uselocale(previous_); }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t previous_;
};

}  // namespace

std::string cFormatted(const char* format, ...) {
  CLocaleScope scope;
  va_list arguments;
  va_start(arguments, format);
  // The measuring pass uses up its argument list, so the writing pass needs a copy taken
  // beforehand.
  va_list again;
  va_copy(again, arguments);
  std::string text(static_cast<std::size_t>(std::vsnprintf(nullptr, 0, format, arguments)), '\0');
  va_end(arguments);
  std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

int cScanned(const char* text, const char* format, ...) {
  CLocaleScope scope;
  va_list arguments;
  va_start(arguments, format);
  const int converted = std::vsscanf(text, format, arguments);
  va_end(arguments);
  return converted;
}

double cToDouble(const char* text, const char** end) {
  char* stop = nullptr;
  const double value = strtod_l(text, &stop, cLocale());
  *end = stop;
  return value;
}

long long cToInteger(const char* text, const char** end) {
  char* stop = nullptr;
  // Base 10 is fixed, so "0x10" yields 0 and stops at the x.
  const long long value = strtoll_l(text, &stop, 10, cLocale());
  *end = stop;
  return value;
}

}  // namespace setup
