/*
 * Converts between tilt angles and motor steps with one straight line per code. Codes 1 and 3
 * start from 55 degrees at step 0, codes 2 and 4 from 35; the angle rises with the steps for 1 and
 * 4 and falls for 2 and 3. TiltToMotor and MotorToTilt apply these lines in opposite directions,
 * and remapTiltSteps joins two of them. Codes must match exactly, including case.
 */
#include "vornstage/Tilt.h"

#include <array>

#include "vb/Conversions.h"

namespace vornstage {
namespace {

constexpr double kNormalAtZero = 55;   // degrees to the normal at motor position 0
constexpr double kSurfaceAtZero = 35;  // degrees to the surface there
constexpr double kHpibStepsPerDegree = 208.3333;
constexpr double kTiltDegreesPerRevolution = 120;

constexpr std::array<const char*, 4> kCodes = {"TLT1", "TLT2", "TLT3", "TLT4"};

// 1..4, or 0 for none of the codes.
int codeNumber(const std::string& code) {
  for (std::size_t i = 0; i < kCodes.size(); ++i)
    if (code == kCodes[i]) return static_cast<int>(i) + 1;
  return 0;
}

}  // namespace

bool isTiltCode(const std::string& code) { return codeNumber(code) != 0; }

double tiltStepsPerDegree(const std::string& interfaceType, double rResolution) {
  if (interfaceType == "HPIB") return kHpibStepsPerDegree;
  if (interfaceType == "6K4") return rResolution / kTiltDegreesPerRevolution;
  return 0;
}

std::string TiltToMotor(const std::string& angle, const std::string& code, double k) {
  // Converted before the code is looked at, so a bad number throws even when the code is unknown.
  const double t = vb::CDbl(angle);
  double steps = 0;
  switch (codeNumber(code)) {
    case 1: steps = (t - kNormalAtZero) * k; break;
    case 2: steps = (kSurfaceAtZero - t) * k; break;
    case 3: steps = (kNormalAtZero - t) * k; break;
    case 4: steps = (t - kSurfaceAtZero) * k; break;
    default: return "0";
  }
  return vb::CStr(steps);
}

double MotorToTilt(double m, const std::string& code, double k) {
  // Keeps the divisions below from dividing by zero when the interface has no steps per degree.
  if (k == 0) return 0;
  double t = 0;
  switch (codeNumber(code)) {
    case 1: t = m / k + kNormalAtZero; break;
    case 2: t = kSurfaceAtZero - m / k; break;
    case 3: t = kNormalAtZero - m / k; break;
    case 4: t = m / k + kSurfaceAtZero; break;
    default: return 0;
  }
  return vb::Round(t, 1);
}

double remapTiltSteps(double v, const std::string& oldCode, const std::string& newCode, double k) {
  // The 20 degrees between the two zero angles, in steps. With k = 300, d is 6000, and 1500 steps
  // under "TLT1" (60 degrees) become -(6000 + 1500) = -7500 under "TLT2", where 35 + 7500 / 300 is
  // again 60.
  const double d = (kNormalAtZero - kSurfaceAtZero) * k;
  const int from = codeNumber(oldCode);
  const int to = codeNumber(newCode);
  if (!from || !to) return v;
  // Rows: old code; columns: new code.
  const std::array<std::array<double, 4>, 4> table = {{
      {v, -(d + v), -v, d + v},
      {-(d + v), v, d + v, -v},
      {-v, v - d, v, d - v},
      {v - d, -v, d - v, v},
  }};
  return table[from - 1][to - 1];
}

}  // namespace vornstage
