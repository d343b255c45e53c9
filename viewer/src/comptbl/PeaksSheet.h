#pragma once
// Sheet 2, "Peaks": a row per peak of the fitted groups followed, grouped by group, with the
// share of each peak in its group and its atomic percent among all listed peaks.
#include "RowContext.h"
#include "TableLists.h"

namespace viewer::comptbl {

class PeaksSheet {
 public:
  explicit PeaksSheet(RowContext& context) : c_(context) {}

  // Rebuilds the sheet from the lists' groups and fills their row lists. A failure to read a
  // peak's name, area, shape or its spectrum's shift ends the rebuild and is thrown.
  void redraw(TableLists& lists);

 private:
  void writeRow(RowWriter& row, IPeak* peak, const std::string& groupName);

  RowContext& c_;
};

}  // namespace viewer::comptbl
