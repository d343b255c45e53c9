/*
 * Exports documents to real .xlsx files and compares what openpyxl lists of them with the cells,
 * names and charts expected. Each test fills a document, gives a BookBuilder the target path and
 * lets ExportCode::ExportDocToExcel write through it. The file is read back only after that call
 * has returned true. Data rows start at row 9 with the highest energy first, so point k of a
 * dataset stands in row 9 + k.
 */
#include "ExportTest.h"
#include "com/Date.h"
#include "sheettesting/OpenpyxlListing.h"
#include "vornexport/ExportCode.h"
#include "workbook/BookBuilder.h"

namespace vornexport::test {
namespace {

using workbook::BookBuilder;

class XlsxExport : public ExportTest {};

// The first dataset has six counts from 280 in steps of 0.5, so it fills A9 to A14 from 282.5 down
// to 280. The fitted group spans points 1 to 3 of the second: its first energy is 530 + (5 - 1 -
// 1) * 1 = 533 and its ranges run over rows 9 to 11. Expected texts of several lines also fix the
// order of those lines.
TEST_F(XlsxExport, TheWorkbookHoldsTheCellsNamesAndChartsAsOpenpyxlReadsThem) {
  auto doc = makeDocument("/data/Steel.mdb");
  addDataset(doc.get(), {.region = "C1s", .lowBe = 280, .step = 0.5, .counts = {10, 20, 30, 40, 50, 60}});
  auto dataset = addDataset(doc.get(), {.name = "O 1s", .lowBe = 530, .step = 1, .counts = {5, 6, 7, 8, 9}});
  addFittedGroup(dataset.get(), 1, 3, {40, 41, 42}, {{.displayName = "oxide", .envelope = {1, 2, 3}}});
  std::string opened;
  // The callback stands in for opening the finished workbook and only records the path it was
  // given.
  BookBuilder book(path("Results.xlsx").string(), [&](const std::string& file) { opened = file; });
  ASSERT_TRUE(ExportCode::ExportDocToExcel(doc.get(), true, book));
  EXPECT_EQ(opened, path("Results.xlsx").string());
  const std::string read = sheet::testing::openpyxlListing(path("Results.xlsx").string(), true);
  for (const char* expected : {
           "sheet Sheet1\nA1 'Spectrum 1'\nB1 'Spectrum exported from /data/Steel.mdb'\n",
           "A9 282.5\nB9 10\n",
           "A14 280\nB14 60\n",
           "F5 'Etch Time'\nG5 0\n",
           "sheet Sheet2\nA1 'O 1s'\n",
           "C8 'PkGrp1_BE'\nD8 'PkGrp1_Count'\nE8 'oxide'\nF8 'PkFitEnv1'\n",
           "C9 533\n",
           "chart scatterChart legend False at 8 1\nseries Spectrum Sheet1!$A$9:$A$14 Sheet1!$B$9:$B$14 000000\n"
           "axis x maxMin 280.0 283.0 autoZero Binding Energy (eV)\naxis y minMax None None min Counts\n",
           "series Bckg1 Sheet2!$C$9:$C$11 Sheet2!$D$9:$D$11 FF0000\n",
           "series Sheet2_Pk1_col5 Sheet2!$C$9:$C$11 Sheet2!$E$9:$E$11 0000FF\n",
           "series PkFitEnv1 Sheet2!$C$9:$C$11 Sheet2!$F$9:$F$11 FF00FF\n",
           "name Sheet2_Bckg1_BE Sheet2!$C$9:$C$11\n",
           "name Sheet2_Pk1_col5 Sheet2!$E$9:$E$11\n",
           "name Sheet2_PkFitEnv1 Sheet2!$F$9:$F$11\n",
           "name Spectrum1_BE Sheet1!$A$9:$A$14\nname Spectrum1_Counts Sheet1!$B$9:$B$14\n",
           "name Spectrum2_BE Sheet2!$A$9:$A$13\n",
       })
    EXPECT_NE(read.find(expected), std::string::npos) << expected << "\nin\n" << read;
}

// Energies as the grid gives them, not as sums of steps leave them (288.59999999999997), and the
// etch time as a number, as openpyxl reads them back.
TEST_F(XlsxExport, EnergiesAreTheGridsDecimalsAndTheEtchTimeANumber) {
  constexpr int kPoints = 100;
  // Whole hundredths keep the expected energies free of the floating-point error this test looks
  // for.
  constexpr long kLowest = 28370, kStep = 5;  // hundredths of an eV
  std::vector<LONG> counts(kPoints, 7);
  // A peak inside the area group's points 10 to 40: 60 at point 20, 100 at 25 and 68 at 29, over a
  // flat 7.
  for (int k = 20; k < 30; ++k) counts[static_cast<std::size_t>(k)] = 100 - 8 * std::abs(k - 25);
  auto doc = makeDocument();
  auto dataset = addDataset(doc.get(), {.lowBe = kLowest / 100.0,
                                        .step = kStep / 100.0,
                                        .counts = counts,
                                        .etchTime = com::makeDate({1899, 12, 30, 1, 5, 30})});
  addAreaGroup(dataset.get(), 10, 40);
  BookBuilder book(path("Grid.xlsx").string());
  ASSERT_TRUE(ExportCode::ExportDocToExcel(doc.get(), true, book));
  const std::string read = sheet::testing::openpyxlListing(path("Grid.xlsx").string(), false);
  // Writes hundredths without trailing zeros: 28865 gives 288.65, 28860 gives 288.6 and 28400
  // gives 284. The loop stops at the point at the latest, so zeros of the whole part stay.
  auto decimal = [](long hundredths) {
    std::string text =
        std::to_string(hundredths / 100) + "." + std::to_string(hundredths / 10 % 10) + std::to_string(hundredths % 10);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
  };
  for (int k = 0; k < kPoints; ++k) {
    // The line end belongs to the search text; without it 288.6 would also match
    // 288.60000000000002. Row 9 holds 28370 + 99 * 5 hundredths, which is 288.65.
    const std::string cell = "A" + std::to_string(9 + k) + " " + decimal(kLowest + (kPoints - 1 - k) * kStep) + "\n";
    EXPECT_NE(read.find(cell), std::string::npos) << cell;
  }
  // Both ends of the group count, so there are 31 rows, from 288.15 at point 10 down to 286.65 at
  // point 40.
  for (int i = 0; i <= 30; ++i) {
    const std::string cell =
        "C" + std::to_string(9 + i) + " " + decimal(kLowest + (kPoints - 1 - 10 - i) * kStep) + "\n";
    EXPECT_NE(read.find(cell), std::string::npos) << "the group's energies: " << cell;
  }
  EXPECT_NE(read.find("G5 3930\n"), std::string::npos) << read.substr(0, 600);
}

// With no dataset to export the workbook file is written all the same, and other programs open it.
TEST_F(XlsxExport, AWorkbookWithoutExportedDatasetsIsWrittenAsAFileThatOpens) {
  auto doc = makeDocument();
  addDataset(doc.get(), {.visible = false});
  BookBuilder book(path("Empty.xlsx").string());
  ASSERT_TRUE(ExportCode::ExportDocToExcel(doc.get(), false, book));
  // An xlsx workbook needs at least one sheet to open, so the listing must begin with one.
  ASSERT_TRUE(std::filesystem::exists(path("Empty.xlsx")));
  EXPECT_EQ(sheet::testing::openpyxlListing(path("Empty.xlsx").string(), false).substr(0, 6), "sheet ");
}

// The folder does not exist, so writing fails. The message must be expected before the export
// runs, the workbook must not be opened, and the folder must not be created on the way.
TEST_F(XlsxExport, AWorkbookThatCannotBeWrittenIsToldAndLeavesNoFile) {
  auto doc = makeDocument();
  addDataset(doc.get(), {});
  BookBuilder book(path("missing/Results.xlsx").string(), [](const std::string&) { ADD_FAILURE() << "opened"; });
  dialogs.expectMsgBox("error 75: Cannot write", ui::vbOK);
  EXPECT_FALSE(ExportCode::ExportDocToExcel(doc.get(), true, book));
  EXPECT_FALSE(std::filesystem::exists(path("missing")));
}

TEST_F(XlsxExport, TheWorkbookIsNamedAfterTheFile) {
  EXPECT_EQ(BookBuilder("/data/exports/Run7Pos2.xlsx").workbookName(), "Run7Pos2");
}

}  // namespace
}  // namespace vornexport::test
