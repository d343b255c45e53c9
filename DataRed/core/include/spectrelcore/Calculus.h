#pragma once
// Differentiation and integration per channel. Each result keeps the counts it
// came from, so that the inverse operation applied next gives them back exactly
// instead of recomputing them.
#include "spectrelcore/SpectrumData.h"

#include <cstdint>
#include <vector>

namespace spectrel {

// Saved counts in dataset order; the top of the stack is the last element.
using SavedCountsStack = std::vector<std::vector<std::int32_t>>;

struct CalculusResult {
  SpectrumData Spectrum;  // counts, grid and History of the new dataset; shifts and transform at their defaults
  SavedCountsStack UndoIntegrate;
  SavedCountsStack UndoDifferentiate;
};

// The derivative, or the counts saved by the Integrate that made self.
CalculusResult Differentiate(const SpectrumData& self, const SavedCountsStack& undoIntegrate,
                             const SavedCountsStack& undoDifferentiate);
// The running integral from the lowest binding energy up, or the counts saved by
// the Differentiate that made self.
CalculusResult Integrate(const SpectrumData& self, const SavedCountsStack& undoIntegrate,
                         const SavedCountsStack& undoDifferentiate);

}  // namespace spectrel
