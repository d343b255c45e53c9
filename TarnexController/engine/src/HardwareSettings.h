#pragma once
// The instrument settings a recovery file keeps ("Name=value" lines, each ended by
// CR LF) so that a resumed accumulation finds the instrument as it was.
#include <string>

namespace controller {

class Detector;

// Read from the detector and the driver now.
std::string HardwareSettingsText(Detector& detector);
// Applies resolution, dwell, aperture, interlock, flood gun, ion gun, X-ray spot and
// operate in that order; the first failure raises and stops.
void ApplyHardwareSettings(Detector& detector, const std::string& text);

}  // namespace controller
