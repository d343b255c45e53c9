/*
 * Supplies the column rules of a depth-profile region: the width or step that belongs to a
 * resolution, and the check of a whole list of rows. Cell values come in as variants and pass
 * through numberOf, which separates real numbers from blanks, flags and text. The lookups show a
 * message for a bad resolution, while checkRegionRows shows nothing and returns the first fault
 * for its caller to report.
 */
#include "vorntemplates/RegionRules.h"

#include "registry/Key.h"
#include "ui/DialogService.h"
#include "vb/Conversions.h"
#include "vorncore/RegistryValue.h"

namespace vorntemplates {
namespace {

const char* const kConfigurationKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration";

bool validResolution(short res) {
  if (res >= 1 && res <= 5) return true;
  ui::msgBox("Resolution entered is not a valid entry", ui::vbOKOnly);
  return false;
}

// Both bounds are exclusive, and a value that is not a number fails: for 0 to 5, 4.99 passes while
// 0, 5 and null do not.
bool within(const com::Variant& value, double low, double high) {
  const auto number = numberOf(value);
  return number && *number > low && *number < high;
}

}  // namespace

std::optional<double> numberOf(const com::Variant& value) {
  // A Boolean would convert to a number, so it is turned away before the conversion.
  if (value.isNull() || value.isEmpty() || value.type() == VT_BOOL) return std::nullopt;
  if (value.type() == VT_BSTR && !vb::IsNumeric(value.toString())) return std::nullopt;
  com::Variant number;
  if (FAILED(value.tryChange(VT_R8, number))) return std::nullopt;
  return number.toDouble();
}

short resolutionOf(const com::Variant& value) {
  const auto number = numberOf(value);
  if (!number) return 0;
  const double rounded = vb::Round(*number);
  // The range test comes before the cast because casting a double beyond short is undefined. The 0
  // returned instead is refused by validResolution.
  return rounded < -32768 || rounded > 32767 ? short{0} : static_cast<short>(rounded);
}

double DetWidthForRes(short res) {
  if (!validResolution(res)) return 0;
  const auto key = registry::Key::open(HKEY_LOCAL_MACHINE, kConfigurationKey);
  const std::string width = key ? vorncore::readText(*key, "DetWidthRes" + std::to_string(res)) : std::string();
  // A missing key or a text that is not numeric gives width 0; "3.641179" gives 3.64.
  return vb::IsNumeric(width) ? vb::Round(vb::CDbl(width), 2) : 0;
}

double EvStepForRes(short res) {
  static const double steps[] = {0.065, 0.1, 0.2, 0.4, 0.065};
  return validResolution(res) ? steps[res - 1] : 0;
}

std::optional<RegionFault> checkRegionRows(const std::vector<RegionRow>& rows, const TimeConverter& convert) {
  long number = 0;
  for (const RegionRow& row : rows) {
    ++number;
    auto fault = [number](const char* entry) { return RegionFault{entry, number}; };
    if (!within(row.CBE, -50, 1500)) return fault("CBE");
    if (!within(row.WW, 0, 1486)) return fault("WW");
    // Null becomes an empty text, leaving the converter to decide whether a missing time is an
    // error.
    std::string time = row.ScansTime.isNull() || row.ScansTime.isEmpty() ? std::string() : row.ScansTime.toString();
    bool error = false;
    std::string message;
    convert(time, error, message);
    if (error) return fault("Scan/Time");
    const auto res = numberOf(row.Res);
    if (!res || vb::Round(*res) < 1 || vb::Round(*res) > 5) return fault("Res");
    // An unscanned row has its step cleared by the editor, so the step counts for scanned rows
    // alone.
    if (row.scanned && !within(row.EvStep, 0, 5)) return fault("ev/stp");
  }
  return std::nullopt;
}

std::string faultMessage(const RegionFault& fault) {
  return "The entry [" + fault.entry + "] in Row " + std::to_string(fault.row) +
         " is out of specification.  Please correct.";
}

}  // namespace vorntemplates
