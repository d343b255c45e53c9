#pragma once
// Where raw joystick values come from: SDL, or a script in tests and demos.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace joystick {

// A joystick as the backend sees it; `key` names it again after it is unplugged and returns.
struct RawDevice {
  std::string key;
  std::string productName;
  int axes = 0;
  int buttons = 0;
  int hats = 0;
};

// Axes from -32768 to 32767; buttons 0 or 1.
struct RawValues {
  std::vector<int> axes;
  std::vector<int> buttons;
};

struct RawChange {
  bool isAxis;
  int index;
  int value;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // The attached joysticks in enumeration order.
  virtual std::vector<RawDevice> devices() = 0;
  // The device's values, or none while it is unplugged.
  virtual std::optional<RawValues> values(const std::string& key) = 0;
  // The device's changes since the last call, oldest first.
  virtual std::vector<RawChange> takeChanges(const std::string& key) = 0;
};

}  // namespace joystick
