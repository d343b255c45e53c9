/*
 * Converts stored coordinates by arithmetic alone, without touching the database. X, Y and Z take
 * one factor from a table of unit pairs and are then rounded by unitDecimals, while R goes through
 * the steps per revolution and, for tilt, through MotorToTilt. Unit names are matched without
 * regard to case.
 */
#include "vornstage/PositionUnits.h"

#include "ui/NoCase.h"
#include "vb/Conversions.h"
#include "vb/Strings.h"
#include "vornstage/Tilt.h"

namespace vornstage {
namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kStepsPerInch = 250000;
constexpr double kDegreesPerRevolution = 360;

// The factor from `from` to `to`, or 1 for a pair without one.
double xyzFactor(const std::string& from, const std::string& to) {
  const auto is = [](const std::string& unit, const char* code) { return ui::equalNoCase(unit, code); };
  if (is(from, "MM") && is(to, "RAW")) return kStepsPerInch / kMmPerInch;
  if (is(from, "MM") && is(to, "IN")) return 1 / kMmPerInch;
  if (is(from, "IN") && is(to, "RAW")) return kStepsPerInch;
  if (is(from, "IN") && is(to, "MM")) return kMmPerInch;
  if (is(from, "RAW") && is(to, "MM")) return kMmPerInch / kStepsPerInch;
  if (is(from, "RAW") && is(to, "IN")) return 1 / kStepsPerInch;
  return 1;
}

}  // namespace

int unitDecimals(const std::string& unit) {
  const std::string code = vb::UCase(unit);
  if (code == "MM") return 2;
  if (code == "IN") return 3;
  if (code == "DEG") return 1;
  if (code == "RAW" || code == "TILT" || isTiltCode(code)) return 0;
  return -1;
}

// For example, 10 mm to "RAW" is 10 * 250000 / 25.4 = 98425.197, stored as 98425. A target unit
// that is not known leaves the value unrounded.
double convertXYZ(double value, const std::string& from, const std::string& to) {
  const double converted = value * xyzFactor(from, to);
  const int decimals = unitDecimals(to);
  return decimals < 0 ? converted : vb::Round(converted, decimals);
}

RPosition convertR(const RPosition& at, long row, const std::string& from, const std::string& to,
                   const TiltGeometry& tilt) {
  const std::string in = vb::UCase(from), out = vb::UCase(to);
  const double s = tilt.stepsPerRevolution;
  if (in == "DEG" && out == "RAW") return {vb::Round(at.r * s / kDegreesPerRevolution, 0), at.label};
  if (in == "RAW" && out == "DEG") return {vb::Round(at.r * kDegreesPerRevolution / s, 1), at.label};
  if (in == "DEG" && out == "TILT") {
    // The label is worked out from the rounded steps, so it agrees with the r that is stored. With
    // 36000 steps per revolution, "TLT1" and 300 steps per degree, 90 degrees give 9000 steps and
    // 9000 / 300 + 55 = "85 Deg".
    const double steps = vb::Round(at.r * s / kDegreesPerRevolution, 0);
    return {steps, vb::CStr(MotorToTilt(steps, tilt.code, tilt.stepsPerDegree)) + " Deg"};
  }
  // In "TILT" rows r holds motor steps, so the degrees come from r and the angle in the label is
  // given up for the row number.
  if (in == "TILT" && out == "DEG") return {vb::Round(at.r * kDegreesPerRevolution / s, 1), std::to_string(row)};
  return at;
}

}  // namespace vornstage
