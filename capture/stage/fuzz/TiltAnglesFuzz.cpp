// A tilt angle typed into the motion window, the line after it the tilt code and the next the R
// axis's resolution ("6K4"; none, the "HPIB" steps). The steps are a number text that reads
// back as the angle's steps, and those steps give back the angle to its one decimal; a text
// that is no number raises the conversion's error.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "com/ComError.h"
#include "vb/Conversions.h"
#include "vornstage/Tilt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  for (std::size_t start = 0; lines.size() < 3 && start <= input.size();) {
    const std::size_t end = std::min(input.find('\n', start), input.size());
    lines.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  lines.resize(3);
  try {
    const double k = lines[2].empty() ? vornstage::tiltStepsPerDegree("HPIB", 0)
                                      : vornstage::tiltStepsPerDegree("6K4", vb::CDbl(lines[2]));
    const std::string& code = lines[1];
    const std::string steps = vornstage::TiltToMotor(lines[0], code, k);
    const double angle = vb::CDbl(lines[0]);
    if (!vornstage::isTiltCode(code)) {
      if (steps != "0") std::abort();
      return 0;
    }
    const double read = vb::CDbl(steps);
    if (!std::isfinite(read)) std::abort();
    // Steps below the normal doubles keep too few digits to give the angle back.
    const bool precise = std::isnormal(k) && (read == 0 || std::isnormal(read));
    if (k > 0 && precise && std::fabs(angle) < 1e6 &&
        std::fabs(vornstage::MotorToTilt(read, code, k) - angle) > 0.05 + 1e-9)
      std::abort();
  } catch (const com::ComError&) {}
  return 0;
}
