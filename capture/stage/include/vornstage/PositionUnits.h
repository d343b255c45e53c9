#pragma once
// Conversion of stored table coordinates between units: X, Y, Z between "MM", "IN" and "RAW"
// (1 inch = 25.4 mm = 250000 steps), R between "DEG", "RAW" and "TILT" (motor steps, the row's
// label holding the tilt angle). Results are rounded to the new unit's decimals, halves to even.
#include <string>

namespace vornstage {

// MM 2, IN 3, RAW 0, DEG 1, TILT and the tilt codes 0; -1 for any other text.
int unitDecimals(const std::string& unit);

// An unknown pair only rounds to the decimals of `to`.
double convertXYZ(double value, const std::string& from, const std::string& to);

struct RPosition {
  double r;
  std::string label;  // the row's `position` text
};

// The tilt of the stage: its code, its R motor steps per degree of tilt and per revolution.
struct TiltGeometry {
  std::string code;
  double stepsPerDegree;
  double stepsPerRevolution;
};

// DEG <-> RAW by the steps per revolution; DEG <-> TILT through the motor steps, the label
// becoming "<angle> Deg", and back to the row number `row`. Other pairs change nothing.
RPosition convertR(const RPosition& at, long row, const std::string& from, const std::string& to,
                   const TiltGeometry& tilt);

}  // namespace vornstage
