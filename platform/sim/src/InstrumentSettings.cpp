#include "sim/InstrumentSettings.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

#include "registry/Key.h"
#include "sim/InstalledBoards.h"

namespace sim {

namespace {

constexpr double kDarkCountRate = 2;
constexpr const char* configurationKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration";
constexpr const char* detectorKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration\\Detector";

std::optional<registry::Key> openKey(const char* path) {
  try {
    return registry::Key::open(HKEY_LOCAL_MACHINE, path);
  } catch (const registry::RegistryError&) { return std::nullopt; }
}

std::optional<double> number(const std::string& text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

template <class T>
void readDword(const std::optional<registry::Key>& key, const char* name, T& field) {
  try {
    if (auto value = key ? key->readDword(name) : std::nullopt) field = static_cast<T>(*value);
  } catch (const registry::RegistryError&) {}
}

void readDouble(const std::optional<registry::Key>& key, const std::string& name, double& field) {
  try {
    if (auto text = key ? key->readString(name) : std::nullopt) field = number(*text).value_or(field);
  } catch (const registry::RegistryError&) {}
}

// "k3,k2,k1".
std::optional<std::array<double, 3>> coefficients(const std::string& text) {
  std::array<double, 3> set{};
  std::size_t start = 0;
  for (std::size_t i = 0; i < set.size(); ++i) {
    const std::size_t comma = text.find(',', start);
    const bool last = i + 1 == set.size();
    if ((comma == std::string::npos) != last) return std::nullopt;
    auto value = number(text.substr(start, last ? std::string::npos : comma - start));
    if (!value) return std::nullopt;
    set[i] = *value;
    start = comma + 1;
  }
  return set;
}

// The pass energy and the detector channels the instrument truly has at one resolution.
void readTruth(const std::optional<registry::Key>& simulation, const std::string& number, double& passEnergy,
               std::array<double, 3>& channelCoefficients) {
  readDouble(simulation, "PassEvRes" + number, passEnergy);
  double width = std::nan("");
  readDouble(simulation, "DetWidthRes" + number, width);
  if (!std::isnan(width)) channelCoefficients = {0, 0, width / 128};
  try {
    if (auto text = simulation ? simulation->readString("DetConstantsRes" + number) : std::nullopt)
      channelCoefficients = coefficients(*text).value_or(channelCoefficients);
  } catch (const registry::RegistryError&) {}
}

}  // namespace

InstrumentSettings InstrumentSettings::fromRegistry() {
  InstrumentSettings settings;
  const auto parameters = openKey(driverParametersKey);
  readDword(parameters, "GPIO12Base", settings.counterBase);
  readDword(parameters, "GPIO13Base", settings.supplyBase);
  readDword(parameters, "GPIO14Base", settings.accessoryBase);
  readDword(parameters, "Ctl12Null", settings.counterControlIdle);
  readDword(parameters, "Ctl13Null", settings.supplyControlIdle);
  readDword(parameters, "Ctl14Null", settings.accessoryControlIdle);
  readDword(parameters, "InterruptNumber", settings.interruptLine);
  readDword(parameters, "SupplyType", settings.supplyType);

  const auto configuration = openKey(configurationKey);
  readDouble(configuration, "ReferenceEnergy", settings.photonEnergy);
  readDouble(configuration, "Cal_V0_Q41", settings.calV0Q41);
  readDouble(configuration, "Cal_V0_300_Q46", settings.calV0Q46[0]);
  readDouble(configuration, "Cal_V0_1500_Q46", settings.calV0Q46[1]);
  readDouble(configuration, "Cal_V0_3000_Q46", settings.calV0Q46[2]);
  const auto simulation = openKey(simulationKey);
  readDouble(simulation, "Cal_V0_Q41", settings.calV0Q41);
  readDouble(simulation, "Cal_V0_300_Q46", settings.calV0Q46[0]);
  readDouble(simulation, "Cal_V0_1500_Q46", settings.calV0Q46[1]);
  readDouble(simulation, "Cal_V0_3000_Q46", settings.calV0Q46[2]);
  // The true lens: the simulation key's values, else the configuration's.
  for (const auto* key : {&configuration, &simulation}) {
    readDouble(*key, "Cal_V1_Q41", settings.calV1Q41);
    for (std::size_t res = 0; res < settings.v1Slope.size(); ++res) {
      const std::string number = std::to_string(res + 1);
      readDouble(*key, "V1SlopeRes" + number, settings.v1Slope[res]);
      readDouble(*key, "V1OffsetRes" + number, settings.v1Offset[res]);
    }
  }
  settings.lensTransmission = true;
  settings.darkCountRate = kDarkCountRate;
  const auto detector = openKey(detectorKey);
  for (std::size_t res = 0; res < settings.passEnergy.size(); ++res) {
    const std::string number = std::to_string(res + 1);
    readDouble(configuration, "PassEvRes" + number, settings.passEnergy[res]);
    double width = settings.channelCoefficients[res][2] * 128;
    readDouble(configuration, "DetWidthRes" + number, width);
    settings.channelCoefficients[res] = {0, 0, width / 128};
    try {
      if (auto text = detector ? detector->readString("DetConstantsRes" + number) : std::nullopt)
        settings.channelCoefficients[res] = coefficients(*text).value_or(settings.channelCoefficients[res]);
    } catch (const registry::RegistryError&) {}
    readTruth(simulation, number, settings.passEnergy[res], settings.channelCoefficients[res]);
  }
  return settings;
}

}  // namespace sim
