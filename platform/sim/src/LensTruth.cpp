// The instrument's true lens: the simulation key's values, else the configuration's.
#include <charconv>
#include <optional>
#include <string>

#include "registry/Key.h"
#include "sim/InstrumentSettings.h"

namespace sim {
namespace {

constexpr const char* simulationKey = "SOFTWARE\\Corvane\\Tarnex\\Simulation";
constexpr const char* configurationKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration";

std::optional<registry::Key> openKey(const char* path) {
  try {
    return registry::Key::open(HKEY_LOCAL_MACHINE, path);
  } catch (const registry::RegistryError&) { return std::nullopt; }
}

// The value as a number, when the key holds it as a text that is one.
void readNumber(const std::optional<registry::Key>& key, const std::string& name, double& field) {
  if (!key) return;
  try {
    const auto text = key->readString(name);
    if (!text) return;
    double value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error == std::errc() && end == text->data() + text->size()) field = value;
  } catch (const registry::RegistryError&) {}
}

}  // namespace

void InstrumentSettings::readLensTruth() {
  for (const char* path : {configurationKey, simulationKey}) {
    const auto key = openKey(path);
    readNumber(key, "Cal_V1_Q41", calV1Q41);
    for (std::size_t res = 0; res < v1Slope.size(); ++res) {
      const std::string number = std::to_string(res + 1);
      readNumber(key, "V1SlopeRes" + number, v1Slope[res]);
      readNumber(key, "V1OffsetRes" + number, v1Offset[res]);
    }
  }
}

}  // namespace sim
