/*
 * Checks how the shared configuration record is read through its getters. Tests fill a local
 * record, install it with replaceSpectrometerConfig and then read it back. The getters by
 * resolution refuse a bad index with a ComError, whereas the spot lookup answers zero.
 */
#include "controllercore/SpectrometerConfig.h"

#include <gtest/gtest.h>

#include "controllercoretesting/ConfigTestFixture.h"
#include "com/ComError.h"

namespace {

using namespace controller;

class ResolutionGetters : public BuiltInConfigTest {};

TEST_F(ResolutionGetters, ReadTheRecordByResolutionIndex) {
  // Each array gets its value at a different index, so a getter that reads the wrong array or
  // element fails.
  SpectrometerConfig config;
  config.DetWidthRes[4] = 2.5;
  config.PassEvRes[0] = 10.0;
  config.V1SlopeRes[2] = 0.25;
  config.V1OffsetRes[3] = 200.0;
  config.SensitivityExpRes[1] = 0.6;
  replaceSpectrometerConfig(config);
  EXPECT_EQ(GetDetWidth(4), 2.5);
  EXPECT_EQ(GetPassEnergy(0), 10.0);
  EXPECT_EQ(GetV1Slope(2), 0.25);
  EXPECT_EQ(GetV1Offset(3), 200.0);
  EXPECT_EQ(GetSensitivityExponent(1), 0.6);
}

struct Getter {
  double (*get)(int);
  const char* message;
};

class ResolutionGetterRange : public testing::TestWithParam<Getter> {};

TEST_P(ResolutionGetterRange, RefusesAnIndexOutsideZeroToFour) {
  // The nearest indices on either side of the valid range, which catch a bound that is off by one.
  for (int res : {-1, 5}) {
    try {
      GetParam().get(res);
      // Records the failure without leaving the loop, so the other index is still tried.
      ADD_FAILURE() << "accepted " << res;
    } catch (const com::ComError& e) {
      EXPECT_EQ(e.hr(), E_INVALIDARG);
      EXPECT_EQ(e.description(), GetParam().message);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Getters, ResolutionGetterRange,
                         testing::Values(Getter{GetDetWidth, "GetDetWidth: 0<=res<=4"},
                                         Getter{GetPassEnergy, "GetPassEnergy: 0<=res<=4"},
                                         Getter{GetV1Slope, "GetV1Slope: 0<=res<=4"},
                                         Getter{GetV1Offset, "GetV1Offset: 0<=res<=4"},
                                         Getter{GetSensitivityExponent, "GetSensitivityExponent: 0<=res<=4"}));

TEST_F(ResolutionGetters, SpotOffsetsBelongToSettingsOneToFive) {
  SpectrometerConfig config;
  config.DeltaEvSpot = {0.1, 0.2, 0.3, 0.4, 0.5};
  replaceSpectrometerConfig(config);
  // Settings count from 1 and the array from 0: setting 1 reads element 0 and setting 5 reads
  // element 4.
  EXPECT_EQ(DeltaEvForSpot(1), 0.1);
  EXPECT_EQ(DeltaEvForSpot(5), 0.5);
  EXPECT_EQ(DeltaEvForSpot(0), 0.0);
  EXPECT_EQ(DeltaEvForSpot(6), 0.0);
  EXPECT_EQ(DeltaEvForSpot(-1), 0.0);
}

// Looks at a freshly constructed record, not the installed one, so it needs no fixture.
TEST(SpectrometerConfigRecord, StartsWithTheBuiltInValues) {
  const SpectrometerConfig config;
  EXPECT_EQ(config.DetectorGateRight, 128);
  EXPECT_EQ(config.MsResSettleTime, 12000);
  EXPECT_EQ(config.PassEvRes[2], 111.0);
  EXPECT_EQ(config.detector_signature[0], 1.0);
  EXPECT_EQ(config.detector_signature[127], 1.0);
  EXPECT_EQ(config.recovery_file_path[0], '\0');
}

}  // namespace
