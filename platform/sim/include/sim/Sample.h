#pragma once
// The sample under the analyzer, named by the value "Sample" of the simulation key:
// "Standard", "Au" or "Cu" (letter case aside).
#include <optional>
#include <string>
#include <string_view>

#include "sim/SpectrumModel.h"

namespace sim {

// The line table of a sample name; std::nullopt for a name of no sample.
std::optional<SpectrumModel> sampleModel(std::string_view name);

// The registry's "Sample" value; std::nullopt when it or its key is missing or unreadable.
std::optional<std::string> registrySample();

}  // namespace sim
