/*
 * Fills the Composition sheet by walking the document's datasets, their groups and the peaks
 * within, giving each included peak the next row. A row mixes measured values with formulas that
 * refer to other cells of the same row by column number, so moving a column means changing the
 * formula arguments too. Most cells are written in their own tolerate block, so a value that
 * cannot be read leaves its cell out without stopping the row.
 */
#include "CompositionSheet.h"

#include "Access.h"
#include "Formulas.h"
#include "PeakFacts.h"

namespace viewer::comptbl {
namespace {

constexpr const char* kThreeDecimals = "########.000";

}  // namespace

void CompositionSheet::redraw(IEDoc* document) {
  SheetFrame frame(c_.book, kCompositionSheet, c_.layout, true);
  tolerate([&] { c_.book.setSheetName(kCompositionSheet, "Composition"); });
  // Row 1 holds the headings, so data starts at 2 and r is the next free row throughout.
  int r = 2;
  if (document) {
    forEachDataset(document, [&](const com::ComPtr<ISpectrumDataset>& dataset) {
      auto groups = getObject(dataset.get(), &ISpectrumDataset::get_CompositionGroups);
      for (LONG g = 1; g <= countOf(groups.get()); ++g) {
        auto group = itemOf<ICompositionGroup>(groups.get(), g);
        auto peaks = getObject(group.get(), &ICompositionGroup::get_Peaks);
        for (LONG p = 1; p <= countOf(peaks.get()); ++p) {
          auto peak = itemOf<IPeak>(peaks.get(), p);
          VARIANT_BOOL included = VARIANT_FALSE;
          // A peak whose flag cannot be read is treated as not included and takes up no row.
          if (FAILED(peak->get_IsIncluded(&included)) || !flag(included)) continue;
          RowWriter row(c_.book, r);
          writeRow(row, peak.get(), dataset.get());
          // Failing to tell the peak its row does not undo the row, and r still advances past it.
          tolerate([&] {
            COM_CHECK(peak->put_SpreadsheetID(1));
            COM_CHECK(peak->put_SpreadsheetRow(r));
          });
          ++r;
        }
      }
    });
  }
  // The name covers the whole of column 9, the normalised areas, and the atomic percent formulas
  // in column 15 refer to it by this name.
  tolerate([&] { c_.book.setDefinedName("Composite", c_.references.wholeColumn(c_.book, 9)); });
  // r is one past the last row written; without included peaks r - 1 is 1 and the fit covers the
  // headings alone.
  tolerate([&] { c_.layout.fitUnsized(c_.book, kCompositionSheet, r - 1); });
}

void CompositionSheet::writeRow(RowWriter& row, IPeak* peak, ISpectrumDataset* dataset) {
  const int r = row.row();
  row.text(1, std::to_string(r));
  tolerate([&] {
    if (auto line = xpsLine(peak)) row.text(3, *line);
  });
  tolerate([&] {
    com::Bstr name;
    COM_CHECK(peak->get_DisplayName(name.out()));
    row.text(4, name.str());
  });
  // Declared outside the block because column 7 needs it as well; if reading fails it stays 0 and
  // column 7 shows the unshifted energy.
  double shift = 0;
  tolerate([&] {
    shift = get(dataset, &ISpectrumDataset::get_BEShift);
    row.number(5, shift, kThreeDecimals);
  });
  tolerate([&] {
    // Three cases differ here: no reference leaves the cell alone, -1 and 0 both show zero, the
    // former as text and the latter as a number, and another value gives the chemical shift
    // against it.
    const auto reference = referenceEnergy(peak);
    if (!reference) return;
    if (*reference == -1)
      row.text(6, "0", kThreeDecimals);
    else
      row.number(6, *reference == 0 ? 0 : chemicalShift(peak, *reference), kThreeDecimals);
  });
  tolerate([&] { row.number(7, get(peak, &IPeak::get_Be) + shift, kThreeDecimals); });
  tolerate([&] { row.number(8, get(peak, &IPeak::get_Area), kThreeDecimals); });
  // The arguments after the row are column numbers, among them the area in 8 and the sensitivity
  // in 13, which is itself the formula written below.
  row.formula(9, GenerateNormAreaFormula(r, 8, 17, 22, 19, 20, 13), kThreeDecimals);
  tolerate([&] { row.number(10, get(peak, &IPeak::get_Fwhm), kThreeDecimals); });
  // Takes the cross section from column 26, the source energy from 16, the shifted binding energy
  // from 7 and the exponent from 21, so editing one of these cells changes the sensitivity.
  row.formula(13, GenerateSenFormula(r, 26, 16, 7, 21), "########.00");
  row.text(14, "Grp %");
  row.formula(15, generateAtomPctFormula(r, 9, "Composite"), kThreeDecimals);
  tolerate([&] { row.number(16, sourceEnergy(dataset, peak), kThreeDecimals); });
  tolerate([&] { row.number(17, get(dataset, &ISpectrumDataset::get_DBe), kThreeDecimals); });
  tolerate([&] { row.number(18, get(dataset, &ISpectrumDataset::get_DwellMs), kThreeDecimals); });
  tolerate([&] { row.number(19, get(dataset, &ISpectrumDataset::get_DetWidth), kThreeDecimals); });
  tolerate([&] { row.number(20, get(dataset, &ISpectrumDataset::get_NScans), kThreeDecimals); });
  tolerate([&] { row.number(21, get(dataset, &ISpectrumDataset::get_SensFactorExp), kThreeDecimals); });
  tolerate([&] {
    if (auto seconds = acquisitionTime(dataset)) row.number(22, *seconds);
  });
  tolerate([&] {
    if (auto label = lineLabel(peak, c_.lines)) row.text(23, *label);
  });
  tolerate([&] { row.text(24, std::to_string(get(peak, &IPeak::get_PeakGroupID))); });
  row.number(26, crossSection(peak));
}

}  // namespace viewer::comptbl
