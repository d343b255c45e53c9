#pragma once
// Numbers as text in the C locale, whatever the user's locale: what the registry stores.
#include <string>

namespace setup {

// printf-style text with "." as the decimal point.
std::string cFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
// sscanf with "." as the decimal point.
int cScanned(const char* text, const char* format, ...) __attribute__((format(scanf, 2, 3)));
// strtod and strtol with "." as the decimal point: leading blanks skipped, `end` past the
// number (at `text` when there is none).
double cToDouble(const char* text, const char** end);
long long cToInteger(const char* text, const char** end);

}  // namespace setup
