#pragma once
// One region of an old data file made into a spectrum dataset, with the areas and peaks the
// old system evaluated on it.
#include <string>

#include "spectrelcore/Datafile.h"
#include "spectrelcore/SpectrelError.h"
#include "com/Com.h"
#include "interfaces/Spectrel.h"

namespace spectrel::zuzivi_import {

// A region whose data array does not say how many points it holds.
class E_RegionNoData : public SpectrelError {
 public:
  explicit E_RegionNoData(const std::string& region) : SpectrelError("Region " + region + " has no data") {}
};

// Builds the dataset of a region and adds it to doc when there is one; throws on failure.
com::ComPtr<ISpectrumDataset> BuildRegionDataset(IDataReductionEngine* engine, DataControlBlock& region,
                                                 const std::string& name, IEDoc* doc);

void ImportCompositionTable(ISpectrumDataset* dataset, const DataControlBlock& region);

void AddPeakAnnotation(IPeak* peak, ISpectrumDataset* dataset);

LONG CountsAtPeak(IPeak* peak, ISpectrumDataset* dataset);

// The value of key as text, or fallback when the list has no such key.
std::string PropertyText(IPropertyList* properties, const std::string& key, const std::string& fallback);

}  // namespace spectrel::zuzivi_import
