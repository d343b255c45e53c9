#pragma once
// Tilt stage coordinates: take-off angles in degrees against R motor steps under one of the
// four tilt codes "TLT1".."TLT4" (support left or right; angle to the normal or the surface).
#include <string>

namespace vornstage {

// R motor steps per degree of tilt: 208.3333 for "HPIB", the R resolution / 120 for "6K4",
// 0 for any other interface. The conversions and the re-mapping share it.
double tiltStepsPerDegree(const std::string& interfaceType, double rResolution);

// The motor steps of a tilt angle, as the shortest decimal text; "0" for an unknown code.
// A text that is not a number throws the conversion error.
std::string TiltToMotor(const std::string& angle, const std::string& code, double stepsPerDegree);
// The tilt angle of motor steps, rounded to one decimal with halves to even; 0 for an unknown
// code or no steps per degree.
double MotorToTilt(double steps, const std::string& code, double stepsPerDegree);

// The steps that keep a row's tilt angle when the code changes from `oldCode` to `newCode`;
// the steps unchanged when either code is unknown.
double remapTiltSteps(double steps, const std::string& oldCode, const std::string& newCode, double stepsPerDegree);

bool isTiltCode(const std::string& code);

}  // namespace vornstage
