#pragma once
// Raw units: an acquisition set saved as one unit row with a row per spectrum.
#include <optional>
#include <string>
#include <vector>

#include "dao/Database.h"
#include "interfaces/Spectrel.h"

namespace serialize {

struct RawUnitName {
  std::string project;
  std::string experiment;
  std::string description;
};

// Saves in one transaction and returns the unit's key. With appendOnly only `spectrum`
// is replaced (no spectrum row is written without it). The spectra get their new keys
// and "isDirty" False once the save is committed.
LONG SaveRawDataUnit(dao::Database& db, IEDoc& doc, const RawUnitName& name, bool appendOnly,
                     ISpectrumDataset* spectrum, std::optional<LONG> groupId);

// The document's spectra in collection order.
std::vector<com::ComPtr<ISpectrumDataset>> SpectraOf(IEDoc& doc);

}  // namespace serialize
