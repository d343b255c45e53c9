/*
 * Reads and writes the control's settings under one configuration key in the local machine's
 * registry. A value may be stored as a string or as a number, so every read goes through readText,
 * and the numeric readers convert that text. Reading can also write: a missing hot-spot size or
 * end-point count is stored with its default.
 */
#include "StartupSettings.h"

#include <string>

#include "registry/Key.h"
#include "vb/Conversions.h"

namespace viewer {
namespace {

constexpr const char* kConfiguration = "SOFTWARE\\Corvane\\Tarnex\\Configuration";

registry::Key configuration() { return registry::Key::create(HKEY_LOCAL_MACHINE, kConfiguration); }

// The value as text, whichever way it was stored; empty when missing.
std::string readText(const registry::Key& key, const char* name) {
  if (auto text = key.readString(name)) return *text;
  // The signed cast makes a stored 0xFFFFFFFF read as "-1", the value axisIncrement turns into 1.
  if (auto number = key.readDword(name)) return std::to_string(static_cast<std::int32_t>(*number));
  return {};
}

std::int16_t readInteger(const registry::Key& key, const char* name) {
  const std::string text = readText(key, name);
  // Only empty text is caught here; other text must convert. readNumber instead gives 0 for text
  // that is not a number.
  return text.empty() ? 0 : vb::CInt(vb::CDbl(text));
}

std::int16_t readNumber(const registry::Key& key, const char* name) {
  const std::string text = readText(key, name);
  return vb::IsNumeric(text) ? vb::CInt(vb::CDbl(text)) : 0;
}

}  // namespace

StartupSettings readStartupSettings() {
  registry::Key key = configuration();
  StartupSettings settings;
  settings.leftGrid = readInteger(key, "Laxis");
  settings.bottomGrid = readInteger(key, "Baxis");
  settings.hotspot = readInteger(key, "Hspot");
  if (settings.hotspot == 0) {
    key.writeString("Hspot", "8");
    settings.hotspot = 8;
  }
  // A size not stored in plain form is rewritten as a number: "8.0" reads as 8 but differs from
  // "8".
  if (readText(key, "Hspot") != std::to_string(settings.hotspot))
    key.writeDword("Hspot", static_cast<DWORD>(settings.hotspot));
  std::string rounding = readText(key, "GridRounding");
  settings.roundFirstLabel = !rounding.empty() && rounding != "0";
  return settings;
}

std::string readSetting(const char* name) { return readText(configuration(), name); }
void writeSetting(const char* name, std::string_view value) { configuration().writeString(name, value); }

double axisIncrement(std::int16_t stored) { return stored == -1 ? 1 : stored; }

std::int16_t readHotspot() {
  registry::Key key = configuration();
  const std::string text = readText(key, "HSpot");
  // A stored 0 is returned as it is; only an empty value brings the default.
  if (!text.empty()) return vb::CInt(vb::CDbl(text));
  key.writeString("HSpot", "8");
  return 8;
}

std::int16_t readEndPointAvg() {
  registry::Key key = configuration();
  const std::int16_t average = readNumber(key, "EndPointAvg");
  if (average != 0) return average;
  key.writeString("EndPointAvg", "1");
  return 1;
}

void writeHotspot(std::int16_t size) { configuration().writeDword("HSpot", static_cast<DWORD>(size)); }

}  // namespace viewer
