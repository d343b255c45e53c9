/*
 * Collects the facts for a sheet row by walking up from the peak to its group and on to the
 * spectrum, and by reading their property lists through propertyText. A value that cannot be had
 * shows in one of three ways: an empty optional, the mark 999 for the cross-section, or a thrown
 * ComError. Callers must know which one applies, since only the thrown one stops them by itself.
 */
#include "PeakFacts.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "Access.h"
#include "com/Dispatch.h"
#include "vb/Conversions.h"
#include "viewer/Helpers.h"

namespace viewer::comptbl {

com::ComPtr<ICompositionGroup> groupOf(IPeak* peak) { return getObject(peak, &IPeak::get_Parent); }

com::ComPtr<ISpectrumDataset> datasetOf(IPeak* peak) {
  auto group = groupOf(peak);
  auto dataset = getObject(group.get(), &ICompositionGroup::get_Parent);
  // Throwing here lets callers use the returned pointer without a null check.
  if (!dataset) throw com::ComError(E_POINTER, "The group belongs to no spectrum.");
  return dataset;
}

std::optional<std::string> propertyText(IPropertyList* list, const std::string& name) {
  com::Variant value, text;
  // A missing entry, a Null and a value with no text form all give none. An empty text is returned
  // as a value, so xpsLine and referenceEnergy test for it themselves.
  if (!list || !TryGetProperty(list, name, value) || value.isNull() || FAILED(value.tryChange(VT_BSTR, text)))
    return std::nullopt;
  return text.toString();
}

std::optional<std::string> peakProperty(IPeak* peak, const std::string& name) {
  com::ComPtr<IPropertyList> list;
  if (FAILED(peak->get_Properties(list.out()))) return std::nullopt;
  return propertyText(list.get(), name);
}

std::optional<std::string> groupProperty(ICompositionGroup* group, const std::string& name) {
  com::ComPtr<IPropertyList> list;
  if (FAILED(group->get_Properties(list.out()))) return std::nullopt;
  return propertyText(list.get(), name);
}

std::optional<std::string> xpsLine(IPeak* peak) {
  auto line = peakProperty(peak, "XPSLine");
  // An empty text on the peak counts as missing; the group's answer is returned as it is, even
  // when empty.
  if (!line || line->empty()) line = groupProperty(groupOf(peak).get(), "XPSLine");
  return line;
}

double crossSection(IPeak* peak) {
  double value = 0;
  if (SUCCEEDED(peak->get_SensitivityFactor(&value))) return value;
  // Clears the error object the failed getter may have left on the thread, so that a later failure
  // does not report it.
  SetErrorInfo(0, nullptr);
  return kNoCrossSection;
}

std::optional<double> acquisitionTime(ISpectrumDataset* dataset) {
  // Widened to 64 bits before multiplying, so an overflow can be seen and not wrap. A dwell of 100
  // ms and 50 scans give 5 s; scanned with DetWidth 2 and DBe 0.1 they give 100 s.
  const std::int64_t product = static_cast<std::int64_t>(get(dataset, &ISpectrumDataset::get_DwellMs)) *
                               get(dataset, &ISpectrumDataset::get_NScans);
  if (product > std::numeric_limits<std::int32_t>::max() || product < std::numeric_limits<std::int32_t>::min())
    return std::nullopt;
  if (!flag(get(dataset, &ISpectrumDataset::get_IsScanned))) return static_cast<double>(product) / 1000;
  return get(dataset, &ISpectrumDataset::get_DetWidth) / get(dataset, &ISpectrumDataset::get_DBe) *
         static_cast<double>(product) / 1000;
}

double sourceEnergy(ISpectrumDataset* dataset, IPeak* peak) {
  com::ComPtr<IPropertyList> list;
  if (SUCCEEDED(dataset->get_Properties(list.out())))
    if (auto text = propertyText(list.get(), "SrcEnergy"); text && vb::IsNumeric(*text)) return vb::Val(*text);
  return get(peak, &IPeak::get_SrcEnergy);
}

std::optional<double> referenceEnergy(IPeak* peak) {
  const auto atom = peakProperty(peak, "AtomID");
  if (!atom || atom->empty()) return std::nullopt;
  const auto colon = atom->find(':');
  // "C1s:284.6" gives 284.6; without a colon the whole text is read.
  return vb::Val(colon == std::string::npos ? *atom : atom->substr(colon + 1));
}

double chemicalShift(IPeak* peak, double reference) {
  auto drawing = bindingOf(peak);
  if (!drawing) throw com::ComError(E_POINTER, "The peak has no chart object.");
  const com::Variant spectrum = com::getProperty(drawing.get(), "Spec");
  if (spectrum.type() != VT_DISPATCH || !spectrum.pdispVal) throw com::ComError(E_POINTER, "No spectrum drawn.");
  const double shift = com::getProperty(spectrum.pdispVal, "BeShift").toDouble();
  // Be 285.3 with a shift of -0.5 against a reference of 284.6 gives 0.2.
  return get(peak, &IPeak::get_Be) + shift - reference;
}

std::optional<std::string> lineLabel(IPeak* peak, const std::vector<ScofieldLine>& lines) {
  com::Bstr chemicalId;
  COM_CHECK(peak->get_ChemicalID(chemicalId.out()));
  const std::string id = chemicalId.str();
  if (id.empty()) return std::nullopt;
  // The character is taken as unsigned because isdigit is undefined for negative values.
  if (!std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isdigit(c); })) return id;
  // Nine digits fit in any unsigned long; longer ids count as outside the table, so stoul cannot
  // throw. "12" picks lines[12], counted from 0.
  const std::size_t row = id.size() > 9 ? lines.size() : std::stoul(id);
  if (row >= lines.size()) return std::nullopt;
  return lines[row].label;
}

}  // namespace viewer::comptbl
