#pragma once
// The recovery file "_sp_rcv.dat": the whole state of a running accumulation, its
// spectrum included, so that an accumulation a crash interrupted can be rebuilt.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "engine/Merge.h"

namespace controller {

inline constexpr const char* ScannedTypeName = "MergeScan";
inline constexpr const char* UnscannedTypeName = "XAccumulator";
// The refusal of a recovery image that does not hold together.
inline constexpr const char* InvalidInputFile = "XAccumulatorBase::XAccumulatorBase(): Invalid input file";
inline constexpr std::int32_t RecoveryMagic = 'Q' | 'R' << 8 | 'V' << 16 | 'K' << 24;

struct UnscannedRecovery {
  std::uint32_t readTarget = 0;
  double firstCentre = 0;
  std::int32_t pad = 0;
};

struct ScannedRecovery {
  std::uint32_t scansWanted = 0;
  std::uint32_t scansDone = 0;
  double firstCentre = 0;
  double lastCentre = 0;
  double currentCentre = 0;
};

struct RecoveryImage {
  std::int32_t resolution = 0;
  double lowEnergy = 0;
  double stepsize = 0;
  std::int32_t npts = 0;
  std::int32_t reserved = 0;
  bool linearised = false;
  bool signature = false;
  bool gated = false;
  std::uint32_t reads = 0;
  std::int32_t firstStep = 0;
  std::int32_t lastStep = 0;
  std::int32_t lowestOffset = 0;
  std::int32_t highestOffset = 0;
  std::int32_t lastMergedLow = 0;
  std::int32_t lastMergedHigh = 0;
  std::int32_t currentStep = 0;
  std::vector<Cell> cells;
  std::vector<double> spectrum;
  std::string hardwareSettings;
  std::variant<UnscannedRecovery, ScannedRecovery> part;

  const char* TypeName() const;
};

std::string EncodeRecovery(const RecoveryImage& image);
// Raises InvalidInputFile for another magic,
// "Unrecognized type in recovery file" for another type name, and StreamReadError for
// a stream that ends early or holds a value of the wrong kind.
RecoveryImage DecodeRecovery(std::span<const std::uint8_t> bytes);

// The type name the file records, or empty when it cannot be opened or has another magic.
std::string GetRecoveryFileType(const std::filesystem::path& file);
std::vector<std::uint8_t> ReadRecoveryFile(const std::filesystem::path& file);
// Raises std::runtime_error when the file cannot be created or written.
void WriteRecoveryFile(const std::filesystem::path& file, const RecoveryImage& image);
void RemoveRecoveryFile(const std::filesystem::path& file);

}  // namespace controller
