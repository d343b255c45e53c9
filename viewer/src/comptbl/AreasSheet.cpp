/*
 * Fills the areas sheet with one row per peak and keeps its order and formulas current. redraw()
 * writes the rows, defines the column names used by the percentage formulas and sorts. Sorting
 * separates row order from list order, so resort() and recalc() find each row's peak again by the
 * key in column 1. Cells are mostly written in separate tolerate blocks, so that a value that
 * can't be read is kept apart from the others.
 */
#include "AreasSheet.h"

#include "Access.h"
#include "Formulas.h"
#include "PeakFacts.h"
#include "vb/Conversions.h"

namespace viewer::comptbl {
namespace {

// Column 25 stays empty on this sheet.
constexpr int kEmptyColumn = 25;

}  // namespace

std::optional<std::string> AreasSheet::redraw(const std::vector<com::ComPtr<IPeak>>& areas) {
  std::optional<std::string> shiftText;
  SheetFrame frame(c_.book, kAreasSheet, c_.layout, false);
  // Peaks start in row 2, and r ends one past the last row written.
  int r = 2;
  for (const auto& area : areas) {
    RowWriter row(c_.book, r++);
    writeRow(row, area.get(), shiftText);
  }
  // The formulas in columns 15 and 14 refer to these two names, for columns 9 and 8.
  tolerate([&] { c_.book.setDefinedName("NormAreas", c_.references.wholeColumn(c_.book, 9)); });
  tolerate([&] { c_.book.setDefinedName("Areas", c_.references.wholeColumn(c_.book, 8)); });
  // One peak leaves r at 3, so sorting starts with two rows.
  if (r > 3) tolerate([&] { c_.book.sort({2, 1, r - 1, c_.book.maxCol()}, true, {7, -1, -1}); });
  tolerate([&] { c_.layout.fitUnsized(c_.book, kAreasSheet, r - 1); });
  // Holds the shift of the last peak in list order whose shift could be read, or nothing if there
  // was none.
  return shiftText;
}

void AreasSheet::writeRow(RowWriter& row, IPeak* area, std::optional<std::string>& shiftText) {
  const int r = row.row();
  // The row number at writing time serves as the key: the first peak gets 2 and keeps it wherever
  // sorting moves the row.
  row.number(1, r);
  tolerate([&] {
    COM_CHECK(area->put_SpreadsheetID(1));
    COM_CHECK(area->put_SpreadsheetRow(r));
  });
  // A peak whose flag can't be read counts as not included, which leaves columns 9, 13 and 15
  // blank.
  VARIANT_BOOL included = VARIANT_FALSE;
  tolerate([&] { included = get(area, &IPeak::get_IsIncluded); });
  row.text(2, flag(included) ? "Y" : "N");
  row.unlock(2);
  com::ComPtr<ISpectrumDataset> dataset;
  tolerate([&] { dataset = datasetOf(area); });
  // Stays 0 when the dataset's shift can't be read, so column 7 then shows the unshifted energy.
  double shift = 0;
  tolerate([&] {
    shift = get(dataset.get(), &ISpectrumDataset::get_BEShift);
    row.number(5, shift);
    shiftText = vb::CStr(shift);
  });
  tolerate([&] {
    if (auto line = xpsLine(area)) row.text(3, *line);
  });
  tolerate([&] { row.number(8, get(area, &IPeak::get_Area), "##########"); });
  row.unlock(8);
  if (flag(included))
    row.formula(9, GenerateNormAreaFormula(r, 8, 17, 22, 19, 20, 13), "0.00");
  else
    row.blank(9, "#");
  // A peak at 284.5 with a shift of 0.3 is listed at 284.8.
  tolerate([&] { row.number(7, get(area, &IPeak::get_Be) + shift, "##########.000"); });
  tolerate([&] {
    if (auto label = lineLabel(area, c_.lines)) row.text(23, *label);
  });
  tolerate([&] { row.number(10, get(area, &IPeak::get_Fwhm), "############.000"); });
  tolerate([&] {
    if (auto reference = referenceEnergy(area))
      row.number(6, *reference == -1 || *reference == 0 ? 0 : chemicalShift(area, *reference), "#########0.0##");
  });
  if (flag(included))
    row.formula(13, GenerateSenFormula(r, 26, 16, 7, 21), "########.00");
  else
    row.blank(13, "#");
  tolerate([&] { row.number(21, get(area, &IPeak::get_SensFactorExp), "####.00"); });
  row.unlock(21);
  tolerate([&] { row.text(24, std::to_string(get(area, &IPeak::get_PeakGroupID))); });
  // Written for excluded peaks too, unlike the atom percentage in column 15.
  row.formula(14, generateGrpPctFormula(r, 8, "Areas"), "########.000");
  if (flag(included))
    row.formula(15, generateAtomPctFormula(r, 9, "NormAreas"), "########.000");
  else
    row.blank(15, "#");
  tolerate([&] { row.number(16, sourceEnergy(dataset.get(), area)); });
  tolerate([&] { row.number(17, get(dataset.get(), &ISpectrumDataset::get_DBe), "########.000"); });
  tolerate([&] { row.number(18, get(dataset.get(), &ISpectrumDataset::get_DwellMs), "########.000"); });
  tolerate([&] { row.number(19, get(dataset.get(), &ISpectrumDataset::get_DetWidth), "########.000"); });
  tolerate([&] { row.number(20, get(dataset.get(), &ISpectrumDataset::get_NScans)); });
  tolerate([&] {
    if (auto seconds = acquisitionTime(dataset.get())) row.number(22, *seconds);
  });
  row.number(26, crossSection(area));
}

void AreasSheet::resort(const std::vector<com::ComPtr<IPeak>>& areas) {
  SheetSelected selected(c_.book, kAreasSheet);
  // Two peaks fill rows 2 and 3, so last is 3; an empty list gives 1 and there is nothing to sort.
  const int last = static_cast<int>(areas.size()) + 1;
  if (last < 2) return;
  c_.book.sort({2, 1, last, c_.book.maxCol()}, true, {24, 7, 15});
  // The rows have moved, so each peak is told its new row, found through the key in column 1.
  for (int r = 2; r <= last; ++r)
    if (IPeak* area = TableLists::keyed(areas, c_.book.numberRC(r, 1))) COM_CHECK(area->put_SpreadsheetRow(r));
}

void AreasSheet::recalc(const std::vector<com::ComPtr<IPeak>>& areas) {
  // Sorting comes first because the formulas below are written for fixed row numbers.
  resort(areas);
  SheetSelected selected(c_.book, kAreasSheet);
  for (int r = 2; r <= static_cast<int>(areas.size()) + 1; ++r) {
    IPeak* area = TableLists::keyed(areas, c_.book.numberRC(r, 1));
    if (!area) continue;
    // Column 7 holds the energy with the spectrum's shift already: the shift column given is
    // one that stays empty, so the shift counts once.
    const bool scanned = flag(get(datasetOf(area).get(), &ISpectrumDataset::get_IsScanned));
    // Replaces the column 9 formula from redraw(). Scanned spectra use step, dwell, detector width
    // and scan count from columns 17 to 20; unscanned ones use the acquisition time in column 22.
    c_.book.setFormulaRC(r, 9,
                         scanned ? ScannedNormAreaFormula(r, 8, 13, 17, 18, 19, 20, 7, kEmptyColumn, 21)
                                 : GenerateUnscannedNormAreaFormula(r, 8, 13, 22, 7, kEmptyColumn, 21));
  }
}

}  // namespace viewer::comptbl
