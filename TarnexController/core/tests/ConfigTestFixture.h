#pragma once
#include <gtest/gtest.h>

#include "controllercore/DetectorCoefficients.h"
#include "controllercore/SpectrometerConfig.h"

// Each test starts from the built-in record and coefficient table and leaves them so.
template <class Base = testing::Test>
class BuiltInConfig : public Base {
 protected:
  BuiltInConfig() { restore(); }
  ~BuiltInConfig() override { restore(); }

 private:
  void restore() {
    const controller::SpectrometerConfig builtIn;
    controller::replaceSpectrometerConfig(builtIn);
    for (int res = 0; res < controller::kResolutions; ++res) {
      controller::detectorCoefficients()[res] = controller::linearCoefficients(builtIn.DetWidthRes[res]);
    }
  }
};

using BuiltInConfigTest = BuiltInConfig<>;
