#pragma once
// The configuration entry table: every registry value of the controller's vocabulary with its
// key, type, old DOS name, note, the record field that holds it and its default.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "controllercore/SpectrometerConfig.h"

namespace controller {

enum class ConfigKey { Parameters, Configuration, Detector };
enum class ConfigType { String, Dword };

// "HKEY_LOCAL_MACHINE\..." as the entry table and the configurator show it.
std::string_view keyText(ConfigKey key);
// The path below HKEY_LOCAL_MACHINE, beginning with a backslash.
std::string_view keyPath(ConfigKey key);
// The key a text names: a full key text or a path below HKEY_LOCAL_MACHINE, in any letter case.
std::optional<ConfigKey> keyNamed(std::string_view text);

// "String" or "DWORD".
std::string_view typeText(ConfigType type);

// A value as the registry holds it.
using ConfigValue = std::variant<std::int32_t, std::string>;

// A field of SpectrometerConfig: a plain field or one element of a per-resolution array.
class Place {
 public:
  using Number = std::variant<std::int32_t, double>;

  Place(std::int32_t SpectrometerConfig::*field) : field_(field) {}
  Place(double SpectrometerConfig::*field) : field_(field) {}
  Place(PerResolution SpectrometerConfig::*field, int index) : field_(field), index_(index) {}

  bool holdsInteger() const { return std::holds_alternative<std::int32_t SpectrometerConfig::*>(field_); }
  Number value(const SpectrometerConfig& config) const;
  // An integer field takes only an integer (std::bad_variant_access otherwise).
  void assign(SpectrometerConfig& config, Number value) const;
  // A double with six decimals, an integer in plain decimal.
  std::string text(const SpectrometerConfig& config) const;

 private:
  std::variant<std::int32_t SpectrometerConfig::*, double SpectrometerConfig::*, PerResolution SpectrometerConfig::*>
      field_;
  int index_ = 0;
};

struct ConfigEntry {
  ConfigKey key;
  std::string valueName;
  ConfigType type;
  std::string dosName;
  std::string note;
  // Where the configuration reader keeps the value, if it reads it.
  std::optional<Place> place;
  // What the configurator offers when the registry lacks the value.
  std::function<ConfigValue(const SpectrometerConfig&)> defaultValue;
  // Whether the instrument can have a value read; any value when null.
  bool (*possible)(double) = nullptr;
};

// The 68 rows in table order.
std::span<const ConfigEntry> configEntries();
// The row of a value name in a key, letter case aside.
const ConfigEntry* findConfigEntry(ConfigKey key, std::string_view valueName);

}  // namespace controller
