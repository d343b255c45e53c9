#pragma once
// The stage-motion configuration: the motion-control interface ("None", "HPIB" or "6K4") and the
// installed axes X, Y, Z and R, stored as texts in the instrument configuration key.
#include <array>
#include <string>

namespace vorndialogs {

inline constexpr const char* kConfigurationKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration";

struct MotionConfiguration {
  std::string interfaceType = "None";
  std::array<bool, 4> axes{};  // X, Y, Z, R
};

// One of "None", "HPIB", "6K4" in those capitals, compared without case; empty for any other text.
std::string storedInterfaceType(const std::string& text);

// Reads the stored configuration into `configuration` as start-up does: a missing or empty
// interface is written as "Not Set", one in other letter case in its capitals; a missing axis
// value is written as "0"; an axis value other
// than "0" or "1" is reported and leaves that axis as it was. False when the stored interface is
// none of the three, so that the set-up dialog is to choose one.
bool ReadMotionConfiguration(MotionConfiguration& configuration);

// Stores the interface and "1" or "0" for each axis.
void WriteMotionConfiguration(const MotionConfiguration& configuration);

}  // namespace vorndialogs
