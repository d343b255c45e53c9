#pragma once
// Sheet 3, "Composition": a row per included peak of every spectrum of the viewer's
// document, with the energy-corrected sensitivity and the atomic percent among all rows.
#include "RowContext.h"

namespace viewer::comptbl {

class CompositionSheet {
 public:
  explicit CompositionSheet(RowContext& context) : c_(context) {}

  // Rebuilds the sheet from the document; none leaves the heading row only.
  void redraw(IEDoc* document);

 private:
  void writeRow(RowWriter& row, IPeak* peak, ISpectrumDataset* dataset);

  RowContext& c_;
};

}  // namespace viewer::comptbl
