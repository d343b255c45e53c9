/*
 * Holds slopes and intercepts in memory and exchanges them with the registry as text, two values
 * per resolution. Construction fills in the fallbacks and then reads, so the table is usable even
 * when the key cannot be opened. Setters change memory alone; Write carries the changes to the
 * registry. Read and Write clear their own log first, so a log describes the latest pass.
 */
#include "V1SlopeInterceptTable.h"

#include <cctype>
#include <cmath>

#include "CText.h"
#include "SetupMessages.h"
#include "V1Registry.h"

namespace setup {
namespace {

// Indexes count from 0 and value names from 1: index 0 gives "V1SlopeRes1".
std::string valueName(const char* stem, int res) { return cFormatted("%s%d", stem, res + 1); }

bool validIndex(int res) { return res >= 0 && res < V1SlopeInterceptTable::kResolutions; }

// The stored number, else the fallback with a line in `log`.
double readValue(HKEY key, const std::string& name, double fallback, std::vector<std::string>& log) {
  std::string text;
  LONG status = ReadRegistryText(key, name, text);
  double value = fallback;
  // A failed parse leaves `value` at the fallback, and its status joins the registry failures in
  // the one log line below.
  if (status == ERROR_SUCCESS && !ParseStoredNumber(text, value)) status = ERROR_INVALID_DATA;
  if (status != ERROR_SUCCESS)
    log.push_back(cFormatted("Error reading registry value %s: %s", name.c_str(), RegistryMessage(status).c_str()));
  return value;
}

void writeValue(HKEY key, const std::string& name, double value, std::vector<std::string>& log) {
  // "%lf" keeps six decimals, so 0.5 is stored as "0.500000" and one third reads back as 0.333333.
  const std::string text = cFormatted("%lf", value);
  if (const LONG status = WriteRegistryText(key, name, text); status != ERROR_SUCCESS)
    log.push_back(cFormatted("Error writing registry value %s=%s: %s", name.c_str(), text.c_str(),
                             RegistryMessage(status).c_str()));
}

}  // namespace

bool ParseStoredNumber(const std::string& text, double& value) {
  const char* end = nullptr;
  const double number = cToDouble(text.c_str(), &end);
  // An unmoved end pointer means that no number was found, as with an empty text.
  if (end == text.c_str()) return false;
  while (*end && std::isspace(static_cast<unsigned char>(*end))) ++end;
  // Anything but blanks after the number refuses the text: "0.5 " passes, "0.5x" does not. The
  // caller's value is assigned after both checks, so a refusal leaves it untouched.
  if (*end || !std::isfinite(number)) return false;
  value = number;
  return true;
}

V1SlopeInterceptTable::V1SlopeInterceptTable() {
  slopes_.fill(kFallbackSlope);
  intercepts_.fill(kFallbackIntercept);
  Read();
}

void V1SlopeInterceptTable::Read() {
  readLog_.clear();
  HKEY key = nullptr;
  if (const LONG status = RegOpenKeyEx(HKEY_LOCAL_MACHINE, kConfigurationKey, 0, KEY_READ | KEY_WRITE, &key);
      status != ERROR_SUCCESS) {
    readLog_.push_back(
        cFormatted("Error opening registry key %s: %s", kConfigurationKey, RegistryMessage(status).c_str()));
    return;
  }
  for (int res = 0; res < kResolutions; ++res) {
    // On a repeated Read, a value that fails goes to the fallback, not to the number held before.
    slopes_[res] = readValue(key, valueName("V1SlopeRes", res), kFallbackSlope, readLog_);
    intercepts_[res] = readValue(key, valueName("V1OffsetRes", res), kFallbackIntercept, readLog_);
  }
  RegCloseKey(key);
}

void V1SlopeInterceptTable::Write() {
  writeLog_.clear();
  HKEY key = nullptr;
  if (const LONG status = RegOpenKeyEx(HKEY_LOCAL_MACHINE, kConfigurationKey, 0, KEY_READ | KEY_WRITE, &key);
      status != ERROR_SUCCESS) {
    writeLog_.push_back(
        cFormatted("Error opening registry key %s: %s", kConfigurationKey, RegistryMessage(status).c_str()));
    return;
  }
  for (int res = 0; res < kResolutions; ++res) {
    writeValue(key, valueName("V1SlopeRes", res), slopes_[res], writeLog_);
    writeValue(key, valueName("V1OffsetRes", res), intercepts_[res], writeLog_);
  }
  RegCloseKey(key);
}

double V1SlopeInterceptTable::Slope(int res) const { return validIndex(res) ? slopes_[res] : kFallbackSlope; }

double V1SlopeInterceptTable::Intercept(int res) const {
  return validIndex(res) ? intercepts_[res] : kFallbackIntercept;
}

void V1SlopeInterceptTable::SetSlope(int res, double value) {
  // Unlike the getters, which answer a bad index with a fallback, the setters raise before
  // touching the array, so a wrong index cannot write outside it.
  if (!validIndex(res)) raiseError("Invalid index in V1SlopeInterceptTable");
  slopes_[res] = value;
}

void V1SlopeInterceptTable::SetIntercept(int res, double value) {
  if (!validIndex(res)) raiseError("Invalid index in V1SlopeInterceptTable");
  intercepts_[res] = value;
}

}  // namespace setup
