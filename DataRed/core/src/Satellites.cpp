/*
 * Holds groups of X-ray satellite lines and removes the replicas they cause from a spectrum. A
 * group comes from the built-in table, from explicit rows, or from a key=value text that Serialize
 * writes. Intensities are percentages in tables and text but fractions inside a group, with
 * AddSatellite as the single point of conversion. FilterMode decides how much of each intensity
 * counts, and SubtractSatellites applies the adjusted values channel by channel.
 */
#include "spectrelcore/Satellites.h"

#include "spectrelcore/CountConversion.h"
#include "spectrelcore/NumberText.h"
#include "spectrelcore/SpectrelError.h"
#include "spectrelcore/Splitstring.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace spectrel {
namespace {

constexpr SatelliteTableRow aluminium[] = {
    {"AlKaPrime", 5.6, 1.0}, {"AlKa3", 9.6, 7.8},  {"AlKa4", 11.5, 3.3},
    {"AlKa5", 19.8, 0.4},    {"AlKa6", 23.4, 0.3}, {"AlKBeta", 70.0, 2.9},
};
constexpr SatelliteTableRow magnesium[] = {
    {"MgKaPrime", 4.5, 1.0}, {"MgKa3", 8.4, 9.2},  {"MgKa4", 10.0, 5.1},
    {"MgKa5", 17.3, 0.8},    {"MgKa6", 20.5, 0.5}, {"MgKBeta", 48.0, 2.0},
};
// Zero separation and zero intensity: these rows keep the satellite names available but subtract
// nothing.
constexpr SatelliteTableRow silver[] = {
    {"AgKaPrime", 0, 0}, {"AgKa3", 0, 0}, {"AgKa4", 0, 0}, {"AgKa5", 0, 0}, {"AgKa6", 0, 0}, {"AgKBeta", 0, 0},
};
constexpr SatelliteTableRow generic[] = {
    {"KaPrime", 0, 0}, {"Ka3", 0, 0}, {"Ka4", 0, 0}, {"Ka5", 0, 0}, {"Ka6", 0, 0}, {"KBeta", 0, 0},
};

struct BuiltinGroup {
  const char* Name;
  double SourceEnergy;
  std::int32_t FilterMode;
  std::span<const SatelliteTableRow> Table;
};

// The order is part of the interface: CreateBuiltin indexes this array directly, and
// BuiltinSatelliteIndex relies on Mono being at 9 and the others following the source numbers from
// 1.
constexpr BuiltinGroup builtinGroups[] = {
    {"AlKa", 1486.6, FilterModeNone, aluminium}, {"MgKa", 1253.6, FilterModeNone, magnesium},
    {"AgKa", 2984.3, FilterModeNone, silver},    {"Mo", 2293.2, FilterModeNone, generic},
    {"Si", 1739.0, FilterModeNone, generic},     {"Ti", 4510.0, FilterModeNone, generic},
    {"Zr", 2042.4, FilterModeNone, generic},     {"HeI", 21.22, FilterModeNone, generic},
    {"HeII", 40.8, FilterModeNone, generic},     {"Mono", 1486.6, FilterModeMono, aluminium},
};

// Folds ASCII letters only, so the result does not depend on the locale.
bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::int32_t IntegerValue(std::string_view text) {
  if (const std::optional<std::int32_t> value = ReadInteger(text)) return *value;
  throw SpectrelError("'" + std::string(TrimBlanks(text)) + "' is not a valid integer value");
}

// Control characters count as blanks too. The unsigned cast keeps bytes above 127 from comparing
// as negative and being skipped.
std::size_t SkipBlanks(std::string_view text, std::size_t position) {
  while (position < text.size() && static_cast<unsigned char>(text[position]) <= ' ') ++position;
  return position;
}

// Entries "{ name, separation, percent }" separated by commas.
void ReadSatelliteList(std::string_view list, TSatelliteGroup& group) {
  std::size_t position = SkipBlanks(list, 0);
  // Parsing ends quietly at the first malformed spot, such as a missing brace, an empty entry or a
  // missing comma, and keeps the satellites read so far. An entry with fewer than three pieces is
  // passed over, and pieces beyond the third are ignored.
  while (position < list.size() && list[position] == '{') {
    const std::size_t close = list.find('}', position + 1);
    if (close == std::string_view::npos || close == position + 1) return;
    const StringVector pieces = SplitString(list.substr(position + 1, close - position - 1), ",");
    if (pieces.size() >= 3) group.AddSatellite(pieces[0], DecimalValue(pieces[1]), DecimalValue(pieces[2]));
    position = SkipBlanks(list, close + 1);
    if (position >= list.size() || list[position] != ',') return;
    position = SkipBlanks(list, position + 1);
  }
}

}  // namespace

TSatelliteGroup::TSatelliteGroup(std::string name, double sourceEnergy, std::span<const SatelliteTableRow> rows,
                                 std::int32_t filterMode, double m, double b)
    : Name(std::move(name)), SourceEnergy(sourceEnergy), FilterMode(filterMode), m(m), b(b) {
  for (const SatelliteTableRow& row : rows) AddSatellite(row.Name, row.Separation, row.IntensityPct);
}

// Fields may come in any order and keys match without regard to case. A repeated key overwrites
// the earlier value, except Satellites, which appends to the list.
TSatelliteGroup::TSatelliteGroup(std::string_view text) {
  enum Key { XraySource, SourceEnergyKey, FilterModeKey, Satellites, CoefM, CoefB, KeyCount };
  // Must stay in the order of the Key enumerators, because the position of a match is cast to Key.
  static constexpr std::array<const char*, KeyCount> keyNames = {"XraySource", "SourceEnergy", "FilterMode",
                                                                 "Satellites", "Coef_m",       "Coef_b"};
  std::array<bool, KeyCount> seen{};
  for (const std::string& field : SplitString(text, ";")) {
    const StringVector parts = SplitString(field, "=");
    if (parts.size() < 2) continue;
    const std::string_view key = TrimBlanks(parts[0]);
    const std::string_view value = parts[1];
    const auto known = std::find_if(keyNames.begin(), keyNames.end(),
                                    [&](const char* name) { return SameTextIgnoringCase(key, name); });
    // Unknown keys are ignored rather than refused.
    if (known == keyNames.end()) continue;
    const auto which = static_cast<Key>(known - keyNames.begin());
    switch (which) {
      case XraySource: Name = std::string(TrimBlanks(value)); break;
      case SourceEnergyKey: SourceEnergy = DecimalValue(value); break;
      case FilterModeKey: FilterMode = IntegerValue(value); break;
      case Satellites: ReadSatelliteList(value, *this); break;
      case CoefM: m = DecimalValue(value); break;
      case CoefB: b = DecimalValue(value); break;
      case KeyCount: break;
    }
    // Records that the key was present, not that its value held anything: an empty satellite list
    // still counts as given.
    seen[which] = true;
  }
  // All six keys are required, so a partial text throws instead of leaving members at their
  // defaults.
  if (std::find(seen.begin(), seen.end(), false) != seen.end())
    throw SpectrelError("TSatellite group incompletely specified in string");
}

// An index outside the table gives nullopt rather than an exception.
std::optional<TSatelliteGroup> TSatelliteGroup::CreateBuiltin(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(builtinGroups))) return std::nullopt;
  const BuiltinGroup& builtin = builtinGroups[index];
  return TSatelliteGroup(builtin.Name, builtin.SourceEnergy, builtin.Table, builtin.FilterMode, 1.0, 0.0);
}

// Returns a reference into the group's own list, so adding a satellite afterwards may invalidate
// it. The first match wins if names repeat.
const TSatellite& TSatelliteGroup::Item(std::string_view name) const {
  const auto found = std::find_if(satellites.begin(), satellites.end(), [&](const TSatellite& satellite) {
    return SameTextIgnoringCase(satellite.Name, name);
  });
  if (found == satellites.end()) throw SpectrelError("Satellite " + std::string(name) + " not found in group " + Name);
  return *found;
}

// Returns separation and effective intensity. Mono suppresses the satellites, None passes the
// stored intensity through, and Adjust multiplies it by a linear function of separation:
// separation 10, intensity 0.05, m 0.05 and b 1.5 give a factor of 2 and so 0.1.
std::pair<double, double> TSatelliteGroup::get_adjusted_item_values(std::size_t index) const {
  const TSatellite& satellite = Item(index);
  switch (FilterMode) {
    case FilterModeMono: return {satellite.Separation, 0.0};
    case FilterModeNone: return {satellite.Separation, satellite.Intensity};
    case FilterModeAdjust: return {satellite.Separation, satellite.Intensity * (satellite.Separation * m + b)};
    default: throw SpectrelError("TSatelliteGroup: invalid filter mode in get_adjusted_item_values");
  }
}

TSatellite TSatelliteGroup::AdjustedItem(std::size_t index) const {
  TSatellite adjusted = Item(index);
  // An unknown filter mode leaves the stored intensity unchanged here, whereas
  // get_adjusted_item_values would throw.
  if (FilterMode == FilterModeMono || FilterMode == FilterModeNone || FilterMode == FilterModeAdjust)
    adjusted.Intensity = get_adjusted_item_values(index).second;
  return adjusted;
}

void TSatelliteGroup::AddSatellite(std::string name, double separation, double intensityPct) {
  // Percent becomes a fraction: 7.8 is stored as 0.078.
  satellites.push_back({std::move(name), separation, intensityPct * 0.01});
}

// Writes all six keys the text constructor demands, with intensities turned back into percent, so
// the two must change together.
std::string TSatelliteGroup::Serialize() const {
  std::string list;
  for (const TSatellite& satellite : satellites) {
    if (!list.empty()) list += ", ";
    list += "{ " + satellite.Name + ", " + FormatG(satellite.Separation) + ", " + FormatG(satellite.Intensity * 100.0) +
            " }";
  }
  return "XraySource=" + Name + ";SourceEnergy=" + FormatG(SourceEnergy) + ";FilterMode=" + std::to_string(FilterMode) +
         ";Satellites=" + list + ";Coef_m=" + FormatG(m) + ";Coef_b=" + FormatG(b) + ";";
}

// Source 0 is Mono at table index 9; sources 1 to 9 map to 0 to 8. Other numbers give nullopt.
std::optional<int> BuiltinSatelliteIndex(std::int32_t xraySource) {
  constexpr std::int32_t srcMono = 0;
  constexpr std::int32_t srcHeII = 9;
  if (xraySource < srcMono || xraySource > srcHeII) return std::nullopt;
  return xraySource == srcMono ? 9 : xraySource - 1;
}

// Works in place from the highest energy down. With a positive shift, the channel a replica stems
// from has already been corrected, so satellites of satellites are not subtracted twice. Counts
// 1000 and 500 with one replica of shift 1 and intensity 0.1 become 1000 and 400.
std::vector<std::int32_t> SubtractSatellites(std::span<const std::int32_t> counts, double dBe,
                                             const TSatelliteGroup& group) {
  std::vector<std::int32_t> corrected(counts.begin(), counts.end());
  if (group.FilterMode == FilterModeMono) return corrected;

  struct Replica {
    std::int64_t Shift;  // channels toward lower binding energy
    double Intensity;
  };
  const std::int64_t n = static_cast<std::int64_t>(corrected.size());
  std::vector<Replica> replicas;
  for (std::size_t j = 0; j < group.Count(); ++j) {
    const auto [separation, intensity] = group.get_adjusted_item_values(j);
    // Separation in whole channels: 9.6 at a step of 0.1 is 96.
    const double shift = std::round(separation / dBe);
    // Tested before the cast: a step of zero gives a value that is not finite, and a shift as long
    // as the spectrum could never reach a source channel.
    if (std::isfinite(shift) && std::fabs(shift) < static_cast<double>(n))
      replicas.push_back({static_cast<std::int64_t>(shift), intensity});
  }

  for (std::int64_t p = 0; p < n; ++p) {
    double replicaSum = 0.0;
    for (const Replica& replica : replicas) {
      const std::int64_t source = p - replica.Shift;
      // A replica whose source lies outside the measured range contributes nothing.
      if (source >= 0 && source < n) replicaSum += corrected[static_cast<std::size_t>(source)] * replica.Intensity;
    }
    const double remaining = corrected[static_cast<std::size_t>(p)] - replicaSum;
    // Over-subtraction stops at zero, which also keeps negative counts from feeding into later
    // channels.
    corrected[static_cast<std::size_t>(p)] = remaining < 0.0 ? 0 : TruncateToCount(remaining);
  }
  return corrected;
}

}  // namespace spectrel
