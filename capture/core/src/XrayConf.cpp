/*
 * Keeps the X-ray source definitions in the registry and translates between them and the values
 * shown to the user. Each source is stored under its symbol as the serialized text of a satellite
 * group; the data reduction engine writes that text and turns it back into an object. Filter
 * transmission is stored as a straight line over satellite separation but edited as two fractions,
 * at the first and last satellite, so loading evaluates the line and applying a filter fits it
 * again. Plain tables map supply, source and spot-size choices to codes and names.
 */
#include "vorncore/XrayConf.h"

#include <algorithm>
#include <array>
#include <optional>

#include "com/Com.h"
#include "interfaces/Spectrel.h"
#include "registry/Key.h"
#include "ui/DialogService.h"
#include "vb/Conversions.h"
#include "vb/Strings.h"
#include "vorncore/RegistryValue.h"

namespace vorncore {

// Stays 0 until EnsureXRaySourceDefaults has run, which sets it to 1.
long SpotControllerType = 0;

namespace XrayConf {
namespace {

const std::string kCrLf = "\r\n";

// A missing key and a missing value both come back as an empty string, so callers handle them
// alike.
std::string storedText(std::string_view name) {
  auto key = registry::Key::open(HKEY_LOCAL_MACHINE, kXRayKey);
  return key ? readText(*key, name) : std::string();
}

com::ComPtr<IDataReductionEngine> engine() {
  return com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
}

com::ComPtr<IXRaySatelliteGroup> groupFromText(const std::string& text) {
  com::ComPtr<IXRaySatelliteGroup> group;
  COM_CHECK(engine()->CreateSatelliteGroupFromString(com::Bstr(text), group.out()));
  return group;
}

long countOf(IXRaySatelliteGroup* group) {
  LONG n = 0;
  COM_CHECK(group->get_Count(&n));
  return n;
}

// Satellites are numbered from 1 to the group's count.
com::ComPtr<IXraySatellite> satellite(IXRaySatelliteGroup* group, long index) {
  com::ComPtr<IXraySatellite> item;
  COM_CHECK(group->get_Item(com::Variant(index), item.out()));
  return item;
}

double separation(IXRaySatelliteGroup* group, long index) {
  double value = 0;
  COM_CHECK(satellite(group, index)->get_Separation(&value));
  return value;
}

// Keeps a fraction within 0 to 1, because the stored line can run past either end: 1.3 becomes 1
// and -0.2 becomes 0.
double clampedFraction(double value) { return value > 1 ? 1 : (value > 0 ? value : 0); }

}  // namespace

void EnsureXRaySourceDefaults() {
  auto key = registry::Key::create(HKEY_LOCAL_MACHINE, kXRayKey);
  // An empty SourceType marks a registry without settings; otherwise the stored sources are left
  // as they are.
  if (readText(key, "SourceType").empty()) {
    key.writeDword("SpotType", 1);
    key.writeString("SourceType", "Al");
    struct Source {
      const char* symbol;
      EnumXraySources code;
    };
    constexpr std::array<Source, 9> sources{{{"Al", SrcAl},
                                             {"Mg", SrcMg},
                                             {"Ag", SrcAg},
                                             {"Mo", SrcMo},
                                             {"Si", SrcSi},
                                             {"Ti", SrcTi},
                                             {"Zr", SrcZr},
                                             {"HeI", SrcHeI},
                                             {"HeII", SrcHeII}}};
    auto reduction = engine();
    for (const Source& source : sources) {
      com::ComPtr<IXRaySatelliteGroup> group;
      COM_CHECK(reduction->CreateBuiltinSatelliteGroup(source.code, group.out()));
      // Of the built-in groups, only Al is switched to the mono filter mode before it is stored.
      if (source.code == SrcAl) COM_CHECK(group->put_filterMode(FilterModeMono));
      BSTR text = nullptr;
      COM_CHECK(group->Serialize(&text));
      key.writeString(source.symbol, com::Bstr::attach(text).str());
    }
  }
  SpotControllerType = 1;
}

// True means that both fractions were set, which needs at least one satellite. Energy and
// filterMode can be set even when the result is false. A stored text that the engine cannot parse
// throws to the caller, as that happens ahead of the try block.
bool LoadSourceSettings(std::string& source, double& energy, short& filterMode, double& nearFraction,
                        double& farFraction) {
  if (source.empty()) return false;
  std::string text = storedText(source);
  if (text.empty()) {
    std::string stored = storedText("SourceType");
    ui::msgBox(source + " not defined in source table.  Returning to Source = " + stored);
    // The caller's source is switched to the stored one, but its settings are not loaded; that
    // takes another call.
    source = stored;
    return false;
  }
  auto group = groupFromText(text);
  bool result = false;
  try {
    COM_CHECK(group->get_SourceEnergy(&energy));
    if (energy == 0) {
      ui::msgBox("Source Energy was not available");
      return false;
    }
    long n = countOf(group.get());
    if (n != 0) {
      double m = 0, b = 0;
      COM_CHECK(group->get_FilterCoefm(&m));
      COM_CHECK(group->get_FilterCoefb(&b));
      // Evaluates the line at the first satellite, and below at the last. With m = 0.3 and b =
      // -2.2, separations 8 and 10 give 0.2 and 0.8. A single satellite gives the same value
      // twice.
      nearFraction = clampedFraction(separation(group.get(), 1) * m + b);
      farFraction = clampedFraction(separation(group.get(), n) * m + b);
      result = true;
    }
    // Default for a group without satellites; otherwise the group's own mode replaces it.
    filterMode = 1;
    if (n > 0) {
      EnumSatelliteFilterMode mode{};
      COM_CHECK(group->get_filterMode(&mode));
      filterMode = static_cast<short>(mode);
    }
  } catch (const com::ComError&) {
    // What was read before stands.
  }
  // Still true if only reading the filter mode failed, since the fractions were complete by then;
  // filterMode is 1 in that case.
  return result;
}

// Builds three parallel texts with one line per satellite, so line i of each belongs to the same
// one. The outputs are cleared only once the group has been parsed, and a satellite without a name
// ends the work with false and the lines so far in place.
bool SatelliteLabels(const std::string& source, std::string& names, std::string& offsets, std::string& amplitudes) {
  std::string text = storedText(source);
  if (text.empty()) {
    ui::msgBox(source + " is not in source table.");
    return false;
  }
  auto group = groupFromText(text);
  names.clear();
  offsets.clear();
  amplitudes.clear();
  long n = countOf(group.get());
  if (n == 0) return false;
  for (long i = 1; i <= n; ++i) {
    // Every line after the first is indented by one more space.
    std::size_t extra = i == 1 ? 0 : 1;
    auto item = satellite(group.get(), i);
    BSTR name = nullptr;
    COM_CHECK(item->get_Name(&name));
    std::string satelliteName = com::Bstr::attach(name).str();
    if (satelliteName.empty()) return false;
    double offset = 0, amplitude = 0;
    COM_CHECK(item->get_Separation(&offset));
    COM_CHECK(item->get_IntensityPct(&amplitude));
    names += vb::Trim(satelliteName) + kCrLf;
    // An offset of 8.4 gets 7 spaces on the first line and 8 on later ones; 11.3 gets 5 and 6.
    offsets += std::string((offset >= 10 ? 5 : 7) + extra, ' ') + vb::CStr(offset) + kCrLf;
    amplitudes += std::string(9 + extra, ' ') + vb::CStr(amplitude) + kCrLf;
  }
  return true;
}

std::string ApplyFilterToGroupText(const std::string& source, short filterMode, double nearFraction,
                                   double farFraction) {
  if (source.empty()) return {};
  std::string t = storedText(source);
  auto group = groupFromText(t);
  long n = countOf(group.get());
  // Positions count from 1 and 0 means not found. Text with fewer than two semicolons is returned
  // unchanged.
  long p1 = vb::InStr(t, ";");
  long p2 = p1 ? vb::InStr(p1 + 1, t, ";") : 0;
  if (p1 == 0 || p2 == 0) return t;
  long p3 = vb::InStr(p2 + 1, t, ";");
  std::string mode = "FilterMode=" + std::to_string(filterMode);
  // Replaces the third segment and keeps the rest: 'a;b;c;d' with mode 1 becomes
  // 'a;b;FilterMode=1;d'.
  t = vb::Left(t, p2) + mode + (p3 ? vb::Mid(t, p3) : std::string());
  if (n == 0) return t;
  double m = 0, b = 0;
  // The far point, at the last satellite, is passed ahead of the near one, matching the x2, x1
  // order of the parameters.
  LineThroughPoints(nearFraction, farFraction, separation(group.get(), n), separation(group.get(), 1), m, b);
  auto q = t.rfind('}');
  // Whatever follows the last closing brace is cut off, so old coefficients are replaced rather
  // than repeated.
  std::string head = q == std::string::npos ? std::string() : t.substr(0, q + 1);
  return head + ";Coef_m=" + vb::CStr(m) + ";Coef_b=" + vb::CStr(b) + ";";
}

void LineThroughPoints(double y1, double y2, double x2, double x1, double& m, double& b) {
  // Equal positions, as with a single satellite, have no slope; both coefficients become 0 instead
  // of dividing by zero.
  if (x2 - x1 == 0) {
    m = 0;
    b = 0;
    return;
  }
  m = vb::Round((y2 - y1) / (x2 - x1), 6);
  // Uses the rounded slope, so the stored pair still meets the second point to within rounding.
  // For (8, 0.2) and (10, 0.8), m is 0.3 and b is 0.8 - 3 = -2.2.
  b = vb::Round(y2 - x2 * m, 6);
}

// Choice 2 gives type 2 and range 1. A position outside 0 to 3 leaves both outputs as they were,
// and the result is true either way.
bool SupplyChoiceToSettings(short position, short& supplyType, short& supplyRange) {
  constexpr std::array<std::array<short, 2>, 4> settings{{{0, 1}, {2, 0}, {2, 1}, {2, 2}}};
  if (position >= 0 && position < static_cast<short>(settings.size())) {
    supplyType = settings[static_cast<std::size_t>(position)][0];
    supplyRange = settings[static_cast<std::size_t>(position)][1];
  }
  return true;
}

// Reverses SupplyChoiceToSettings: type 2 with range 1 gives choice 2. Other types, and ranges
// outside 0 to 2, fall back to choice 0.
int SupplySettingsToChoice(short supplyType, short supplyRange) {
  if (supplyType != 2) return 0;
  return supplyRange >= 0 && supplyRange <= 2 ? supplyRange + 1 : 0;
}

// The filter position matters only for Al: 0 gives code 0 and anything else 2. An unlisted source
// also gets 0, so that code alone does not prove Al.
short XRaySourceCode(const std::string& source, short filterPosition) {
  if (source == "Al") return filterPosition == 0 ? 0 : 2;
  if (source == "Mg") return 3;
  if (source == "Zr") return 4;
  if (source == "Ag") return 5;
  return 0;
}

std::string SpotSizeName(long type, long index) {
  // Types 1 to 4.
  static const std::array<std::array<const char*, 9>, 4> labels{{
      {"OFF", "150", "300", "600", "800", "", "", "", ""},
      {"OFF", "150", "300", "250X800", "450X1200", "", "", "", ""},
      {"OFF", "100", "250", "500", "800", "", "", "", ""},
      {"OFF", "100", "250", "500", "800", "50", "100X400", "250X800", "450X1200"},
  }};
  if (type < 0 || type > 4) return {};
  // Type 0 has no row in the table and is answered before the index is checked, so type - 1 below
  // stays within 0 to 3. Type 2 with index 3 reads row 1 and gives '250X800'.
  if (type == 0) return "Other";
  if (index < 0 || index > 8) return {};
  return labels[static_cast<std::size_t>(type - 1)][static_cast<std::size_t>(index)];
}

}  // namespace XrayConf
}  // namespace vorncore
