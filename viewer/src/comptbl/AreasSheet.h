#pragma once
// Sheet 1, "Areas": a row per marked area with its measured values and the live formulas
// of its normalised area and atomic percent.
#include <optional>
#include <string>

#include "RowContext.h"
#include "TableLists.h"

namespace viewer::comptbl {

class AreasSheet {
 public:
  explicit AreasSheet(RowContext& context) : c_(context) {}

  // Rebuilds the sheet from the areas, sorted by corrected binding energy; answers the
  // shift of the last area's spectrum as text, for the shift box.
  std::optional<std::string> redraw(const std::vector<com::ComPtr<IPeak>>& areas);
  // Sorts the rows by group, corrected binding energy and atomic percent, and tells each
  // area its new row.
  void resort(const std::vector<com::ComPtr<IPeak>>& areas);
  // Sorts, then gives every row the energy-dependent normalised area.
  void recalc(const std::vector<com::ComPtr<IPeak>>& areas);

 private:
  void writeRow(RowWriter& row, IPeak* area, std::optional<std::string>& shiftText);

  RowContext& c_;
};

}  // namespace viewer::comptbl
