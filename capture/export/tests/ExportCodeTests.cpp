/*
 * Tests the spreadsheet export against a recording workbook, which keeps the sheets, cells, names
 * and charts it is given so that they can be inspected without a spreadsheet program. Each test
 * builds a document, exports it and compares what was recorded. Sheets are indexed from 0, rows
 * and columns from 1, and a spectrum's values start in row 9 under the headings in row 8. Column
 * positions matter throughout, because each peak group is placed behind the columns of the one
 * before.
 */
#include "ExportTest.h"
#include "com/Date.h"
#include "vornexport/ExportCode.h"
#include "workbooktesting/RecordingBuilder.h"

namespace vornexport::test {
namespace {

using ExportCode::ExportDocToExcel;
using workbook::CellBlock;
using workbook::CellValue;
using workbook::ChartAxisSpec;
using workbook::ChartSeriesSpec;
using workbook::testing::RecordedChart;
using workbook::testing::RecordingBuilder;

class SpreadsheetExport : public ExportTest {
 protected:
  // A spectrum of 20 points, 290 eV down to 280.5 eV.
  static DatasetSpec twentyPoints() {
    DatasetSpec spec{.lowBe = 280.5, .step = 0.5};
    spec.counts.clear();
    // The counts run from 100 to 290 in steps of 10, one for each point.
    for (LONG i = 0; i < 20; ++i) spec.counts.push_back(100 + i * 10);
    return spec;
  }

  // Flattens a series to its name, formula and colour, so a whole chart can be compared as a list
  // of strings and a mismatch is easy to read.
  static std::string seriesOf(const ChartSeriesSpec& s) {
    return s.name + " | " + s.formula + " | " + std::to_string(s.colourIndex);
  }

  RecordingBuilder book;
};

// Numbers follow the exported datasets and not their places in the document. The hidden second one
// is skipped, so the third becomes "Spectrum 2" on Sheet2.
TEST_F(SpreadsheetExport, OnlyVisibleRegionsNumberTheExportedDatasets) {
  auto doc = makeDocument();
  addDataset(doc.get(), {});
  addDataset(doc.get(), {.visible = false});
  addDataset(doc.get(), {.counts = {1, 2, 3, 4}});
  ASSERT_TRUE(ExportDocToExcel(doc.get(), false, book));
  ASSERT_EQ(book.sheets.size(), 2u);
  EXPECT_EQ(book.cell(1, 1, 1), CellValue("Spectrum 2"));
  // A block is first row, first column, last row, last column. Four counts fill rows 9 to 12, with
  // energies in column 1 and counts in column 2.
  EXPECT_EQ(book.names.at("Spectrum2_BE"), std::make_pair(std::string("Sheet2"), CellBlock{9, 1, 12, 1}));
  EXPECT_EQ(book.names.at("Spectrum2_Counts"), std::make_pair(std::string("Sheet2"), CellBlock{9, 2, 12, 2}));
  EXPECT_EQ(book.cell(1, 12, 2), CellValue(4L));
  EXPECT_TRUE(book.finished);

  // A fresh recorder, so the sheets of the first export are not counted with those of the second.
  RecordingBuilder all;
  ASSERT_TRUE(ExportDocToExcel(doc.get(), true, all));
  EXPECT_EQ(all.sheets.size(), 3u);
}

// Having nothing to export still counts as success: the call returns true and the workbook is
// finished without a sheet.
TEST_F(SpreadsheetExport, NoVisibleDatasetGivesAnEmptyFinishedWorkbook) {
  auto doc = makeDocument();
  addDataset(doc.get(), {.visible = false});
  ASSERT_TRUE(ExportDocToExcel(doc.get(), false, book));
  EXPECT_TRUE(book.sheets.empty());
  EXPECT_TRUE(book.finished);
}

TEST_F(SpreadsheetExport, TheHeaderBlockAndTheSpectrumTable) {
  auto doc = makeDocument("/data/Steel.mdb");
  // The values are chosen to be told apart in the cells. An etch time of 5 minutes 30 seconds must
  // come out as 330, and a scanned dataset with a dwell of 100 ms, a detector width of 6.4 and a
  // step of 0.1 as 6.4 per channel, in line with 0.1 s times 6.4 / 0.1.
  addDataset(doc.get(), {.name = "O 1s",
                         .lowBe = 530,
                         .step = 0.1,
                         .counts = {7, 8, 9},
                         .scans = 12,
                         .dwellMs = 100,
                         .resolution = 3,
                         .spotSize = 4,
                         .cycle = 3,
                         .groupId = 7,
                         .scanned = true,
                         .detectorWidth = 6.4,
                         .sensFactorExp = 0.7,
                         .comment = "oxide",
                         .etchTime = com::makeDate({1899, 12, 30, 0, 5, 30})});
  ASSERT_TRUE(ExportDocToExcel(doc.get(), true, book));
  // Keyed by row and column. The energies start at the high end: 530 plus two steps of 0.1 is
  // 530.2, and the last row is 530.
  const std::map<std::pair<int, int>, CellValue> expected = {
      {{1, 1}, "O 1s/cycle3"}, {{1, 2}, "Spectrum exported from /data/Steel.mdb"},
      {{2, 1}, "Project:"},    {{2, 2}, "Steel"},
      {{3, 1}, "Exp Name:"},   {{3, 2}, "Run7"},
      {{4, 1}, "Desc"},        {{4, 2}, "oxide"},
      {{5, 1}, "Nbr Scans"},   {{5, 2}, 12L},
      {{6, 1}, "Time/Ch"},     {{6, 2}, 6.4},
      {{2, 6}, "Res Nbr"},     {{2, 7}, 3L},
      {{3, 6}, "Spot Nbr"},    {{3, 7}, 4L},
      {{4, 6}, "Sen'y Exp"},   {{4, 7}, 0.7},
      {{5, 6}, "Etch Time"},   {{5, 7}, 330L},
      {{6, 6}, "Cycle"},       {{6, 7}, 3L},
      {{8, 1}, "B. E."},       {{8, 2}, "Counts"},
      {{9, 1}, 530.2},         {{9, 2}, 7L},
      {{10, 1}, 530.1},        {{10, 2}, 8L},
      {{11, 1}, 530.0},        {{11, 2}, 9L},
  };
  ASSERT_EQ(book.sheets.size(), 1u);
  // Comparing the number of cells makes an unexpected extra cell fail too, which the loop alone
  // would miss.
  ASSERT_EQ(book.sheets[0].cells.size(), expected.size());
  for (const auto& [where, value] : expected) {
    SCOPED_TRACE(::testing::PrintToString(where));
    const CellValue& written = book.sheets[0].cells.at(where);
    // Only doubles get a tolerance, as sums such as 530 + 2 * 0.1 are not exact in binary. Texts
    // and whole numbers must match in type and value.
    if (const double* number = std::get_if<double>(&value))
      EXPECT_NEAR(std::get<double>(written), *number, 1e-9);
    else
      EXPECT_EQ(written, value);
  }
}

TEST_F(SpreadsheetExport, TheChartDrawsTheSpectrumOverAReversedEnergyAxis) {
  // The window is points times step: 20 eV and 10.5 eV.
  struct Case {
    double lowBe, step;
    std::size_t points;
    double minimum, maximum;
  } cases[] = {{280.4, 0.5, 40, 280, 300}, {-5.5, 0.5, 21, -6, 5}};
  // In the first case 40 points of 0.5 span 20 eV, and a start of 280.4 gives an axis from 280 to
  // 300. The second shows that the lower limit goes down to the next whole number and not towards
  // zero: -5.5 becomes -6. Its upper limit is -5.5 + 10.5 = 5.
  for (const Case& c : cases) {
    RecordingBuilder recorded;
    auto doc = makeDocument();
    addDataset(doc.get(), {.lowBe = c.lowBe, .step = c.step, .counts = std::vector<LONG>(c.points, 5)});
    ASSERT_TRUE(ExportDocToExcel(doc.get(), true, recorded));
    ASSERT_EQ(recorded.sheets.at(0).charts.size(), 1u);
    const RecordedChart& chart = recorded.sheets[0].charts[0];
    // The first two flags are set for the energy axis and clear for the counts axis, whose limits
    // are left open.
    EXPECT_EQ(chart.xAxis, (ChartAxisSpec{true, true, c.minimum, c.maximum, "Binding Energy (eV)"}));
    EXPECT_EQ(chart.yAxis, (ChartAxisSpec{false, false, std::nullopt, std::nullopt, "Counts"}));
    EXPECT_FALSE(chart.legend);
    EXPECT_TRUE(chart.placed);
    ASSERT_EQ(chart.series.size(), 1u);
    EXPECT_EQ(chart.series[0], (ChartSeriesSpec{"=SERIES(, 'Results'!Spectrum1_BE, 'Results'!Spectrum1_Counts,1)",
                                                "Spectrum1_BE", "Spectrum1_Counts", "Spectrum", 1}));
  }
}

// Covers a complete fitted group followed by an unfitted one. The fitted group takes columns 3 to
// 7: energy, background, two peaks and the fit envelope. The area group therefore starts in column
// 8.
TEST_F(SpreadsheetExport, AFittedGroupOfTwoPeaksThenAnAreaGroup) {
  auto doc = makeDocument();
  auto dataset = addDataset(doc.get(), twentyPoints());
  // Indexes 2 to 5 are four points, so the composite and both envelopes have four values. The
  // second peak has no name, which makes the export call it "Peak2".
  auto fitted = addFittedGroup(dataset.get(), 2, 5, {500, 510, 520, 530},
                               {{.displayName = "Fe(0)", .envelope = {1, 2, 3, 4}}, {.envelope = {10, 20, 30, 40}}});
  // Indexes 10 to 12 are three points, so this group's names end in row 11 and not in row 12.
  auto area = addAreaGroup(dataset.get(), 10, 12);
  ASSERT_TRUE(ExportDocToExcel(doc.get(), true, book));
  const std::vector<double> background = backgroundOf(fitted.get());
  const std::vector<double> energies = energiesOf(fitted.get());
  ASSERT_EQ(background.size(), 4u);

  auto text = [&](int row, int col) { return std::get<std::string>(book.cell(0, row, col)); };
  auto number = [&](int row, int col) { return std::get<double>(book.cell(0, row, col)); };
  EXPECT_EQ(
      (std::vector<std::string>{text(8, 3), text(8, 4), text(8, 5), text(8, 6), text(8, 7), text(8, 8), text(8, 9)}),
      (std::vector<std::string>{"PkGrp1_BE", "PkGrp1_Count", "Fe(0)", "Peak2", "PkFitEnv1", "AreaPeak2_BE",
                                "AreaPeak2_Count"}));
  for (int i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(number(9 + i, 3), energies[static_cast<std::size_t>(i)]);
    EXPECT_DOUBLE_EQ(number(9 + i, 4), background[static_cast<std::size_t>(i)]);
    // An envelope is held as height above the background, so the cell is the sum of both:
    // background plus 1, 2, 3, 4 for the first peak and plus 10, 20, 30, 40 for the second.
    EXPECT_DOUBLE_EQ(number(9 + i, 5), background[static_cast<std::size_t>(i)] + 1 + i);
    EXPECT_DOUBLE_EQ(number(9 + i, 6), background[static_cast<std::size_t>(i)] + 10 * (1 + i));
    // The composite is written as it stands, without adding the background.
    EXPECT_DOUBLE_EQ(number(9 + i, 7), 500 + 10 * i);
  }
  EXPECT_EQ(book.names.at("Sheet1_Bckg1_BE").second, (CellBlock{9, 3, 12, 3}));
  EXPECT_EQ(book.names.at("Sheet1_Bckg1_Counts").second, (CellBlock{9, 4, 12, 4}));
  EXPECT_EQ(book.names.at("Sheet1_Pk1_col5").second, (CellBlock{9, 5, 12, 5}));
  EXPECT_EQ(book.names.at("Sheet1_Pk2_col6").second, (CellBlock{9, 6, 12, 6}));
  EXPECT_EQ(book.names.at("Sheet1_PkFitEnv1").second, (CellBlock{9, 7, 12, 7}));
  EXPECT_EQ(book.names.at("Sheet1_Bckg2_BE").second, (CellBlock{9, 8, 11, 8}));

  std::vector<std::string> series;
  for (const auto& s : book.sheets[0].charts.at(0).series) series.push_back(seriesOf(s));
  // Peaks and the fit envelope have no energy column of their own and are drawn over that of their
  // group's background. The order also matters: the spectrum comes first, then each group in turn.
  EXPECT_EQ(series, (std::vector<std::string>{
                        "Spectrum | =SERIES(, 'Results'!Spectrum1_BE, 'Results'!Spectrum1_Counts,1) | 1",
                        "Bckg1 | =SERIES(, 'Results'!Sheet1_Bckg1_BE, 'Results'!Sheet1_Bckg1_Counts,) | 2",
                        "Sheet1_Pk1_col5 | =SERIES(, 'Results'!Sheet1_Bckg1_BE, 'Results'!Sheet1_Pk1_col5,) | 5",
                        "Sheet1_Pk2_col6 | =SERIES(, 'Results'!Sheet1_Bckg1_BE, 'Results'!Sheet1_Pk2_col6,) | 5",
                        "PkFitEnv1 | =SERIES(, 'Results'!Sheet1_Bckg1_BE, 'Results'!Sheet1_PkFitEnv1,) | 7",
                        "Bckg2 | =SERIES(, 'Results'!Sheet1_Bckg2_BE, 'Results'!Sheet1_Bckg2_Counts,) | 2",
                    }));
  (void)area;
}

// The second of three peaks has no fit. The group is broken off there with a message, yet the
// export goes on with the next group and still succeeds.
TEST_F(SpreadsheetExport, APeakWithoutAFitEndsItsGroupAndTheNextGroupStartsBehindIt) {
  auto doc = makeDocument();
  auto dataset = addDataset(doc.get(), twentyPoints());
  // The first peak has only a chemical ID, which then serves as its heading.
  addFittedGroup(dataset.get(), 2, 5, {500, 510, 520, 530},
                 {{.chemicalId = "3", .envelope = {1, 2, 3, 4}}, {.displayName = "lost"}, {.displayName = "never"}});
  addAreaGroup(dataset.get(), 10, 12);
  // Announced before the export runs, so that the message box is expected when it comes up.
  dialogs.expectMsgBox("There is no envelope for a non-fitted peak", ui::vbOK);
  ASSERT_TRUE(ExportDocToExcel(doc.get(), true, book));
  auto cell = [&](int row, int col) { return book.cell(0, row, col); };
  EXPECT_EQ(cell(8, 5), CellValue("3"));
  // The heading is written before the missing envelope stops the group, so column 6 has a title
  // but no values.
  EXPECT_EQ(cell(8, 6), CellValue("lost"));
  EXPECT_EQ(cell(9, 6), CellValue(std::string()));
  // The third peak is not reached, so its column has no heading either.
  EXPECT_EQ(cell(8, 7), CellValue(std::string()));
  // Neither the fit envelope nor the unfitted peak gets a name in the workbook, and without a name
  // no series can refer to them.
  EXPECT_FALSE(book.names.contains("Sheet1_PkFitEnv1"));
  EXPECT_FALSE(book.names.contains("Sheet1_Pk2_col6"));
  // Three peaks: the failed group takes C to H, the next one starts in I.
  EXPECT_EQ(cell(8, 9), CellValue("AreaPeak2_BE"));
  // The four are the spectrum, the first group's background, its one fitted peak and the second
  // group's background.
  EXPECT_EQ(book.sheets[0].charts.at(0).series.size(), 4u);
}

// Without a fit there is just an energy and a background column. The first group takes columns 3
// and 4, so the second starts in 5 and has its counts in 6.
TEST_F(SpreadsheetExport, AnUnfittedGroupTakesTwoColumns) {
  auto doc = makeDocument();
  auto dataset = addDataset(doc.get(), twentyPoints());
  addAreaGroup(dataset.get(), 2, 5);
  addAreaGroup(dataset.get(), 8, 9);
  ASSERT_TRUE(ExportDocToExcel(doc.get(), true, book));
  EXPECT_EQ(book.cell(0, 8, 3), CellValue("AreaPeak1_BE"));
  EXPECT_EQ(book.cell(0, 8, 4), CellValue("AreaPeak1_Count"));
  EXPECT_EQ(book.cell(0, 8, 5), CellValue("AreaPeak2_BE"));
  // Indexes 8 and 9 are two points, hence rows 9 to 10.
  EXPECT_EQ(book.names.at("Sheet1_Bckg2_Counts").second, (CellBlock{9, 6, 10, 6}));
}

TEST_F(SpreadsheetExport, TimePerChannelAndEtchSeconds) {
  // The first two cases differ only in the scanned flag: unscanned, the time is the dwell of 100
  // ms as 0.1 s, whatever the detector width. The last two show that the etch time is the time of
  // day alone: 1:00:00 is 3600, and 11:59:59 on a date in 2021 is 39600 + 3540 + 59 = 43199. A
  // dataset without an etch time gives "0".
  struct Case {
    DatasetSpec spec;
    double timePerChannel;
    const char* etch;
  } cases[] = {
      {{.step = 0.1, .dwellMs = 100, .scanned = true, .detectorWidth = 6.4}, 6.4, "0"},
      {{.step = 0.1, .dwellMs = 100, .scanned = false, .detectorWidth = 6.4}, 0.1, "0"},
      {{.etchTime = com::makeDate({1899, 12, 30, 1, 0, 0})}, 0.1, "3600"},
      {{.etchTime = com::makeDate({2021, 6, 2, 11, 59, 59})}, 0.1, "43199"},
  };
  for (const Case& c : cases) {
    auto doc = makeDocument();
    auto dataset = addDataset(doc.get(), c.spec);
    EXPECT_NEAR(ExportCode::TimePerChannel(dataset.get()), c.timePerChannel, 1e-12);
    // The function returns the seconds as text, while the sheet in the header test holds them as a
    // number.
    EXPECT_EQ(ExportCode::EtchTimeSeconds(dataset.get()), c.etch);
  }
}

}  // namespace
}  // namespace vornexport::test
