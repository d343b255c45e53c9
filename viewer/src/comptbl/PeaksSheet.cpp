/*
 * Writes one row per peak from row 2 on, group after group, and defines the names that the percent
 * formulas sum over. While doing so it refills the lists' row spans and peak rows, which have to
 * stay in step with the sheet. Reads wrapped in tolerate are the optional ones; a failure in the
 * others ends the rebuild partway.
 */
#include "PeaksSheet.h"

#include "Access.h"
#include "Formulas.h"
#include "PeakFacts.h"
#include "vb/Conversions.h"

namespace viewer::comptbl {

void PeaksSheet::redraw(TableLists& lists) {
  // The entry at index 0 is a filler, so the group named "Comp1" has its span at index 1.
  lists.groupRowSpans.assign(1, {0, 0});
  SheetFrame frame(c_.book, kPeaksSheet, c_.layout, true);
  lists.peakRows.clear();
  int r = 2;
  int k = 1;
  for (const auto& group : lists.groups) {
    auto peaks = getObject(group.get(), &ICompositionGroup::get_Peaks);
    const int count = static_cast<int>(countOf(peaks.get()));
    // An empty group is recorded too and uses up its number, which keeps spans and names aligned;
    // it only gets no defined name.
    lists.groupRowSpans.push_back({r, count});
    const std::string name = "Comp" + std::to_string(k++);
    // Covers the group's cells in the area column. With groups of 3 and 2 peaks, Comp1 spans rows
    // 2 to 4 and Comp2 rows 5 to 6.
    if (count > 0) c_.book.setDefinedName(name, c_.references.block(r, 8, count));
    for (LONG i = 1; i <= count; ++i) {
      auto peak = itemOf<IPeak>(peaks.get(), i);
      // Added in row order, so entry 0 is the peak on sheet row 2.
      lists.peakRows.push_back(peak);
      RowWriter row(c_.book, r);
      writeRow(row, peak.get(), name);
      tolerate([&] {
        // The peak itself is told its row; one that refuses still keeps its place in the sheet.
        COM_CHECK(peak->put_SpreadsheetID(1));
        COM_CHECK(peak->put_SpreadsheetRow(r));
      });
      ++r;
    }
  }
  tolerate([&] { c_.book.setDefinedName("NormPeaks", c_.references.wholeColumn(c_.book, 9)); });
  tolerate([&] { c_.book.setDefinedName("AreasPeaks", c_.references.wholeColumn(c_.book, 8)); });
  // r has moved one past the last row written, hence r - 1; without peaks that is row 1.
  tolerate([&] { c_.layout.fitUnsized(c_.book, kPeaksSheet, r - 1); });
}

void PeaksSheet::writeRow(RowWriter& row, IPeak* peak, const std::string& groupName) {
  const int r = row.row();
  const auto dataset = datasetOf(peak);
  row.number(1, r);
  // Stays false when the flag cannot be read, so such a peak shows "N".
  VARIANT_BOOL included = VARIANT_FALSE;
  tolerate([&] { included = get(peak, &IPeak::get_IsIncluded); });
  row.text(2, flag(included) ? "Y" : "N");
  row.unlock(2);
  tolerate([&] {
    if (auto line = peakProperty(peak, "XPSLine")) row.text(3, *line);
  });
  com::Bstr name;
  COM_CHECK(peak->get_DisplayName(name.out()));
  row.text(4, name.str());
  row.unlock(4);
  const double shift = get(dataset.get(), &ISpectrumDataset::get_BEShift);
  row.number(5, shift, "##########.000");
  tolerate([&] {
    // A reference of -1 or 0 writes 0 without asking for the peak's chart object; with no
    // reference at all the cell is not written.
    if (auto reference = referenceEnergy(peak))
      row.number(6, *reference == -1 || *reference == 0 ? 0 : chemicalShift(peak, *reference), "#########0.0##");
  });
  tolerate([&] { row.number(7, get(peak, &IPeak::get_Be) + shift, "##########.000"); });
  row.number(8, get(peak, &IPeak::get_Area), "##########");
  // Divides the area by the cross-section in column 13 and the acquisition time in column 22, both
  // written further down.
  row.formula(9, GenerateNormAreaFormula(r, 8, 17, 22, 19, 20, 13), "#########.000");
  tolerate([&] { row.number(10, get(peak, &IPeak::get_Fwhm), "##########.000"); });
  row.number(11, get(peak, &IPeak::get_AsymmPct), "##########.000");
  row.number(12, get(peak, &IPeak::get_GaussPct), "##########.000");
  const double cross = crossSection(peak);
  // The cross-section goes in here as entry text and into column 26 as a number; one that cannot
  // be read puts 999 in both.
  tolerate([&] { c_.book.setEntryRC(r, 13, vb::CStr(cross)); });
  // This share uses raw areas within the group, so areas of 300 and 100 give 75 and 25. The next
  // column uses normalized areas over the whole sheet.
  row.formula(14, generateGrpPctFormula(r, 8, groupName), "##########.000");
  row.formula(15, generateAtomPctFormula(r, 9, "NormPeaks"), "##########.000");
  tolerate([&] { row.number(16, get(peak, &IPeak::get_SrcEnergy), "##########.000"); });
  tolerate([&] { row.number(17, get(dataset.get(), &ISpectrumDataset::get_DBe), "##########.000"); });
  tolerate([&] { row.number(18, get(dataset.get(), &ISpectrumDataset::get_DwellMs), "##########.000"); });
  tolerate([&] { row.number(19, get(dataset.get(), &ISpectrumDataset::get_DetWidth), "##########.000"); });
  tolerate([&] { row.number(20, get(dataset.get(), &ISpectrumDataset::get_NScans), "##########.00"); });
  tolerate([&] { row.number(21, get(dataset.get(), &ISpectrumDataset::get_SensFactorExp), "########.000"); });
  tolerate([&] {
    if (auto seconds = acquisitionTime(dataset.get())) row.number(22, *seconds);
  });
  row.number(26, cross);
}

}  // namespace viewer::comptbl
