/*
 * Keeps one settings object per dataset, matched by pointer, between save and restore. A second
 * save adds only datasets not yet held, so the first settings taken survive; restore writes them
 * back and empties the list.
 */
#include "SettingsSnapshots.h"

#include <algorithm>

#include "Access.h"
#include "pdSpecSettings.h"

namespace viewer {
namespace {

// Each dataset of the document in order; unlike forEachDataset an unreadable one is an error.
template <class Visit>
void eachDataset(IEDoc* doc, Visit&& visit) {
  auto datasets = getObject(doc, &IEDoc::get_Datasets);
  for (LONG d = 1, count = countOf(datasets.get()); d <= count; ++d) visit(itemOf<ISpectrumDataset>(datasets.get(), d));
}

}  // namespace

bool SettingsSnapshots::holds(ISpectrumDataset* dataset) const {
  return std::any_of(kept_.begin(), kept_.end(), [&](const auto& entry) { return entry.first.get() == dataset; });
}

void SettingsSnapshots::save(IEDoc* doc) {
  eachDataset(doc, [&](const com::ComPtr<ISpectrumDataset>& dataset) {
    if (holds(dataset.get())) return;
    auto settings = com::make<pdSpecSettings>();
    settings->bindToSpectrum(dataset.get());
    kept_.emplace_back(dataset, settings);
  });
}

bool SettingsSnapshots::restore(IEDoc* doc) {
  bool all = true;
  eachDataset(doc, [&](const com::ComPtr<ISpectrumDataset>& dataset) {
    auto entry = std::find_if(kept_.begin(), kept_.end(), [&](const auto& e) { return e.first == dataset; });
    if (entry == kept_.end()) {
      // A dataset added since the save has no entry: the result turns false, but the others are
      // still restored.
      all = false;
      return;
    }
    entry->second->restoreToSpectrum(dataset.get());
    kept_.erase(entry);
  });
  // Drops what is left too, such as entries of datasets no longer in the document.
  kept_.clear();
  return all;
}

}  // namespace viewer
