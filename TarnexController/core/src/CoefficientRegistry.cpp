/*
 * Moves the detector coefficient table between the registry and memory. Loading checks each
 * resolution's text on its own and puts the linear set where none is usable; saving writes all
 * five sets. Loading takes detector widths from the configuration record, so that record must be
 * in place first.
 */
#include "controllercore/CoefficientRegistry.h"

#include <string>

#include "controllercore/ConfigEntries.h"
#include "registry/Key.h"
#include "ui/DialogService.h"

namespace controller {

namespace {

// The names count from 1, so res 0 is DetConstantsRes1.
std::string valueName(int res) { return "DetConstantsRes" + std::to_string(res + 1); }

bool validResolution(int res) { return res >= 0 && res < kResolutions; }

}  // namespace

void LoadDetectorCoefficients() {
  const auto key = registry::Key::open(HKEY_LOCAL_MACHINE, keyPath(ConfigKey::Detector));
  CoefficientTable table;
  std::string failed;
  for (int res = 0; res < kResolutions; ++res) {
    const auto text = key ? key->readString(valueName(res)) : std::nullopt;
    auto set = text ? readCoefficientText(*text) : std::nullopt;
    if (set && !PossibleCoefficients(*set)) set.reset();
    table[res] = set ? *set : linearCoefficients(spectrometerConfig().DetWidthRes[res]);
    // Listed as the names count: failures at res 1 and 3 give "2,4".
    if (!set) failed += (failed.empty() ? "" : ",") + std::to_string(res + 1);
  }
  // Without the key all five sets have failed, and this one message stands for the list.
  if (!key) {
    ui::msgBox("Detector coefficient information missing from the registry\nUsing Defaults", ui::vbExclamation);
  } else if (!failed.empty()) {
    ui::msgBox("Errors in reading detector coefficients \rfrom resolution settings " + failed + "\rUsing defaults",
               ui::vbExclamation);
  }
  detectorCoefficients() = table;
}

void SaveDetectorCoefficients() {
  registry::Key key = registry::Key::create(HKEY_LOCAL_MACHINE, keyPath(ConfigKey::Detector));
  for (int res = 0; res < kResolutions; ++res) {
    key.writeString(valueName(res), coefficientText(detectorCoefficients()[res]));
  }
}

HRESULT GetCoefficientSet(const CoefficientTable& table, int res, CoefficientSet& set) {
  if (!validResolution(res)) return E_INVALIDARG;
  set = table[res];
  return S_OK;
}

HRESULT SetCoefficientSet(CoefficientTable& table, int res, const CoefficientSet& set) {
  if (!validResolution(res) || !PossibleCoefficients(set)) return E_INVALIDARG;
  // The set is in memory before the save, so it stays there if the registry throws.
  table[res] = set;
  SaveDetectorCoefficients();
  return S_OK;
}

}  // namespace controller
