/*
 * Drives BookBuilder against real workbook files in a folder that the fixture supplies. The tests
 * add sheets, cells and named blocks, which land on the worksheet added last, and then read the
 * result back through builder.book(). Those that call finish also look at the disk: one through a
 * listing that openpyxl makes of the saved file, the other by checking that a refused workbook
 * leaves its folder empty.
 */
#include "workbook/BookBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "sheettesting/OpenpyxlListing.h"
#include "testing/MachineRootTest.h"

namespace workbook {
namespace {

class BookBuilderTest : public ::testing::MachineRootTest {
 protected:
  std::string path(const char* name) const { return (machineRootPath() / name).string(); }
};

TEST_F(BookBuilderTest, AWorksheetPlacedBeforeAnotherKeepsTheNamesOfTheSheetsAfterIt) {
  BookBuilder builder(path("Report.xlsx"));
  builder.addWorksheet("Tables", "");
  builder.setCell(3, 2, 4.5);
  builder.nameBlock("Cycle_1", {3, 1, 4, 2});
  builder.addWorksheet("Summary", "Tables");
  // Refers to the sheet that has just moved to second place, so the reference must follow the
  // sheet's name and not its position.
  builder.setCell(1, 1, Formula{"=2*Tables!$B$3"});
  builder.nameBlock("Summary_Area", {1, 1, 1, 1});
  const sheet::Book& book = builder.book();
  ASSERT_EQ(book.numSheets(), 2);
  EXPECT_EQ(book.sheetName(1), "Summary");
  EXPECT_EQ(book.sheetName(2), "Tables");
  // The block {3, 1, 4, 2} reads as first row, first column, last row, last column, which gives A3
  // to B4.
  EXPECT_EQ(book.definedReference("Cycle_1"), "Tables!$A$3:$B$4");
  EXPECT_EQ(book.definedReference("Summary_Area"), "Summary!$A$1:$A$1");
  // valueAt counts sheets from 0 while sheetName counts from 1, so sheet 0 is Summary here; its
  // formula doubles the 4.5 in Tables!B3.
  EXPECT_DOUBLE_EQ(book.valueAt(0, 1, 1).number, 9);
  EXPECT_THROW(builder.addWorksheet("Other", "Missing"), sheet::BookError);
}

TEST_F(BookBuilderTest, TextsStayTextsAndANameDefinedAgainReferToTheLaterBlock) {
  BookBuilder builder(path("Report.xlsx"));
  builder.addWorksheet("Tables", "");
  // The argument's type decides, not the leading equals sign: a std::string is stored as it
  // stands, a Formula is calculated.
  builder.setCell(1, 1, std::string("=1+1"));
  builder.setCell(2, 1, Formula{"=1+1"});
  builder.nameBlock("Cycle_2", {1, 1, 1, 11});
  builder.nameBlock("cycle_2", {5, 1, 7, 11});
  EXPECT_EQ(builder.book().valueAt(0, 1, 1).text, "=1+1");
  EXPECT_DOUBLE_EQ(builder.book().valueAt(0, 2, 1).number, 2);
  // Names match without regard to case, so "cycle_2" replaces "Cycle_2"; column 11 is K.
  EXPECT_EQ(builder.book().definedReference("Cycle_2"), "Tables!$A$5:$K$7");
  EXPECT_THROW(builder.setCell(3, 1, Formula{"=1+"}), sheet::BookError);
}

TEST_F(BookBuilderTest, LineChartSheetsFollowTheWorksheetsWithTheirSeries) {
  std::string opened;
  BookBuilder builder(path("Report.xlsx"), [&](const std::string& file) { opened = file; });
  builder.addWorksheet("Summary", "");
  builder.setCell(1, 2, std::string("Fe"));
  builder.setCell(2, 1, std::string("Cycle_1"));
  builder.setCell(2, 2, 7.0);
  builder.setCell(3, 1, std::string("Cycle_2"));
  builder.addLineChartSheet("Atom%");
  builder.addLineSeries({"Summary!$A$2:$A$3", "Summary!$B$2:$B$3", "Summary!$B$1"});
  // This chart sheet gets no series, so the book holds two chart sheets while the listing of the
  // file shows only Atom%.
  builder.addLineChartSheet("Area");
  builder.finish();
  EXPECT_EQ(opened, path("Report.xlsx"));
  const std::string listing = sheet::testing::openpyxlChartSheets(path("Report.xlsx"));
  // The writer stores no chart without series.
  EXPECT_EQ(builder.book().chartSheets().size(), 2u);
  EXPECT_NE(listing.find("sheets ['Summary', 'Atom%']\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("chart sheet Atom% lineChart 1\n"
                         "series Summary!$B$1 Summary!$A$2:$A$3 Summary!$B$2:$B$3 None solid\n"),
            std::string::npos)
      << listing;
}

TEST_F(BookBuilderTest, AChartSheetNamedLikeAWorksheetLeavesNoFile) {
  const std::filesystem::path folder = machineRootPath() / "reports";
  std::filesystem::create_directory(folder);
  BookBuilder builder((folder / "Report.xlsx").string(), [](const std::string&) { ADD_FAILURE() << "opened"; });
  builder.addWorksheet("Area", "");
  builder.addLineChartSheet("Area");
  builder.addLineSeries({"Area!$A$2:$A$3", "Area!$B$2:$B$3", "Area!$B$1"});
  // The clash of names surfaces in finish, not in addLineChartSheet.
  EXPECT_THROW(builder.finish(), sheet::BookError);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace workbook
