/*
 * Builds the table of registry values once and answers lookups of keys and rows. Each row joins a
 * registry name to a default and, when the reader keeps the value, to a Place, which reads, writes
 * and prints one field of the configuration record through a member pointer. Defaults are
 * functions of a record, so a row can offer the field's present value instead of a constant.
 * Lookups ignore letter case, while the rows keep their own spelling.
 */
#include "controllercore/ConfigEntries.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "controllercore/DetectorCoefficients.h"
#include "controllercore/NumberText.h"

namespace controller {

namespace {

constexpr std::string_view kRoot = "HKEY_LOCAL_MACHINE";
// Indexed by ConfigKey's numeric value, so the order must be that of the enumerators. Each text
// must begin with kRoot, since keyPath cuts that many characters off.
constexpr std::string_view kKeyTexts[] = {
    "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\Acqdrv\\Acqdrv0\\Parameters",
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Tarnex\\Configuration",
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvane\\Tarnex\\Configuration\\Detector",
};
// keyNamed tries just these keys, so a new enumerator has to be added here as well as to
// kKeyTexts.
constexpr ConfigKey kKeys[] = {ConfigKey::Parameters, ConfigKey::Configuration, ConfigKey::Detector};

// Texts of different length are unequal. The characters are taken as unsigned because tolower is
// undefined for negative values other than EOF.
bool sameNoCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

constexpr auto String = ConfigType::String;
constexpr auto Dword = ConfigType::Dword;

auto fixed(ConfigValue value) {
  return [value](const SpectrometerConfig&) { return value; };
}

// The default follows the record given at the time of the call. A String row prints the field, so
// 640.0 becomes "640.000000"; a Dword row needs an integer field, as std::get throws
// std::bad_variant_access for a double.
auto fromPlace(ConfigType type, Place place) {
  return [type, place](const SpectrometerConfig& config) -> ConfigValue {
    if (type == String) return place.text(config);
    return std::get<std::int32_t>(place.value(config));
  };
}

class TableBuilder {
 public:
  // These rows have no place, so their names must stay out of the lists given to
  // ValueReader::read, which dereferences the place.
  void fixedRow(ConfigKey key, std::string name, ConfigType type, std::string dosName, std::string note,
                ConfigValue byDefault) {
    rows_.push_back({key, std::move(name), type, std::move(dosName), std::move(note), std::nullopt, fixed(byDefault)});
  }
  // A value the reader keeps in the record; the configurator's default is the field's value.
  void fieldRow(ConfigKey key, std::string name, ConfigType type, std::string dosName, std::string note, Place place) {
    rows_.push_back({key, std::move(name), type, std::move(dosName), std::move(note), place, fromPlace(type, place)});
  }
  // A value the reader keeps in the record although the configurator offers a fixed default.
  void keptRow(ConfigKey key, std::string name, std::string dosName, std::string note, Place place,
               std::int32_t byDefault) {
    // The default stays the given constant even after a read has changed the field.
    rows_.push_back({key, std::move(name), Dword, std::move(dosName), std::move(note), place, fixed(byDefault)});
  }
  void addPerResolution(std::string name, std::string dosName, std::string note,
                        PerResolution SpectrometerConfig::*field, bool (*possible)(double) = nullptr) {
    for (int n = 1; n <= kResolutions; ++n) {
      // Names count from 1 and array elements from 0: DetWidthRes2 is element 1 of its array.
      fieldRow(ConfigKey::Configuration, name + std::to_string(n), String, dosName + std::to_string(n), note,
               Place(field, n - 1));
      // fieldRow has just appended the row, so the check goes on the last one; null lets every
      // number through.
      rows_.back().possible = possible;
    }
  }
  // These rows have no place, as the sets live in the coefficient table and not in the record. The
  // default is worked out on each call from the process's record through GetDetWidth, whatever
  // record is passed in.
  void addDetectorCoefficients() {
    for (int n = 1; n <= kResolutions; ++n) {
      rows_.push_back({ConfigKey::Detector, "DetConstantsRes" + std::to_string(n), String, "",
                       "Det coefficients for res " + std::to_string(n) + ", comma separated text", std::nullopt,
                       [n](const SpectrometerConfig&) -> ConfigValue {
                         return coefficientText(linearCoefficients(GetDetWidth(n - 1)));
                       }});
    }
  }
  // Callable only on an expiring builder, because the rows are moved out of it.
  std::vector<ConfigEntry> rows() && { return std::move(rows_); }

 private:
  std::vector<ConfigEntry> rows_;
};

std::vector<ConfigEntry> buildTable() {
  using C = SpectrometerConfig;
  TableBuilder t;
  const auto P = ConfigKey::Parameters;
  const std::string handshake = "Controls logic of strobe handshaking bit.";
  t.fixedRow(P, "BufferMemoryType", String, "Buf_mem", "Type of buffer memory board. Must be Q72.", "Q72");
  t.fixedRow(P, "InterruptNumber", Dword, "Int_num", "ISA interrupt number used by buffer memory board", 10);
  t.fixedRow(P, "GPIO12Base", Dword, "gpio12_port", "IO Port used to communicate with the buffer memory board", 640);
  t.fixedRow(P, "GPIO13Base", Dword, "gpio13_port", "IO Port used to communicate with the analyzer controller", 704);
  t.fixedRow(P, "GPIO14Base", Dword, "gpio14_port", "IO Port used to set the accessory bits.", 768);
  t.keptRow(P, "SpotType", "Spot_type", "Not used at present", &C::SpotType, 0);
  t.fixedRow(P, "Ctl12Null", Dword, "gpio12_cnul", handshake, 0);
  t.fixedRow(P, "Ctl13Null", Dword, "gpio13_cnul", handshake, 16);
  t.fixedRow(P, "Ctl14Null", Dword, "gpio14_cnul", handshake, 16);
  t.keptRow(P, "SupplyType", "Supply_type", "0=Q41, 1=Q41b, 2=Q46", &C::SupplyType, 0);
  t.keptRow(P, "SupplyRange", "Supply_range", "Applies to supply type Q46 only: 0=Range-1, 1=Range1, 2=Range2.",
            &C::SupplyRange, 0);
  t.keptRow(P, "MsResSettleTime", "res_settle_time",
            "Settling time in milliseconds following a change of analyzer resolution", &C::MsResSettleTime, 12000);

  const auto K = ConfigKey::Configuration;
  const std::string v1Note =
      "Used to calculate the V1 voltage as a function of analyzer Vr in setups where it is controlled independently.";
  // The only rows with a check: a width has to be above zero and at most 3000.
  t.addPerResolution("DetWidthRes", "d_width_res",
                     "If detector coefficients are missing, this value/128 is used as the linear detector coefficient.",
                     &C::DetWidthRes, PossibleDetectorWidth);
  t.addPerResolution("PassEvRes", "pass_ev_res", "Not used at present time.", &C::PassEvRes);
  t.addPerResolution("SensitivityExpRes", "sens_ex_res", "Used in normalizing peak areas.", &C::SensitivityExpRes);
  t.addPerResolution("V1OffsetRes", "V1_offset_res", v1Note, &C::V1OffsetRes);
  t.addPerResolution("V1SlopeRes", "V1_slope_res", v1Note, &C::V1SlopeRes);
  t.addPerResolution("DeltaEvSpot", "del_ev_spot",
                     "Used in calculating Vr as a function of desired analyzer binding energy", &C::DeltaEvSpot);

  const std::string unused = "Not used at present time.";
  const std::string gpib = "Determines GPIB device address for this motor.";
  const std::string calibration = "Used to translate voltages to binary values for power supplies.";
  const std::string gate =
      "Used to specify which detector channels to gate off if gating is enabled (true by default).";
  const std::string notInDos = "not in DOS version";
  t.fixedRow(K, "XyzMotorsOn", Dword, "xyz_motors_on", unused, 0);
  t.fixedRow(K, "RMotorOn", Dword, "r_motor_on", unused, 0);
  t.fixedRow(K, "RCode", Dword, "r_code", gpib, 1106);
  t.fixedRow(K, "XCode", Dword, "x_code", gpib, 1107);
  t.fixedRow(K, "YCode", Dword, "y_code", gpib, 1108);
  t.fixedRow(K, "ZCode", Dword, "z_code", gpib, 1109);
  t.fieldRow(K, "Cal_V0_Q41", String, "cal_v0_Q41", calibration, &C::Cal_V0_Q41);
  t.fieldRow(K, "Cal_V0_300_Q46", String, "cal_v0_300_Q46", calibration, &C::Cal_V0_300_Q46);
  t.fieldRow(K, "Cal_V0_1500_Q46", String, "cal_v0_1500_Q46", calibration, &C::Cal_V0_1500_Q46);
  t.fieldRow(K, "Cal_V0_3000_Q46", String, "cal_v0_3000_Q46", calibration, &C::Cal_V0_3000_Q46);
  t.fieldRow(K, "Cal_V1_Q41", String, "cal_V1_Q41", calibration, &C::Cal_V1_Q41);
  t.fieldRow(K, "DetectorGateLeft", Dword, "gate_left", gate, &C::DetectorGateLeft);
  t.fieldRow(K, "DetectorGateRight", Dword, "gate_right", gate, &C::DetectorGateRight);
  t.fieldRow(K, "ReferenceEnergy", String, notInDos, "Effective source photon energy.", &C::ReferenceEnergy);
  t.fieldRow(K, "Dither", Dword, notInDos, "Enable dithering of detector.", &C::Dither);
  t.fieldRow(K, "HLin", Dword, notInDos, "Enable linearization of detector energy resolution.", &C::HLin);
  t.fieldRow(K, "Sig", Dword, notInDos, "Enable detector signature correction.", &C::Sig);
  t.fieldRow(K, "UnscannedRecoveryWriteEveryNReads", Dword, notInDos,
             "When an unscanned spectrum is being accumulated, scan state in stored in a recovery file. This parameter "
             "sets the interval in number of detector reads for storing this state.",
             &C::UnscannedRecoveryWriteEveryNReads);

  // The signature and recovery paths have no place because the reader fetches them by name in
  // steps of their own.
  t.fixedRow(K, "SignatureFilePath", String, "",
             "Absolute file specification for where to find signature file (white space delimited 128 floating point "
             "values as strings).",
             "");
  t.fixedRow(K, "RecoveryFilePath", String, "", "Optional. Specifies directory where recovery file will be placed.",
             "");
  t.fixedRow(K, "InterfaceType", String, "",
             "Should be '6K4' | 'HPIB' | 'None'. Specifies the stage motion control system", 0);

  t.addDetectorCoefficients();
  return std::move(t).rows();
}

}  // namespace

std::string_view keyText(ConfigKey key) { return kKeyTexts[static_cast<int>(key)]; }

// Drops the 18 characters of kRoot, so the result begins with the backslash after it and still
// views static text.
std::string_view keyPath(ConfigKey key) { return keyText(key).substr(kRoot.size()); }

// Strips the root if present and then any leading backslashes, so a full key text and the bare
// path below the root give the same key. The rest must match a whole path: the root alone leaves
// an empty text and gives nothing.
std::optional<ConfigKey> keyNamed(std::string_view text) {
  if (text.size() >= kRoot.size() && sameNoCase(text.substr(0, kRoot.size()), kRoot)) text.remove_prefix(kRoot.size());
  while (text.starts_with('\\')) text.remove_prefix(1);
  for (ConfigKey key : kKeys) {
    if (sameNoCase(text, keyPath(key).substr(1))) return key;
  }
  return std::nullopt;
}

std::string_view typeText(ConfigType type) { return type == ConfigType::String ? "String" : "DWORD"; }

// The type of the member pointer decides the result: an integer for an integer field, a double for
// the other two kinds. The index must be 0 to 4, as the array access takes it as it is.
Place::Number Place::value(const SpectrometerConfig& config) const {
  return std::visit(
      [&](auto field) -> Number {
        if constexpr (std::is_same_v<decltype(field), PerResolution SpectrometerConfig::*>) {
          return (config.*field)[static_cast<std::size_t>(index_)];
        } else {
          return config.*field;
        }
      },
      field_);
}

void Place::assign(SpectrometerConfig& config, Number value) const {
  // An integer given for a double field is widened, which is exact for 32 bits: 40 is stored as
  // 40.0.
  const double number = std::visit([](auto v) { return static_cast<double>(v); }, value);
  std::visit(
      [&](auto field) {
        if constexpr (std::is_same_v<decltype(field), PerResolution SpectrometerConfig::*>) {
          (config.*field)[static_cast<std::size_t>(index_)] = number;
        } else if constexpr (std::is_same_v<decltype(field), double SpectrometerConfig::*>) {
          config.*field = number;
        } else {
          // Taken from the variant and not from number, so a double is refused by an exception
          // instead of being cut to an integer.
          config.*field = std::get<std::int32_t>(value);
        }
      },
      field_);
}

// The number's type picks the form: a Cal_V1_Q41 of 40.0 gives "40.000000", an MsResSettleTime of
// 12000 gives "12000".
std::string Place::text(const SpectrometerConfig& config) const {
  return std::visit(
      [](auto v) {
        if constexpr (std::is_same_v<decltype(v), double>) {
          return sixDecimals(v);
        } else {
          return std::to_string(v);
        }
      },
      value(config));
}

std::span<const ConfigEntry> configEntries() {
  // Built on the first call, once even when threads race for it, and not changed afterwards, so
  // spans and entry pointers into it stay valid.
  static const std::vector<ConfigEntry> table = buildTable();
  return table;
}

// Goes through the rows in order and returns the first match, or null when the key has no such
// name. A name that belongs to another key is not found.
const ConfigEntry* findConfigEntry(ConfigKey key, std::string_view valueName) {
  for (const ConfigEntry& entry : configEntries()) {
    if (entry.key == key && sameNoCase(entry.valueName, valueName)) return &entry;
  }
  return nullptr;
}

}  // namespace controller
