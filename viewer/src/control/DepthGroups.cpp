/*
 * Reads the depth-profile values of datasets and works out group and cycle numbers from them. The
 * optional-returning readers turn a failed read into an empty result, while the plain getters let
 * the error through. The numbering functions scan the whole list on each call and keep no state,
 * so a new number is taken only once a dataset carrying it is in the list passed in.
 */
#include "DepthGroups.h"

#include <cmath>
#include <limits>

#include "Access.h"
#include "ui/NoCase.h"
#include "vb/Errors.h"
#include "viewer/Helpers.h"

namespace viewer {

Datasets datasetsOf(IEDoc* doc) {
  Datasets all;
  if (!doc) return all;
  auto datasets = getObject(doc, &IEDoc::get_Datasets);
  for (LONG d = 1, count = countOf(datasets.get()); d <= count; ++d)
    all.push_back(itemOf<ISpectrumDataset>(datasets.get(), d));
  return all;
}

LONG groupIdOf(ISpectrumDataset* dataset) { return get(dataset, &ISpectrumDataset::get_GroupID); }

std::string nameOf(ISpectrumDataset* dataset) {
  return com::Bstr::attach(get(dataset, &ISpectrumDataset::get_Name)).str();
}

LONG cycleOf(ISpectrumDataset* dataset) { return get(dataset, &ISpectrumDataset::get_Cycle); }

std::optional<std::int64_t> etchSeconds(ISpectrumDataset* dataset) {
  try {
    const com::Variant value =
        GetPropertyOr(getObject(dataset, &ISpectrumDataset::get_Properties).get(), "EtchTime", com::Variant());
    if (value.type() == VT_EMPTY || value.type() == VT_NULL) return std::nullopt;
    // A VT_DATE counts days, so 0.5 becomes 43200 seconds. Rounding absorbs the small error of the
    // day fraction, which truncation could turn into a second too few.
    const double days = value.changedTo(VT_DATE).date;
    return static_cast<std::int64_t>(std::llround(days * 86400.0));
  } catch (const std::exception&) {
    SetErrorInfo(0, nullptr);
    return std::nullopt;
  }
}

bool hasCompositionGroup(ISpectrumDataset* dataset) {
  return countOf(getObject(dataset, &ISpectrumDataset::get_CompositionGroups).get()) > 0;
}

std::optional<double> plottedArea(ISpectrumDataset* dataset) {
  try {
    auto groups = getObject(dataset, &ISpectrumDataset::get_CompositionGroups);
    // No group is a valid area of zero; an empty result is kept for a group whose first peak or
    // area cannot be read.
    if (countOf(groups.get()) == 0) return 0.0;
    auto peaks = getObject(itemOf<ICompositionGroup>(groups.get(), 1).get(), &ICompositionGroup::get_Peaks);
    return get(itemOf<IPeak>(peaks.get(), 1).get(), &IPeak::get_Area);
  } catch (const std::exception&) {
    SetErrorInfo(0, nullptr);
    return std::nullopt;
  }
}

std::optional<long> colourOf(ISpectrumDataset* dataset) {
  com::Variant value;
  skipFailure([&] {
    value = GetPropertyOr(getObject(dataset, &ISpectrumDataset::get_Properties).get(), "Color", com::Variant());
  });
  if (value.type() == VT_EMPTY || value.type() == VT_NULL) return std::nullopt;
  com::Variant number;
  // A value that does not convert to a 32-bit integer counts as no colour, without raising.
  if (FAILED(value.tryChange(VT_I4, number))) return std::nullopt;
  return number.lVal;
}

LONG nextGroupNumber(const Datasets& datasets, SHORT type) {
  if (type == 0) return 0;
  // Held in 64 bits so that the sum below cannot wrap before it is checked. Group 2147483001 gives
  // 2147483, and the next number, at least 2147484000, is over the LONG limit and raises.
  std::int64_t highest = 0;
  for (const auto& dataset : datasets) {
    const LONG group = groupIdOf(dataset.get());
    // Dividing by 1000 drops the type: groups 1002 and 3001 give a highest of 3, so type 2 yields
    // 4002. Groups of zero or below do not count.
    if (group > 0) highest = std::max<std::int64_t>(highest, group / 1000);
  }
  const std::int64_t next = (highest + 1) * 1000 + type;
  if (next > std::numeric_limits<LONG>::max()) vb::raise(vb::kOverflow);
  return static_cast<LONG>(next);
}

SHORT nextGroupCycle(const Datasets& datasets, LONG group) {
  LONG largest = 0;
  for (const auto& dataset : datasets)
    if (groupIdOf(dataset.get()) == group) largest = std::max(largest, cycleOf(dataset.get()));
  // The result must fit a SHORT, so a largest cycle of 32767 already raises.
  if (largest >= std::numeric_limits<SHORT>::max()) vb::raise(vb::kOverflow);
  return static_cast<SHORT>(largest + 1);
}

SHORT maxRegionCycle(const Datasets& datasets, ISpectrumDataset* dataset) {
  if (!dataset) vb::raise(vb::kObjectNotSet);
  const std::string name = nameOf(dataset);
  const LONG group = groupIdOf(dataset);
  // Starting from the dataset's own cycle gives a result even when the dataset is not in the list.
  LONG largest = cycleOf(dataset);
  for (const auto& other : datasets)
    if (groupIdOf(other.get()) == group && ui::equalNoCase(nameOf(other.get()), name))
      largest = std::max(largest, cycleOf(other.get()));
  // Out-of-range cycles are clamped here, where nextGroupCycle raises instead.
  return static_cast<SHORT>(
      std::clamp<LONG>(largest, std::numeric_limits<SHORT>::min(), std::numeric_limits<SHORT>::max()));
}

}  // namespace viewer
