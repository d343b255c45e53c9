#pragma once
// The display settings the control reads at creation from the configuration key, and the
// hot-spot size it keeps there.
#include <cstdint>
#include <string>
#include <string_view>

namespace viewer {

struct StartupSettings {
  std::int16_t leftGrid = 0;     // "Laxis" as stored
  std::int16_t bottomGrid = 0;   // "Baxis" as stored
  std::int16_t hotspot = 8;      // "Hspot", 8 for 0
  bool roundFirstLabel = false;  // "GridRounding" other than "0"
};

// Reads the values, storing "8" under "Hspot" when it reads as 0.
StartupSettings readStartupSettings();

// An axis increment of a stored grid value: -1 ("Auto") gives 1.
double axisIncrement(std::int16_t stored);

// A value of the configuration key as text, whichever way it was stored; empty when missing.
std::string readSetting(const char* name);
void writeSetting(const char* name, std::string_view value);

// "EndPointAvg": the end points averaged at each end of a background, however it is stored; a
// value reading as 0, or none, stores "1" and gives 1.
std::int16_t readEndPointAvg();

// "HSpot" as stored; an empty or missing value stores "8" and gives 8.
std::int16_t readHotspot();
void writeHotspot(std::int16_t size);

}  // namespace viewer
