#include "sim/Sample.h"

#include <strings.h>

#include "registry/Key.h"
#include "sim/InstrumentSettings.h"

namespace sim {

std::optional<SpectrumModel> sampleModel(std::string_view name) {
  const std::string text(name);
  if (strcasecmp(text.c_str(), "Standard") == 0) return SpectrumModel::standard();
  if (strcasecmp(text.c_str(), "Au") == 0) return SpectrumModel::gold();
  if (strcasecmp(text.c_str(), "Cu") == 0) return SpectrumModel::copper();
  return std::nullopt;
}

std::optional<std::string> registrySample() {
  try {
    const auto key = registry::Key::open(HKEY_LOCAL_MACHINE, simulationKey);
    return key ? key->readString("Sample") : std::nullopt;
  } catch (const registry::RegistryError&) { return std::nullopt; }
}

}  // namespace sim
