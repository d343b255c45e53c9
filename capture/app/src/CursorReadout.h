#pragma once
// The read-out of the viewer's cursor in the status bar: energy and counts, and the spectral
// lines whose binding-energy window holds the energy.
#include <optional>
#include <string>
#include <vector>

#include "com/Variant.h"

namespace vorncap {

struct SpectralLine {
  std::string name;
  std::optional<double> low, high;
};

// The lines of the cross-section rows: column 0 the name, 4 and 5 the window's ends.
std::vector<SpectralLine> spectralLines(const com::Variant& scofieldRows);

// "eV:" or "kV:", the energy as "####.##", " , Counts: " and the counts.
std::string CursorText(double energy, double counts, bool energyAxis);
// The name of each line whose window holds the energy (ends included), each followed by two blanks.
std::string LinesAt(double energy, const std::vector<SpectralLine>& lines);

}  // namespace vorncap
