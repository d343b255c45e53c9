#pragma once
// What the depth-profile views read of a dataset: its group, region, cycle, etch time and
// plotted area.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "com/Com.h"
#include "interfaces/Spectrel.h"

namespace viewer {

using Datasets = std::vector<com::ComPtr<ISpectrumDataset>>;

// The document's datasets in order; none for no document.
Datasets datasetsOf(IEDoc* doc);

LONG groupIdOf(ISpectrumDataset* dataset);
std::string nameOf(ISpectrumDataset* dataset);
LONG cycleOf(ISpectrumDataset* dataset);
// "EtchTime" as whole seconds since the zero date; none when it cannot be read.
std::optional<std::int64_t> etchSeconds(ISpectrumDataset* dataset);
// The area of the first peak of the first composition group; 0 without a group, none when
// it cannot be read.
std::optional<double> plottedArea(ISpectrumDataset* dataset);
bool hasCompositionGroup(ISpectrumDataset* dataset);
// "Color", or none.
std::optional<long> colourOf(ISpectrumDataset* dataset);

// The group number for a new group of the type: the one after the highest of the document,
// ((highest n) + 1) × 1000 + type; 0 for type 0. Overflow past 32 bits raises.
LONG nextGroupNumber(const Datasets& datasets, SHORT type);
// 1 + the largest cycle of the group; 1 when none.
SHORT nextGroupCycle(const Datasets& datasets, LONG group);
// The largest cycle of the dataset's region (name without case) in its group.
SHORT maxRegionCycle(const Datasets& datasets, ISpectrumDataset* dataset);

}  // namespace viewer
