/*
 * Gives tests a known starting configuration: the built-in record and coefficients in memory, and
 * helpers that write matching values to the registry. The base class is a parameter, so the same
 * reset can sit on top of another fixture.
 */
#pragma once
#include <gtest/gtest.h>

#include "controllercore/ConfigEntries.h"
#include "controllercore/DetectorCoefficients.h"
#include "controllercore/SpectrometerConfig.h"
#include "registry/Key.h"

// Each test starts from the built-in record and coefficient table and leaves them so.
template <class Base = testing::Test>
class BuiltInConfig : public Base {
 protected:
  BuiltInConfig() { restore(); }
  ~BuiltInConfig() override { restore(); }

 private:
  // The record and the table are separate shared objects, and replacing the record does not
  // recompute the table, so both are reset.
  void restore() {
    const controller::SpectrometerConfig builtIn;
    controller::replaceSpectrometerConfig(builtIn);
    for (int res = 0; res < controller::kResolutions; ++res) {
      controller::detectorCoefficients()[res] = controller::linearCoefficients(builtIn.DetWidthRes[res]);
    }
  }
};

using BuiltInConfigTest = BuiltInConfig<>;

inline registry::Key openKey(controller::ConfigKey key) {
  return registry::Key::create(HKEY_LOCAL_MACHINE, controller::keyPath(key));
}

// Writes every value of the vocabulary with its built-in default.
inline void writeBuiltInValues() {
  for (const controller::ConfigEntry& entry : controller::configEntries()) {
    registry::Key key = openKey(entry.key);
    // Defaults can follow the current record, so the built-in values are written only while the
    // record is still built-in.
    const controller::ConfigValue value = entry.defaultValue(controller::spectrometerConfig());
    if (entry.type == controller::ConfigType::Dword) {
      key.writeDword(entry.valueName, static_cast<DWORD>(std::get<std::int32_t>(value)));
    } else {
      // A String entry may carry an integer default, as InterfaceType does with 0. It is stored as
      // the text "0".
      key.writeString(entry.valueName, std::holds_alternative<std::string>(value)
                                           ? std::get<std::string>(value)
                                           : std::to_string(std::get<std::int32_t>(value)));
    }
  }
}
