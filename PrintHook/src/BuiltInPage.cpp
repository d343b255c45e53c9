/*
 * Builds the default workbook in memory: a page of labels and formulas, and a data sheet that
 * lists one published property a row. Each row's cell in column D gets the property's name, which
 * is how the page's formulas reach the values. Column D itself stays empty here.
 */
#include <string>

#include "layoutor/DForm.h"
#include "layoutor/PublishedProps.h"
#include "layoutor/SpectrumData.h"

namespace layoutor {

namespace {

struct PageCell {
  int row, col;
  const char* entry;  // "=" starts a formula
};

// In row 12 a scanned spectrum shows its number of scans, any other the total time: 20 scans of
// 500 ms show "10s".
constexpr PageCell kPageCells[] = {
    {3, 4, "Your group name here"},
    {6, 4, "Project"},
    {6, 5, "=project"},
    {6, 8, "Acquired"},
    {6, 9, "=SDateAquired&\" by \"&SOperator"},
    {8, 4, "Experiment"},
    {8, 5, "=ExperimentName"},
    {9, 4, "Description"},
    {9, 5, "=comment"},
    {11, 4, "Function"},
    {11, 5, "=Method"},
    {11, 6, "Region"},
    {11, 7, "=Region"},
    {11, 8, "eV/Step"},
    {11, 9, "=EvStep"},
    {11, 10, "Cycle No."},
    {11, 11, "=cycle"},
    {12, 4, "Scans/Time"},
    {12, 5, "=IF(IsScanned<>0,NScans,NScans*DwellMs/1000&\"s\")"},
    {12, 6, "Res"},
    {12, 7, "=Resolution"},
    {12, 8, "Spot"},
    {12, 9, "=SpotSize"},
    {12, 10, "Etch Time"},
    {12, 11, "=EtchTime"},
    {36, 5, "COMPOSITION TABLE"},
};

}  // namespace

sheet::Book BuiltInPage() {
  sheet::Book page;
  page.setNumSheets(2);
  page.setSheetName(1, "Presentation");
  page.setSheetName(2, kSpectrumDataSheet);
  page.setSheet(2);
  for (int row = 1; row <= kPublishedPropCount; ++row) {
    // Rows count from 1 and the array from 0, so row 24 describes element 23 and its name refers
    // to $D$24.
    const PublishedProp& prop = PublishedProps[row - 1];
    const char* kind = prop.kind == PropKind::Float ? "Real" : prop.kind == PropKind::WideString ? "String" : "Ordinal";
    page.setTextRC(row, 1, kind);
    page.setTextRC(row, 2, prop.typeName);
    page.setTextRC(row, 3, prop.name);
    page.setDefinedName(prop.name, std::string(kSpectrumDataSheet) + "!$D$" + std::to_string(row));
  }
  // A second name for the cell that row 14 has already named.
  page.setDefinedName("ExperimentName_2", std::string(kSpectrumDataSheet) + "!$D$14");
  for (sheet::Sheet& each : page.sheets()) {
    each.print.header = "&A";
    each.print.footer = "Page &P";
  }
  // The page cells below belong to sheet 1, which also stays the active sheet of the returned
  // book.
  page.setSheet(1);
  for (const PageCell& cell : kPageCells) page.setEntryRC(cell.row, cell.col, cell.entry);
  // The frame starts empty; its name is how the form later finds it to fill in the chart.
  const int chart = page.objCreatePicture({2, 14.1, 12, 32.66}, {});
  page.object(chart).name = kChartPictureName;
  return page;
}

}  // namespace layoutor
