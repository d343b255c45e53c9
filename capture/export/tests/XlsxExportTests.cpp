#include "ExportTest.h"
#include "vornexport/BookBuilder.h"
#include "vornexport/ExportCode.h"

namespace vornexport::test {
namespace {

// What openpyxl finds in the workbook: cells, names and the charts with their series and axes.
std::string listing(const std::filesystem::path& file) {
  const char* script = R"(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
for sheet in book.worksheets:
    print("sheet", sheet.title)
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is not None:
                print(cell.coordinate, repr(cell.value))
    print("charts", len(sheet._charts))
    for chart in sheet._charts:
        print("legend", chart.legend is not None)
        for s in chart.series:
            colour = s.spPr.ln.solidFill.srgbClr
            print("series", s.tx.v, s.xVal.numRef.f, s.yVal.numRef.f, getattr(colour, "val", colour))
        x = chart.x_axis
        print("x", x.scaling.orientation, x.scaling.min, x.scaling.max, x.title.tx.rich.p[0].r[0].t)
        print("y crosses", chart.y_axis.crosses, chart.y_axis.title.tx.rich.p[0].r[0].t)
for name in sorted(book.defined_names.definedName, key=lambda n: n.name):
    print("name", name.name, name.attr_text)
)";
  return outputOf(TARNEX_DEBIAN_PYTHON, {"-c", script, QString::fromStdString(file.string())});
}

class XlsxExport : public ExportTest {};

TEST_F(XlsxExport, TheWorkbookHoldsTheCellsNamesAndChartsAsOpenpyxlReadsThem) {
  auto doc = makeDocument("/data/Steel.mdb");
  addDataset(doc.get(), {.region = "C1s", .lowBe = 280, .step = 0.5, .counts = {10, 20, 30, 40, 50, 60}});
  auto dataset = addDataset(doc.get(), {.name = "O 1s", .lowBe = 530, .step = 1, .counts = {5, 6, 7, 8, 9}});
  addFittedGroup(dataset.get(), 1, 3, {40, 41, 42}, {{.displayName = "oxide", .envelope = {1, 2, 3}}});
  std::string opened;
  BookBuilder book(path("Results.xlsx").string(), [&](const std::string& file) { opened = file; });
  ASSERT_TRUE(ExportCode::ExportDocToExcel(doc.get(), true, book));
  EXPECT_EQ(opened, path("Results.xlsx").string());
  const std::string read = listing(path("Results.xlsx"));
  for (const char* expected : {
           "sheet Sheet1\nA1 'Spectrum 1'\nB1 'Spectrum exported from /data/Steel.mdb'\n",
           "A9 282.5\nB9 10\n",
           "A14 280\nB14 60\n",
           "G5 '0'\n",
           "sheet Sheet2\nA1 'O 1s'\n",
           "C8 'PkGrp1_BE'\nD8 'PkGrp1_Count'\nE8 'oxide'\nF8 'PkFitEnv1'\n",
           "C9 533\n",
           "charts 1\nlegend False\nseries Spectrum Sheet1!$A$9:$A$14 Sheet1!$B$9:$B$14 000000\n"
           "x maxMin 280.0 283.0 Binding Energy (eV)\ny crosses min Counts\n",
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
