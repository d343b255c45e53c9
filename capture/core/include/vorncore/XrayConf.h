#pragma once
// The X-ray source configuration of the key "SOFTWARE\Corvane\Tarnex\Configuration\XRays":
// the source in use, the spot controller, one satellite-group text per source and the source
// code; the foil transmission as near and far fractions; supply choices and spot-size labels.
// A stored group text that the data model cannot read throws com::ComError.
#include <string>

namespace vorncore {

// The spot-controller type in use: 0 Other, 1 Q43 Spot, 2 Q43 Line/Spot, 3 Q85 Spot,
// 4 Q85 Line/Spot.
extern long SpotControllerType;

namespace XrayConf {

inline constexpr const char* kXRayKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration\\XRays";

// Writes "SpotType" 1, "SourceType" "Al" and the nine built-in satellite groups when
// "SourceType" is empty; sets SpotControllerType to 1 either way.
void EnsureXRaySourceDefaults();

// The stored group of `source`: energy, filter mode and the foil's transmission at the first
// (near) and last (far) satellite, each clamped to 0..1. True when the group has satellites.
// A source without a stored group falls back to "SourceType" (in `source`) with a message.
bool LoadSourceSettings(std::string& source, double& energy, short& filterMode, double& nearFraction,
                        double& farFraction);

// One line per satellite: names, separations and intensities, spaced as the editor shows them.
bool SatelliteLabels(const std::string& source, std::string& names, std::string& offsets, std::string& amplitudes);

// The stored group text of `source` with the filter mode and the line through the two
// fractions put in (not written).
std::string ApplyFilterToGroupText(const std::string& source, short filterMode, double nearFraction,
                                   double farFraction);

// The line through (x1, y1) and (x2, y2): m and then b rounded to 6 places, ties to even;
// 0 and 0 when x1 = x2.
void LineThroughPoints(double y1, double y2, double x2, double x1, double& m, double& b);

bool SupplyChoiceToSettings(short position, short& supplyType, short& supplyRange);
int SupplySettingsToChoice(short supplyType, short supplyRange);
short XRaySourceCode(const std::string& source, short filterPosition);
std::string SpotSizeName(long type, long index);

}  // namespace XrayConf
}  // namespace vorncore
