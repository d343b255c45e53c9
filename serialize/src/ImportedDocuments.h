#pragma once
// Documents imported from old-format data files: their spectra made ready for a project
// database, and the project their file's folder names.
#include <string>
#include <string_view>

#include "interfaces/Spectrel.h"

namespace serialize {

// Detector width, method, region and, for unscanned spectra, the scan count, taken from
// what the import left in the spectrum's properties. A failure leaves the rest as it is.
void NormaliseImportedDataset(ISpectrumDataset& spectrum);

// The last folder of the path without its extension; the fallback when there is none.
std::string ProjectFromPath(std::string_view path, const std::string& fallback);

}  // namespace serialize
