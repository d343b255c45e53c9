#pragma once
// The controller's configuration record: one per process, read by every thread without a
// lock and replaced as a whole by the configuration reader.
#include <array>
#include <cstdint>

namespace controller {

constexpr int kResolutions = 5;
constexpr int kDetectorChannels = 128;
constexpr int kMaxPath = 260;

using PerResolution = std::array<double, kResolutions>;

struct SpectrometerConfig {
  std::int32_t SpotType = 0;
  std::int32_t SupplyType = 0;
  std::int32_t SupplyRange = 0;
  PerResolution V1OffsetRes = {60.5, 84.015748, 142.721457, 217.363701, 100.0};
  PerResolution V1SlopeRes = {0.423228, 0.442913, 0.492126, 0.511811, 0.5};
  // Resolution 2's detector, as wide for its pass energy as those of resolutions 3 and 4, holds
  // the Au 4f doublet that calibrates it.
  PerResolution DetWidthRes = {3.64117916327029, 8.0, 15.3, 21.5, 1.45};
  PerResolution PassEvRes = {32.1926819564579, 59.7074726431291, 111.0, 163.1, 16.0};
  PerResolution SensitivityExpRes = {0.7, 0.7, 0.7, 0.7, 0.7};
  double Cal_V0_Q41 = 40.0;
  double Cal_V0_300_Q46 = 640.0;
  double Cal_V0_1500_Q46 = 163.9;
  double Cal_V0_3000_Q46 = 80.0;
  double Cal_V1_Q41 = 40.0;
  PerResolution DeltaEvSpot = {0.0, 0.0, 0.0, 0.0, 0.0};
  std::int32_t MsResSettleTime = 12000;
  double ReferenceEnergy = 1486.6;
  std::int32_t Dither = 0;
  std::int32_t HLin = 0;
  std::int32_t Sig = 0;
  std::int32_t DetectorGateLeft = 0;
  std::int32_t DetectorGateRight = 128;
  std::int32_t UnscannedRecoveryWriteEveryNReads = 50;
  // Element i belongs to detector channel i - 64.
  std::array<double, kDetectorChannels> detector_signature = filledSignature(1.0);
  // Zero-terminated.
  std::array<char, kMaxPath> recovery_file_path = {};

  static constexpr std::array<double, kDetectorChannels> filledSignature(double factor) {
    std::array<double, kDetectorChannels> signature{};
    signature.fill(factor);
    return signature;
  }
};

// The process's record.
const SpectrometerConfig& spectrometerConfig();
void replaceSpectrometerConfig(const SpectrometerConfig& config);

// Values of resolution index res (0 to 4); another index is an invalid argument.
double GetDetWidth(int res);
double GetPassEnergy(int res);
double GetV1Slope(int res);
double GetV1Offset(int res);
double GetSensitivityExponent(int res);
// DeltaEvSpot of spot setting 1 to 5; 0.0 for any other setting.
double DeltaEvForSpot(int spot);

}  // namespace controller
