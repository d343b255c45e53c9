// Any texts in the instrument's keys: the simulated instrument is built with every number finite,
// a text that is no finite number leaving its default. Each input line "name=value" is written as
// a string value of that name into the configuration, the simulation and the detector keys.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "registry/Key.h"
#include "sim/InstrumentSettings.h"
#include "testing/TempMachineRoot.h"

namespace {

template <class Values>
bool allFinite(const Values& values) {
  for (const auto& value : values)
    if (!std::isfinite(value)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testing::TempMachineRoot root;
  auto configuration = registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration");
  auto detector = registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration\\Detector");
  auto simulation = registry::Key::create(HKEY_LOCAL_MACHINE, sim::simulationKey);
  std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
  for (std::string line; std::getline(lines, line);) {
    const auto equals = line.find('=');
    if (equals == std::string::npos || line.find('\0') != std::string::npos) continue;
    const std::string name = line.substr(0, equals), value = line.substr(equals + 1);
    if (name.empty()) continue;
    for (auto* key : {&configuration, &detector, &simulation}) key->writeString(name, value);
  }
  const sim::InstrumentSettings settings = sim::InstrumentSettings::fromRegistry();
  bool finite = std::isfinite(settings.photonEnergy) && std::isfinite(settings.calV0Q41) &&
                std::isfinite(settings.calV1Q41) && allFinite(settings.calV0Q46) && allFinite(settings.passEnergy) &&
                allFinite(settings.v1Slope) && allFinite(settings.v1Offset);
  for (const auto& set : settings.channelCoefficients) finite = finite && allFinite(set);
  if (!finite) std::abort();
  return 0;
}
