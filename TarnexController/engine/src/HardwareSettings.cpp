/*
 * Writes the instrument's settings as text and puts them back. HardwareSettingsText queries the
 * detector and builds the lines; ApplyHardwareSettings splits such text into a map and sends the
 * settings one by one. The counts, the coefficient lines, ResSettleTime and AccessoryMask are
 * written but not applied. The names of the applied settings appear in both functions and must
 * match.
 */
#include "HardwareSettings.h"

#include <cstdio>
#include <map>
#include <sstream>
#include <stdexcept>

#include "engine/Assertion.h"
#include "engine/Detector.h"
#include "controllercore/DetectorCoefficients.h"
#include "controllercore/NumberText.h"

namespace controller {

namespace {

std::string line(const std::string& name, long value) { return name + "=" + std::to_string(value) + "\r\n"; }

// Coefficients run from k3 down to k1, separated by commas.
std::string coefficientLine(int resolution, const CoefficientSet& set) {
  return "DetectorConstantsRes_" + std::to_string(resolution) + "=" + shortestText(set.k3) + "," +
         shortestText(set.k2) + "," + shortestText(set.k1) + "\r\n";
}

std::map<std::string, std::string> values(const std::string& text) {
  std::map<std::string, std::string> found;
  std::istringstream lines(text);
  std::string entry;
  while (std::getline(lines, entry)) {
    // getline removes only the LF, so the CR of each CR LF pair goes here.
    if (!entry.empty() && entry.back() == '\r') entry.pop_back();
    const auto equals = entry.find('=');
    // Splits at the first equals sign, so "FGState=1" gives FGState and 1; lines without one are
    // skipped, and for a repeated name the first line counts.
    if (equals != std::string::npos) found.try_emplace(entry.substr(0, equals), entry.substr(equals + 1));
  }
  return found;
}

long integerValue(const std::map<std::string, std::string>& settings, const std::string& name) {
  const auto it = settings.find(name);
  // A missing name becomes empty text and meets the same test as a malformed value.
  const std::string text = it == settings.end() ? std::string() : it->second;
  if (const auto number = readInteger(text)) return *number;
  throw std::runtime_error("'" + text + "' is not a valid integer value");
}

void check(HRESULT hr, const char* what) {
  if (SUCCEEDED(hr)) return;
  char code[16];
  std::snprintf(code, sizeof code, "0x%x", static_cast<unsigned>(hr));
  throw std::runtime_error(std::string("SetHardwareFromStringList: error setting ") + what + ": " + code);
}

}  // namespace

std::string HardwareSettingsText(Detector& detector) {
  CONTROLLER_ASSERTE(Detector::GetDetectorConstantCount() < 256, "GetDetectorConstantCount()<256");
  // QueryAperture and QuerySpot write nothing when they fail, so the starting zeros then go into
  // the text.
  ULONG settleTime = 0, mask = 0;
  BYTE aperture = 0;
  bool interlock = false, floodGun = false, ionGun = false, operate = false;
  int spot = 0;
  detector.GetResSettleTime(settleTime);
  detector.QueryAperture(aperture);
  detector.QueryInterlock(interlock);
  detector.QueryFloodGun(floodGun);
  detector.QueryIonGun(ionGun);
  detector.QuerySpot(spot);
  detector.QueryXRayOperate(operate);
  detector.GetAccessoryMask(mask);
  std::string text = line("Resolution", Detector::CurrentResolution()) + line("DetectorDwell", detector.GetDwell()) +
                     line("ResolutionSettingCount", Detector::GetResolutionSettingCount()) +
                     line("DetectorConstantCount", Detector::GetDetectorConstantCount()) +
                     line("GetResolutionSettingCount", Detector::GetResolutionSettingCount());
  const CoefficientTable& table = detectorCoefficients();
  for (int res = 0; res < kResolutions; ++res) text += coefficientLine(res, table[res]);
  return text + line("ResSettleTime", static_cast<long>(settleTime)) + line("Aperture", aperture) +
         line("InterlockState", interlock) + line("FGState", floodGun) + line("IonGunState", ionGun) +
         line("XraySpot", spot) + line("XrayOperate", operate) + line("AccessoryMask", static_cast<long>(mask));
}

void ApplyHardwareSettings(Detector& detector, const std::string& text) {
  // Each value is parsed just before it is sent, so a bad or missing one stops the work with the
  // earlier settings already changed; nothing is rolled back.
  const auto settings = values(text);
  if (FAILED(detector.SetResolution(static_cast<USHORT>(integerValue(settings, "Resolution")))))
    throw std::runtime_error("SetHardwareFromStringList: error setting resolution");
  detector.SetDwell(integerValue(settings, "DetectorDwell"));
  // May take a second longer, when SetAperture has to pass through the inner position.
  check(detector.SetAperture(static_cast<BYTE>(integerValue(settings, "Aperture"))), "aperture");
  check(detector.SetInterlock(integerValue(settings, "InterlockState") != 0), "interlock");
  check(detector.SetFloodGun(integerValue(settings, "FGState") != 0), "flood gun");
  check(detector.SetIonGun(integerValue(settings, "IonGunState") != 0), "ion gun");
  check(detector.SetSpot(static_cast<int>(integerValue(settings, "XraySpot"))), "xray gun");
  check(detector.SetXRayOperate(integerValue(settings, "XrayOperate") != 0), "xray operate/standby");
}

}  // namespace controller
