#pragma once
// The one-spectrum text export "fakedata.txt": its energy window, its point count and its counts
// from the lowest binding energy up, lines ended by CR LF.
#include <filesystem>

#include "interfaces/Spectrel.h"

namespace vornexport {

// Writes the dataset to "fakedata.txt" of the folder; an existing one is first moved to the
// first free "fakedata.txt.n" (n from 1). Throws on a failure of the data or the file.
void writeFakedata(ISpectrumDataset* dataset, const std::filesystem::path& folder);

}  // namespace vornexport
