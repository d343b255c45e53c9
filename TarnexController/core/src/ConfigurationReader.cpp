/*
 * Reads the registry into a working copy of the configuration record and puts that copy in place
 * as a whole. A value that is missing or refused leaves the copy's field as it was and adds a line
 * to the report, which feeds the dialog. The order matters: the supply type decides which values
 * are read next, and the coefficient table is built from the new record's detector widths.
 */
#include "controllercore/ConfigurationReader.h"

#include <atomic>
#include <cstring>
#include <fstream>
#include <optional>

#include "controllercore/CfgMissingDlg.h"
#include "controllercore/CoefficientRegistry.h"
#include "controllercore/ConfigEntries.h"
#include "controllercore/NumberText.h"
#include "controllercore/RecoveryPath.h"
#include "controllercore/RegistryValue.h"
#include "controllercore/SignatureFile.h"
#include "controllercore/SpectrometerConfig.h"
#include "kernel/Clock.h"
#include "trace/Trace.h"

namespace controller {

namespace {

std::atomic<bool> initialised{false};

using OptionalKey = std::optional<registry::Key>;

std::vector<std::string> parameterReads() { return {"SpotType", "SupplyType", "SupplyRange", "MsResSettleTime"}; }

// The list depends on the supply type already read: 0 asks for two calibration values, any other
// for three. Each name must have a table row with a place, as ValueReader::read dereferences both.
std::vector<std::string> configurationReads(std::int32_t supplyType) {
  std::vector<std::string> names;
  const auto addPerResolution = [&](const std::string& name) {
    for (int n = 1; n <= kResolutions; ++n) names.push_back(name + std::to_string(n));
  };
  for (const char* name : {"V1OffsetRes", "V1SlopeRes", "DetWidthRes", "PassEvRes", "SensitivityExpRes"}) {
    addPerResolution(name);
  }
  if (supplyType != 0) {
    names.insert(names.end(), {"Cal_V0_300_Q46", "Cal_V0_1500_Q46", "Cal_V0_3000_Q46"});
  } else {
    names.insert(names.end(), {"Cal_V0_Q41", "Cal_V1_Q41"});
  }
  addPerResolution("DeltaEvSpot");
  names.insert(names.end(), {"ReferenceEnergy", "DetectorGateLeft", "DetectorGateRight",
                             "UnscannedRecoveryWriteEveryNReads", "Dither", "HLin", "Sig"});
  return names;
}

// The registry value as the field wants it: text converted to its number, a DWORD widened.
std::optional<Place::Number> fieldValue(const ConfigValue& value, const Place& place) {
  // A DWORD passes as it is; Place::assign widens it if the field is a double.
  if (const auto* number = std::get_if<std::int32_t>(&value)) return Place::Number(*number);
  const std::string& text = std::get<std::string>(value);
  if (place.holdsInteger()) {
    if (auto number = readInteger(text)) return Place::Number(*number);
  } else if (auto number = readDouble(text)) {
    return Place::Number(*number);
  }
  return std::nullopt;
}

bool possible(const ConfigEntry& entry, const Place::Number& number) {
  return !entry.possible || entry.possible(std::visit([](auto v) { return static_cast<double>(v); }, number));
}

// Reads values of one key into the working copy and lists the ones it cannot read.
class ValueReader {
 public:
  ValueReader(SpectrometerConfig& working, std::vector<std::string>& missing) : working_(working), missing_(missing) {}

  void read(ConfigKey keyName, const OptionalKey& key, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      const ConfigEntry& entry = *findConfigEntry(keyName, name);
      // Without the key every name counts as missing.
      if (!key || !readInto(*key, entry)) {
        const std::string separator = ",      ";
        // Shows what the copy still holds, so a failed first read of MsResSettleTime lists its
        // default, 12000, after the two names.
        missing_.push_back(entry.dosName + separator + entry.valueName + separator + entry.place->text(working_));
      }
    }
  }

 private:
  bool readInto(const registry::Key& key, const ConfigEntry& entry) {
    const auto value = readRegistryValue(key, entry.valueName, entry.type);
    const auto* read = std::get_if<ConfigValue>(&value);
    auto number = read ? fieldValue(*read, *entry.place) : std::nullopt;
    // An impossible value is dropped before assign and so reported like a missing one: a
    // DetWidthRes1 of 0 keeps the old width.
    if (number && !possible(entry, *number)) number.reset();
    if (number) entry.place->assign(working_, *number);
    return number.has_value();
  }

  SpectrometerConfig& working_;
  std::vector<std::string>& missing_;
};

void loadSignature(const OptionalKey& key, SpectrometerConfig& working, ConfigurationReport& report) {
  report.signatureValuePresent = key && hasValue(*key, "SignatureFilePath");
  const auto path = report.signatureValuePresent ? key->readString("SignatureFilePath") : std::nullopt;
  std::optional<Signature> signature;
  if (path && !path->empty()) {
    std::ifstream in(*path, std::ios::binary);
    if (in) signature = readSignature(in);
  }
  report.signatureLoaded = signature.has_value();
  // A failed load goes back to factors of 1.0 and does not keep an earlier signature, unlike the
  // values ValueReader reads.
  working.detector_signature = signature ? *signature : SpectrometerConfig::filledSignature(1.0);
}

void settleRecoveryPath(const OptionalKey& key, SpectrometerConfig& working, ConfigurationReport& report) {
  const auto configured = key ? key->readString("RecoveryFilePath") : std::nullopt;
  const auto usable = configured ? usableRecoveryPath(*configured) : std::nullopt;
  // Tells about the configured path alone: it is false when the default path is used instead.
  report.recoveryPathUsable = usable.has_value();
  const std::string path = (usable ? *usable : defaultRecoveryPath()).string();
  // Clearing first gives the text its ending zero and leaves the path empty when it does not fit.
  working.recovery_file_path = {};
  // The strict comparison keeps room for the zero: of 260 characters at most 259 are path.
  if (path.size() < working.recovery_file_path.size()) {
    std::memcpy(working.recovery_file_path.data(), path.data(), path.size());
  } else {
    trace::printf("Recovery file path too long: %s", path.c_str());
  }
}

}  // namespace

std::vector<std::string> ConfigurationReport::dialogLines() const {
  std::vector<std::string> lines = missing;
  if (!recoveryPathUsable || !signatureLoaded) lines.push_back(std::string(42, '-'));
  if (!signatureValuePresent) lines.push_back("Missing Name: SignatureFilePath");
  if (!signatureLoaded) lines.push_back("Failure to load signature file");
  return lines;
}

ConfigurationReport InitializeFromRegistry(bool silent) {
  const DWORD started = GetTickCount();
  // Other threads read the record without a lock, so the values are gathered in a copy.
  SpectrometerConfig working = spectrometerConfig();
  ConfigurationReport report;
  ValueReader reader(working, report.missing);

  const OptionalKey parameters = registry::Key::open(HKEY_LOCAL_MACHINE, keyPath(ConfigKey::Parameters));
  reader.read(ConfigKey::Parameters, parameters, parameterReads());
  const OptionalKey configuration = registry::Key::open(HKEY_LOCAL_MACHINE, keyPath(ConfigKey::Configuration));
  // Uses the SupplyType just read, or the earlier one if that read failed.
  reader.read(ConfigKey::Configuration, configuration, configurationReads(working.SupplyType));
  loadSignature(configuration, working, report);
  settleRecoveryPath(configuration, working, report);

  trace::printf("Detector::InitializeFromRegistry() duration %ld ms", static_cast<long>(GetTickCount() - started));
  if (report.worthShowing() && !silent) {
    CfgMissingDlg dialog(report.dialogLines());
    ui::showModal(dialog);
  }
  // Must come before LoadDetectorCoefficients, which takes DetWidthRes from the process's record
  // for its linear sets.
  replaceSpectrometerConfig(working);
  LoadDetectorCoefficients();
  // Set last and not cleared again, so it tells of a read that ran to its end.
  initialised = true;
  return report;
}

bool configurationInitialised() { return initialised; }

}  // namespace controller
