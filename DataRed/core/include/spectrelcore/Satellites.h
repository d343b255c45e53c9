#pragma once
// X-ray satellite lines of a source, the built-in groups of the known sources,
// the one-line text form of a group, and the subtraction of the satellite
// replicas from a spectrum.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace spectrel {

constexpr std::int32_t FilterModeMono = 0;    // every satellite counts with intensity 0
constexpr std::int32_t FilterModeNone = 1;    // intensities as stored
constexpr std::int32_t FilterModeAdjust = 2;  // intensity times (Separation * m + b)

struct TSatellite {
  std::string Name;
  double Separation = 0.0;  // eV from the main line; positive is lower binding energy
  double Intensity = 0.0;   // fraction of the main line
};

struct SatelliteTableRow {
  const char* Name;
  double Separation;
  double IntensityPct;
};

class TSatelliteGroup {
 public:
  TSatelliteGroup(std::string name, double sourceEnergy, std::span<const SatelliteTableRow> rows,
                  std::int32_t filterMode, double m, double b);
  // Reads the text form written by Serialize.
  explicit TSatelliteGroup(std::string_view text);

  // The built-in group of index 0 to 9, none for any other index.
  static std::optional<TSatelliteGroup> CreateBuiltin(int index);

  std::size_t Count() const { return satellites.size(); }
  const TSatellite& Item(std::size_t index) const { return satellites.at(index); }
  // The first satellite of that name, letter case ignored.
  const TSatellite& Item(std::string_view name) const;
  // Separation and the intensity after the filter mode.
  std::pair<double, double> get_adjusted_item_values(std::size_t index) const;
  // A copy carrying the adjusted intensity; an unknown filter mode keeps the stored one.
  TSatellite AdjustedItem(std::size_t index) const;
  void AddSatellite(std::string name, double separation, double intensityPct);
  std::string Serialize() const;

  std::string Name;
  double SourceEnergy = 0.0;
  std::int32_t FilterMode = FilterModeNone;
  double m = 1.0;
  double b = 0.0;
  std::vector<TSatellite> satellites;
};

// The built-in group index of an X-ray source of the type library, none for an
// unknown source.
std::optional<int> BuiltinSatelliteIndex(std::int32_t xraySource);

// The counts with each satellite's replica of every point taken off the points
// below it, working down from the highest binding energy on counts already
// corrected.
std::vector<std::int32_t> SubtractSatellites(std::span<const std::int32_t> counts, double dBe,
                                             const TSatelliteGroup& group);

}  // namespace spectrel
