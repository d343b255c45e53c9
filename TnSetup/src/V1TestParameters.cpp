/*
 * Converts the set-up of the V1 tests between structures and comma-separated registry texts.
 * Loading works on the caller's set, so entries that are absent or faulty keep what the caller put
 * there. Both directions go through all the tests, gather the faults in one string and raise once
 * at the end, after the key is closed. A caller that catches the error may therefore hold a partly
 * updated set.
 */
#include "V1TestParameters.h"

#include <cctype>
#include <cstring>

#include "CText.h"
#include "SetupMessages.h"
#include "V1Registry.h"
#include "registry/Registry.h"

namespace setup {
namespace {

constexpr double kLowest = 0;
constexpr double kHighest = 1100;

const char* skipBlanks(const char* text) {
  while (*text && std::isspace(static_cast<unsigned char>(*text))) ++text;
  return text;
}

// The fields of "%d,%lg,%lg,%lg,%lg,%lg" that a scan of `text` converts, as sscanf counts them.
int scanEntry(const char* text, long long& include, double (&numbers)[5]) {
  const char* end = nullptr;
  include = cToInteger(skipBlanks(text), &end);
  // The conversion leaves `end` at its start when it finds no digits, which counts as no field.
  if (end == skipBlanks(text)) return 0;
  int fields = 1;
  for (double& number : numbers) {
    // The comma must follow the number at once, while blanks after it are skipped: "1, 84" gives
    // two fields, "1 ,84" one.
    if (*end != ',') return fields;
    const char* start = skipBlanks(end + 1);
    number = cToDouble(start, &end);
    if (end == start) return fields;
    ++fields;
  }
  return fields;
}

}  // namespace

std::string TestParamsName(int index) {
  // Index 5 gives 5 / 2 + 1 = 3 and is odd, hence "ParamsRes3High".
  return cFormatted("ParamsRes%d%s", index / 2 + 1, index % 2 == 0 ? "Low" : "High");
}

std::string TestParamsText(const V1TestParams& p) {
  // "%lg" keeps six significant digits: 1053.127 is stored as "1053.13".
  return cFormatted("%d,%lg,%lg,%lg,%lg,%lg", p.Include ? 1 : 0, p.TestBE, p.V1Start, p.V1End, p.V1Step, p.TimePerStep);
}

bool ParseTestParams(const std::string& name, const char* text, V1TestParams& entry, std::string& errors) {
  long long include = 0;
  double numbers[5] = {};
  if (scanEntry(text, include, numbers) < 6) {
    errors += "Error interpreting registry value " + name + "; ";
    return false;
  }
  bool inBounds = true;
  // The negated test also refuses NaN, for which both comparisons are false. The loop goes on
  // after a fault, so two bad numbers add two pieces to the errors.
  for (double number : numbers)
    if (!(number >= kLowest && number <= kHighest)) {
      errors += "Value out of bounds in registry value " + name + "; ";
      inBounds = false;
    }
  if (!inBounds) return false;
  entry = {include != 0, numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]};
  return true;
}

// A set-up never stored (a fresh machine's) is no error: its entries keep the caller's.
void ReadTestParameters(V1TestSet& params) {
  HKEY key = nullptr;
  if (const LONG status = RegOpenKeyEx(HKEY_LOCAL_MACHINE, kSetupKey, 0, KEY_READ, &key);
      status == ERROR_FILE_NOT_FOUND)
    return;
  else if (status != ERROR_SUCCESS)
    raiseError("TarnexSetup Loading V1 Curve Params: Error opening stored values in registry");
  std::string errors;
  for (int index = 0; index < kV1Tests; ++index) {
    const std::string name = TestParamsName(index);
    std::string text;
    // A missing value is passed over without an error, so a partly stored set-up loads with the
    // caller's entries in the gaps.
    if (const LONG status = ReadRegistryText(key, name, text); status == ERROR_FILE_NOT_FOUND)
      continue;
    else if (status != ERROR_SUCCESS)
      errors += "Unable to read value named " + name + ": " + RegistryMessage(status) + "; ";
    else
      ParseTestParams(name, text.c_str(), params[index], errors);
  }
  // The key is closed before the raise, which would otherwise leave the handle open.
  RegCloseKey(key);
  if (!errors.empty()) raiseError("TnSetup: errors loading parameters for V1 curves\n" + errors);
}

void WriteTestParameters(const V1TestSet& params) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  // Creates the key when it is absent and opens it otherwise, so the first save needs no
  // preparation.
  if (const LONG status = RegCreateKeyEx(HKEY_LOCAL_MACHINE, kSetupKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                                         nullptr, &key, &disposition);
      status != ERROR_SUCCESS)
    raiseError("Error saving V1 curve parameters: " + RegistryMessage(status));
  std::string errors;
  for (int index = 0; index < kV1Tests; ++index)
    if (const LONG status = WriteRegistryText(key, TestParamsName(index), TestParamsText(params[index]));
        status != ERROR_SUCCESS)
      errors += RegistryMessage(status) + "; ";
  RegCloseKey(key);
  if (!errors.empty()) raiseError("TnSetup: Errors saving V1 Curve parameters to registry\n" + errors);
}

}  // namespace setup
