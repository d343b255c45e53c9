#pragma once
// The detector signature file: 128 decimal numbers separated by any white space, listing the
// channels from +63 down to -64; numbers after the 128th are ignored.
#include <array>
#include <istream>
#include <optional>

#include "controllercore/SpectrometerConfig.h"

namespace controller {

using Signature = std::array<double, kDetectorChannels>;

// The factors by element (channel + 64), or nothing when fewer than 128 numbers lead the text.
std::optional<Signature> readSignature(std::istream& in);

}  // namespace controller
