#pragma once
// The display settings of a document's spectra while an add or subtract tool runs, kept
// beside the spectra rather than in their property lists, so that a document saved meanwhile
// stores nothing of them. Owned by the mode, so that entering the mode again while it is
// current keeps the settings from before it began.
#include <utility>
#include <vector>

#include "com/Com.h"
#include "interfaces/VornViewer.h"
#include "pdSpecSettings.h"

namespace viewer {

class SettingsSnapshots {
 public:
  // Takes the settings of each dataset of the document that has none kept yet.
  void save(IEDoc* doc);
  // Gives each dataset of the document its kept settings back and forgets all of them; false
  // when a dataset had none.
  bool restore(IEDoc* doc);
  bool holds(ISpectrumDataset* dataset) const;

 private:
  std::vector<std::pair<com::ComPtr<ISpectrumDataset>, com::ComPtr<pdSpecSettings>>> kept_;
};

}  // namespace viewer
