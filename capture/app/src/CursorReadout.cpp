/*
 * Turns a table of cross-section rows into named energy windows, and formats the cursor's position
 * and the names of the windows around it.
 */
#include "CursorReadout.h"

#include "vb/Conversions.h"
#include "vb/Format.h"

namespace vorncap {
namespace {

// A missing end stays unset, and LinesAt then skips the line.
std::optional<double> end(const com::Variant& value) {
  if (value.isNull() || value.isEmpty()) return std::nullopt;
  return value.toDouble();
}

}  // namespace

std::vector<SpectralLine> spectralLines(const com::Variant& scofieldRows) {
  std::vector<SpectralLine> lines;
  if (!scofieldRows.isArray()) return lines;
  const com::SafeArray table(scofieldRows.parray);
  // The second dimension counts the rows, the first the columns.
  for (LONG row = table.lbound(2); row <= table.ubound(2); ++row) {
    const auto cell = [&](LONG column) {
      VARIANT raw = table.at<VARIANT>(column, row);
      com::Variant value(raw);
      // The element read is a copy of its own, freed once value holds the content.
      VariantClear(&raw);
      return value;
    };
    const com::Variant name = cell(0);
    lines.push_back({name.isNull() ? std::string() : name.toString(), end(cell(4)), end(cell(5))});
  }
  // The array still belongs to scofieldRows; without Detach the wrapper would destroy it too.
  const_cast<com::SafeArray&>(table).Detach();
  return lines;
}

std::string CursorText(double energy, double counts, bool energyAxis) {
  return std::string(energyAxis ? "eV:" : "kV:") + vb::Format(energy, "####.##") + " , Counts: " + vb::CStr(counts);
}

std::string LinesAt(double energy, const std::vector<SpectralLine>& lines) {
  std::string text;
  for (const auto& line : lines)
    if (line.low && line.high && energy >= *line.low && energy <= *line.high) text += line.name + "  ";
  return text;
}

}  // namespace vorncap
