#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <fstream>

#include "SampleBooks.h"
#include "sheet/BookFile.h"
#include "testing/MachineRootTest.h"

namespace sheet {
namespace {

namespace stdfs = std::filesystem;
using sheet::testing::everyFeatureBook;
using sheet::testing::expectSameBook;

class BookFiles : public ::testing::MachineRootTest {
 protected:
  std::string path(const char* name) const { return (machineRootPath() / name).string(); }

  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  static void put(const std::string& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
};

TEST_F(BookFiles, TheOwnFormatKeepsEveryField) {
  Book book = everyFeatureBook();
  writeEx(book, path("_pd.vts"), FileType::Own);
  Book read;
  readEx(read, path("_pd.vts"));
  expectSameBook(book, read);
  EXPECT_EQ(read.objNameToID("chart1"), book.objNameToID("Chart1"));
  EXPECT_EQ(read.textRC(4, 9), "Run 7 by me");
  EXPECT_EQ(read.formattedTextRC(3, 9), "#DIV/0!");
}

TEST(ResourceBooks, AFormsInitialBookIsReadFromItsResources) {
  Book book;
  readEx(book, ":/books/small.vts");
  EXPECT_EQ(book.formulaRC(1, 2), "A1*2");
  EXPECT_EQ(book.numberRC(1, 2), 4);
}

TEST_F(BookFiles, AReadKeepsTheHandlersOfTheBook) {
  writeEx(everyFeatureBook(), path("book.vts"), FileType::Own);
  Book book;
  int changes = 0;
  book.events().selChange = [&] { ++changes; };
  readEx(book, path("book.vts"));
  book.setActiveCell(1, 1);
  EXPECT_EQ(changes, 1);
}

TEST_F(BookFiles, AFailedWriteReportsAndLeavesTheOldFile) {
  std::string target = path("__S.xls");
  put(target, "old");
  stdfs::create_directory(path("blocked"));
  EXPECT_THROW(writeEx(everyFeatureBook(), path("blocked"), FileType::Own), BookError);
  EXPECT_TRUE(stdfs::is_directory(path("blocked")));
  EXPECT_THROW(writeEx(everyFeatureBook(), path("missing/__S.xls"), FileType::Xlsx), BookError);
  EXPECT_EQ(contents(target), "old");
  writeEx(everyFeatureBook(), target, FileType::Own);
  EXPECT_NE(contents(target), "old");
  EXPECT_EQ(std::distance(stdfs::directory_iterator(machineRootPath()), {}), 2) << "no temporary file left";
}

TEST_F(BookFiles, FilesOfOtherKindsAreRefusedAndTheBookKept) {
  Book written = everyFeatureBook();
  writeEx(written, path("book.xlsx"), FileType::Xlsx);
  std::string own = ownFormat(written).toStdString();
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"xlsx", contents(path("book.xlsx"))},
      {"empty", ""},
      {"other json", R"({"format":"something else","version":1})"},
      {"later version", R"({"format":"Tarnex worksheet","version":3})"},
      {"text bytes not base64", std::string(own).replace(own.find("\"Areas\""), 7, R"({"bytes":"A*"})")},
      {"text bytes beside more", std::string(own).replace(own.find("\"Areas\""), 7, R"({"bytes":"","x":1})")},
      {"cut short", own.substr(0, own.size() / 2)},
      {"row out of range", std::string(own).replace(own.find("[2,8,"), 5, "[0,8,")},
      {"bad formula", std::string(own).replace(own.find("SUM(Areas)"), 10, "SUM(Areas))")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put(path("bad.vts"), c.bytes);
    Book book;
    book.setTextRC(1, 1, "kept");
    EXPECT_THROW(readEx(book, path("bad.vts")), BookError);
    EXPECT_EQ(book.textRC(1, 1), "kept");
  }
  EXPECT_THROW(readEx(written, path("none.vts")), BookError);
}

// Any bytes come back as they were, in every text the book keeps; the book reads what it wrote.
TEST_F(BookFiles, TextComesBackByteForByte) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"Latin-1, 29 bytes", "Probe M\xFCller 20\xB0" "C \xE9t\xE9 \xC4\xD6\xDC\xDF\xE4\xF6\xFC"},
      {"UTF-8", "\xC3\x85ngstr\xC3\xB6m 5\xC2\xB0"},
      {"lone continuation byte", "\x80" "abc"},
      {"cut sequence", "ab\xE2\x82"},
      {"overlong slash", "\xC0\xAF"},
      {"surrogate", "\xED\xA0\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
      {"byte-order mark first", "\xEF\xBB\xBFx"},
      {"noncharacter", "\xEF\xBF\xBE"},
      {"zero byte", std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Book book = everyFeatureBook();
    book.setSheetName(1, c.bytes);
    book.setTextRC(1, 1, c.bytes);
    book.setFormulaRC(1, 2, "\"" + c.bytes + "\"&A1");
    FormatChange change;
    change.numberFormat = "0.0 " + c.bytes;
    change.font = Font{c.bytes, 10, false, false, false, 0};
    book.applyFormat({1, 1, 1, 1}, change);
    book.setColText(1, c.bytes);
    book.printSettings().header = c.bytes;
    book.printSettings().footer = c.bytes;
    SheetObject& picture = book.object(book.objNameToID("Chart1"));
    picture.text = picture.items = c.bytes;
    writeEx(book, path("bytes.vts"), FileType::Own);
    Book read;
    readEx(read, path("bytes.vts"));
    expectSameBook(book, read);
    EXPECT_EQ(read.sheetName(1), c.bytes);
    EXPECT_EQ(read.cellFormat(1, 1).font.name, c.bytes);
  }
}

TEST_F(BookFiles, NumberFormatsDifferingOnlyInBytesThatAreNotUtf8StayTwo) {
  Book book;
  FormatChange micro, degree;
  micro.numberFormat = "0.00 \xB5m";
  degree.numberFormat = "0.00 \xB0m";
  book.applyFormat({1, 1, 1, 1}, micro);
  book.applyFormat({2, 1, 2, 1}, degree);
  Book read = bookFromOwnFormat(ownFormat(book));
  EXPECT_EQ(read.formats().size(), book.formats().size());
  EXPECT_EQ(read.cellFormat(1, 1).numberFormat, "0.00 \xB5m");
  EXPECT_EQ(read.cellFormat(2, 1).numberFormat, "0.00 \xB0m");
}

// What openpyxl finds in a written .xlsx: values as cached, formulas, names, hidden columns.
std::string openpyxlListing(const std::string& file, bool formulas) {
  const char* script = R"(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1], data_only=sys.argv[2] == "values")
for sheet in book.worksheets:
    print("sheet", sheet.title)
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is not None:
                print(cell.coordinate, repr(cell.value))
    print("hidden", sorted(k for k, d in sheet.column_dimensions.items() if d.hidden))
    print("protected", sheet.protection.sheet, "header", sheet.oddHeader.center.text, sheet.oddHeader.left.text)
for name in sorted(book.defined_names.definedName, key=lambda n: n.name):
    print("name", name.name, name.attr_text)
)";
  QProcess python;
  python.start(QStringLiteral(TARNEX_DEBIAN_PYTHON),
               {QStringLiteral("-c"), QString::fromUtf8(script), QString::fromStdString(file),
                QString::fromLatin1(formulas ? "formulas" : "values")});
  python.waitForFinished(60000);
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  return python.readAllStandardOutput().toStdString();
}

TEST_F(BookFiles, TheXlsxHoldsValuesFormulasNamesAndHiddenColumnsAsOpenpyxlReadsThem) {
  Book book = everyFeatureBook();
  book.setFormulaRC(6, 9, "Z2*((P2-G2)/(P2- 284.6))^U2");
  writeEx(book, path("Vorn.xlsx"), FileType::Xlsx);
  std::string formulas = openpyxlListing(path("Vorn.xlsx"), true);
  for (const char* expected :
       {"sheet Areas\n", "H1 'Area'\n", "H2 1200.5\n", "H3 -3e-07\n", "H4 '=SUM(Areas)'\n",
        "I2 \"=H2/'Spectrum Data'!D6\"\n", "I4 '=ExperimentName&\" by \"&\"me\"'\n",
        "I6 '=Z2*((P2-G2)/(P2- 284.6))^U2'\n", "hidden ['B']\n", "sheet Spectrum Data\n", "D5 'Run 7'\n",
        "name Areas Areas!$H$2:$H$3\n", "name ExperimentName 'Spectrum Data'!$D$5\n",
        "name ExperimentName_2 'Spectrum Data'!$D$5\n"})
    EXPECT_NE(formulas.find(expected), std::string::npos) << expected << "\nin\n" << formulas;
  EXPECT_NE(formulas.find("protected True"), std::string::npos) << formulas;
  std::string values = openpyxlListing(path("Vorn.xlsx"), false);
  for (const char* expected : {"H4 1200.4999997\n", "I3 '#DIV/0!'\n", "I4 'Run 7 by me'\n", "I5 True\n"})
    EXPECT_NE(values.find(expected), std::string::npos) << expected << "\nin\n" << values;
}

}  // namespace
}  // namespace sheet
