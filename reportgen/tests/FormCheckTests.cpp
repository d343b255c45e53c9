// The report in the worksheet view, each of its sheets shown in turn: no sheet tab or heading is
// cut, and the window lies wholly on a 1280 x 800 screen. The sheets are the report's own.
#include <QApplication>

#include "TabulonTest.h"
#include "sheettesting/CutCells.h"
#include "sheet/qt/SheetView.h"
#include "uitesting/FormCheck.h"

namespace tabulon::test {
namespace {

using Report = TabulonTest;

TEST_F(Report, EverySheetShowsItsWholeTabAndHeadingsOnTheScreen) {
  auto profile =
      makeProfile({{{.cycle = 1,
                     .scans = 4,
                     .peaks = {{.displayName = "C 1s", .be = 284.6, .area = 184559.234, .sensitivityFactor = 1},
                               {.displayName = "O 1s", .be = 531.2, .area = 9000, .sensitivityFactor = 2.93}}}},
                   {{.cycle = 2,
                     .scans = 8,
                     .peaks = {{.displayName = "C 1s", .be = 284.8, .area = 3000, .sensFactorExp = 0.75}}}}});
  sheet::Book book = bookOf(dispatchOf(profile.get()))->book();
  ASSERT_GE(book.numSheets(), 2);
  sheet::SheetView view(book);
  view.setWindowTitle("Tabulon: Summary");
  view.resize(900, 520);
  view.show();
  std::vector<std::string> found;
  for (int sheet = 1; sheet <= book.numSheets(); ++sheet) {
    book.setSheet(sheet);
    QApplication::processEvents();
    for (const std::string& line : ui::testing::unreadable(view)) found.push_back(book.sheetName(sheet) + ": " + line);
  }
  EXPECT_EQ(found, std::vector<std::string>{});
}

// The report as it is written, opened in the worksheet view: its column widths show every number
// and heading whole, large areas and long headings such as "CrossSection" included.
TEST_F(Report, EveryNumberAndHeadingOfTheWrittenReportIsWholeOnEverySheet) {
  auto profile = makeProfile(
      {{{.cycle = 1,
         .scans = 4,
         .peaks = {{.displayName = "C 1s", .be = 284.6, .fwhm = 1.234567, .area = 18455923.4, .sensitivityFactor = 1},
                   {.displayName = "O 1s", .be = 531.2, .area = 9000, .sensitivityFactor = 2.93}}}},
       {{.cycle = 2, .scans = 8, .peaks = {{.displayName = "C 1s", .be = 284.8, .area = 3000.5}}}}});
  auto written = bookOf(dispatchOf(profile.get()));
  written->finish();
  sheet::Book book = written->book();
  sheet::SheetView view(book);
  view.resize(900, 520);
  view.show();
  std::vector<std::string> cut;
  int numbers = 0;
  for (int sheet = 1; sheet <= book.numSheets(); ++sheet) {
    book.setSheet(sheet);
    for (int row = 1; row <= book.lastRow(); ++row)
      for (int col = 1; col <= book.lastCol(); ++col) numbers += book.cellType(row, col) == sheet::CellType::Number;
    for (const std::string& cell : sheet::testing::cutCells(view)) cut.push_back(book.sheetName(sheet) + " " + cell);
  }
  EXPECT_EQ(cut, std::vector<std::string>{});
  EXPECT_GT(numbers, 10) << "the report's tables hold numbers";
}

}  // namespace
}  // namespace tabulon::test
