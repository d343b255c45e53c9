/*
 * Writes books to disk and checks what comes back, in two ways. The own format is read again by
 * readEx or bookFromOwnFormat and compared with the book that was written. An .xlsx is listed by
 * openpyxl, a reader independent of the writer, and the listing is searched for expected lines.
 * Other tests spoil a file or a book and expect a BookError, with the earlier file or book content
 * still there and no stray file left behind.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "SampleBooks.h"
#include "sheet/BookFile.h"
#include "sheettesting/OpenpyxlListing.h"
#include "testing/MachineRootTest.h"

namespace sheet {
namespace {

namespace stdfs = std::filesystem;
using sheet::testing::everyFeatureBook;
using sheet::testing::expectSameBook;
using sheet::testing::openpyxlListing;

// Gives the tests file paths under the machine root. Some tests count the entries of that folder,
// so anything extra a test puts there changes their result. Files are opened as binary so that
// line ends and other bytes pass unchanged. A file that cannot be opened reads as an empty string.
class BookFiles : public ::testing::MachineRootTest {
 protected:
  std::string path(const char* name) const { return (machineRootPath() / name).string(); }

  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The stream is a temporary, closed at the end of the statement, so the bytes are written out
  // before the next call reads the file.
  static void put(const std::string& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }
};

// Besides the field by field comparison, this checks that objects are found by name without regard
// to case, and that formula results and errors can be read straight after loading.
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

// A path starting with ":/" names a Qt resource compiled into the program. No file is written, so
// the test does without the fixture.
TEST(ResourceBooks, AFormsInitialBookIsReadFromItsResources) {
  Book book;
  readEx(book, ":/books/small.vts");
  EXPECT_EQ(book.formulaRC(1, 2), "A1*2");
  EXPECT_EQ(book.numberRC(1, 2), 4);
}

// Reading replaces the content of the book but not its event handlers. The count of exactly 1 also
// shows that the read itself reports no selection change.
TEST_F(BookFiles, AReadKeepsTheHandlersOfTheBook) {
  writeEx(everyFeatureBook(), path("book.vts"), FileType::Own);
  Book book;
  int changes = 0;
  book.events().selChange = [&] { ++changes; };
  readEx(book, path("book.vts"));
  book.setActiveCell(1, 1);
  EXPECT_EQ(changes, 1);
}

// One write fails because its target is a directory, the other because its folder does not exist.
// The two entries left at the end are the directory "blocked" and the target, so neither the
// failed writes nor the successful one leave a temporary file.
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

// Most cases take a valid own-format text and spoil one spot. Should the searched text no longer
// occur in it, find gives npos and replace throws, so a case cannot pass by accident on an
// unspoilt file. The marker text in the book shows that a refused read changes nothing.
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
  // Apart from the UTF-8, byte-order mark, noncharacter and zero byte cases, the bytes are not
  // valid UTF-8. Some literals are split because a hex escape takes in all hex digits that follow:
  // "\xB0C" would be read as one escape. The zero byte case gives its length, as the string would
  // otherwise end at the zero.
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"Latin-1, 29 bytes",
       "Probe M\xFCller 20\xB0"
       "C \xE9t\xE9 \xC4\xD6\xDC\xDF\xE4\xF6\xFC"},
      {"UTF-8", "\xC3\x85ngstr\xC3\xB6m 5\xC2\xB0"},
      {"lone continuation byte",
       "\x80"
       "abc"},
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
    // The bytes stand inside a string constant of the formula. None of the cases holds a double
    // quote, which would have to be doubled here.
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
    // These compare with the bytes of the case and not with the first book, so a change made when
    // the text was set would show too.
    EXPECT_EQ(read.sheetName(1), c.bytes);
    EXPECT_EQ(read.cellFormat(1, 1).font.name, c.bytes);
  }
}

// Decoding both formats as UTF-8 with a replacement character would make them the same text and
// merge them into one. The count of formats and the exact bytes show that they stay apart.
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

// A PNG of one colour.
std::string png(std::uint32_t width, std::uint32_t height) {
  // PNG stores its numbers with the most significant byte first.
  auto word = [](std::uint32_t value) {
    return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                       static_cast<char>(value)};
  };
  // A chunk is the length, the type, the data and a checksum. The length counts the data only,
  // while the checksum covers type and data.
  auto chunk = [&](const std::string& type, const std::string& data) {
    std::string body = type + data;
    auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size())));
    return word(static_cast<std::uint32_t>(data.size())) + body + word(crc);
  };
  std::string rows;
  // Each row starts with a filter byte of 0, followed by three bytes per pixel: a picture 4 pixels
  // wide has rows of 13 bytes.
  for (std::uint32_t y = 0; y < height; ++y) rows += '\0' + std::string(width * 3, '\x40');
  // compressBound gives the largest size the result can have. compress then puts the real size
  // into its second argument, and the buffer is cut to it; otherwise zero bytes would trail the
  // data in the chunk.
  std::string packed(compressBound(static_cast<uLong>(rows.size())), '\0');
  uLongf size = packed.size();
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()),
           static_cast<uLong>(rows.size()));
  packed.resize(size);
  // The lengths are given because the header data holds zero bytes, at which a plain literal would
  // end. The five bytes after width and height are bit depth 8, colour type 2 (RGB) and three
  // zeros.
  return std::string("\x89PNG\r\n\x1a\n", 8) +
         chunk("IHDR", word(width) + word(height) + std::string("\x08\x02\0\0\0", 5)) + chunk("IDAT", packed) +
         chunk("IEND", "");
}

TEST_F(BookFiles, TheXlsxHoldsWhatTheBookHoldsAsOpenpyxlReadsIt) {
  Book book = everyFeatureBook();
  book.setFormulaRC(6, 9, "Z2*((P2-G2)/(P2- 284.6))^U2");
  // Half into column D, row 10 to half through row 13: columns D and E are 64 pixels wide,
  // rows 17 high.
  book.objCreatePicture({3.5, 9, 5, 12.5}, png(40, 30));
  // Its size differs from the shown picture's, so the search for "picture 4 4" below cannot hit
  // "picture 40 30".
  int hidden = book.objCreatePicture({1, 1, 2, 2}, png(4, 4));
  book.object(hidden).visible = false;
  writeEx(book, path("Vorn.xlsx"), FileType::Xlsx);
  // Lists the formulas themselves; the second listing below asks for the cached results. openpyxl
  // calculates nothing, so those results are the ones stored in the file.
  std::string formulas = openpyxlListing(path("Vorn.xlsx"), true);
  // The expected texts end with a line break, so a longer value on the same line does not match.
  // The picture line follows from the anchor: 3.5 columns is column index 3 plus half of 64
  // pixels, so "3 32", and row 9 is an index from zero, the tenth row.
  for (const char* expected : {
           "sheet Areas\n",
           "H1 'Area'\n",
           "H2 1200.5\n",
           "H3 -3e-07\n",
           "H4 '=SUM(Areas)'\n",
           "I2 \"=H2/'Spectrum Data'!D6\"\n",
           "I4 '=ExperimentName&\" by \"&\"me\"'\n",
           "I6 '=Z2*((P2-G2)/(P2- 284.6))^U2'\n",
           "format H1 'General' Courier 9.0 True True single FFFF0000 solid FFFFFF00 indexed thin FF00FF00 thin "
           "FF00FF00 center True False\n",
           "format H2 '##########.000' Arial 10.0 False False None FF000000 gray125 FF0000FF FF00FF00 None None None "
           "None None False False\n",
           "format I4 'General' Arial 10.0 False False None FF000000 None 00000000 00000000 None None dotted FF563412 "
           "None True True\n",
           "hidden ['B'] [7]\n",
           "width H 15.0 height 2 20.0\n",
           "protected True\n",
           "print landscape 80 2 True True True 0.5 0.5 '' ''\n",
           "picture 40 30 png from 3 32 9 0 to 5 0 12\n",
           "sheet Spectrum Data\n",
           "D5 'Run 7'\n",
           "protected False\n",
           "print portrait None None None None None 0.75 0.5 None None\n",
           "name Areas Areas!$H$2:$H$3\n",
           "name ExperimentName 'Spectrum Data'!$D$5\n",
           "name ExperimentName_2 'Spectrum Data'!$D$5\n",
       })
    EXPECT_NE(formulas.find(expected), std::string::npos) << expected << "\nin\n" << formulas;
  EXPECT_EQ(formulas.find("picture 4 4"), std::string::npos) << "a hidden picture is left out";
  // A truth value's cached result is its text, as the library writes formula results.
  std::string values = openpyxlListing(path("Vorn.xlsx"), false);
  // H4 adds H2 and H3: 1200.5 - 0.0000003 = 1200.4999997.
  for (const char* expected : {"H4 1200.4999997\n", "I3 '#DIV/0!'\n", "I4 'Run 7 by me'\n", "I5 'TRUE'\n"})
    EXPECT_NE(values.find(expected), std::string::npos) << expected << "\nin\n" << values;
}

// A number keeps 16 digits when they read back as the same double, as for 1/3. Otherwise it is
// written with 15 digits: 0.1 + 0.2 needs 17 digits to be exact, so it becomes 0.3, the value a
// spreadsheet shows.
TEST_F(BookFiles, TheXlsxHoldsEachNumberOrHowASpreadsheetShowsItNeverAnotherNumber) {
  const struct {
    double value;
    const char* read;  // as Python writes what openpyxl reads back
  } cases[] = {
      {std::nextafter(290.0, 0.0), "290"},  // its 16 digits would be 289.9999999999999
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.3333333333333333"},  // 16 digits hold it: kept as it is
      {284.799987792969, "284.799987792969"},
      {-1.0000000000000002, "-1"},
      {123456789012345680.0, "1.23456789012346e+17"},
  };
  Book book;
  int row = 0;
  for (const auto& c : cases) book.setNumberRC(++row, 1, c.value);
  // A formula below the six cases, in A7, hands on the value just under 290, so cached results
  // must follow the same rule as plain numbers.
  book.setFormulaRC(++row, 1, "A1*1");
  writeEx(book, path("numbers.xlsx"), FileType::Xlsx);
  const std::string values = openpyxlListing(path("numbers.xlsx"), false);
  // The rows are counted again from the start to match the cases; afterwards the next row is that
  // of the formula.
  row = 0;
  for (const auto& c : cases) {
    const std::string expected = "A" + std::to_string(++row) + " " + c.read + "\n";
    EXPECT_NE(values.find(expected), std::string::npos) << expected << "in\n" << values;
  }
  EXPECT_NE(values.find("A" + std::to_string(++row) + " 290\n"), std::string::npos) << "a formula's result\n" << values;
}

TEST_F(BookFiles, ChartsGoToTheXlsxWithTheirNamedSeriesAndAxes) {
  Book book;
  book.setSheetName(1, "Sheet1");
  for (int row = 1; row <= 3; ++row) {
    book.setNumberRC(row, 1, 290 - row);
    book.setNumberRC(row, 2, row * 10);
  }
  book.setDefinedName("Energies", "$A$1:$A$3");
  Chart chart;
  // The X values are given by a defined name and the Y values without a sheet, yet the file must
  // hold both as full references on Sheet1. Red is in the lowest byte, so 0x0000FF is listed as
  // FF0000.
  chart.series = {{"Spectrum", "Energies", "$B$1:$B$3", 0x0000FF, {}}};
  chart.hasLegend = false;
  chart.xAxis = {"Binding Energy (eV)", true, true, 280.0, 300.0};
  chart.yAxis.title = "Counts";
  chart.position = {3, 1, 11, 21};
  book.sheets()[0].charts.push_back(chart);
  writeEx(book, path("chart.xlsx"), FileType::Xlsx);
  std::string listing = openpyxlListing(path("chart.xlsx"), true);
  for (const char* expected : {
           "chart scatterChart legend False at 3 1\n",
           "series Spectrum Sheet1!$A$1:$A$3 Sheet1!$B$1:$B$3 FF0000\n",
           // The file keeps a crossing where the axis that crosses is: on the Y axis.
           "axis x maxMin 280.0 300.0 autoZero Binding Energy (eV)\n",
           "axis y minMax None None min Counts\n",
       })
    EXPECT_NE(listing.find(expected), std::string::npos) << expected << "\nin\n" << listing;
}

// The book itself accepts both settings, and only writing the .xlsx fails. The folder starts
// empty, so a count of 0 rules out a half-written target as well as a temporary file. A new book
// is made per case because spoil changes it.
TEST_F(BookFiles, AnXlsxTheLibraryRefusesIsReportedAndLeavesNoFile) {
  struct Case {
    const char* what;
    void (*spoil)(Book&);
  } cases[] = {
      {"sheet name in apostrophes", [](Book& book) { book.setSheetName(1, "'quoted'"); }},
      {"header over 255 characters", [](Book& book) { book.printSettings().header = std::string(300, 'x'); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Book book = everyFeatureBook();
    c.spoil(book);
    EXPECT_THROW(writeEx(book, path("refused.xlsx"), FileType::Xlsx), BookError);
    EXPECT_EQ(std::distance(stdfs::directory_iterator(machineRootPath()), {}), 0);
  }
}

// Text in an .xlsx is Unicode, so a byte that is not valid UTF-8 is taken as the Latin-1 character
// of that value: FC becomes U+00FC, listed as the UTF-8 bytes C3 BC.
TEST_F(BookFiles, TextThatIsNotUtf8GoesToTheXlsxAsLatin1) {
  Book book;
  book.setSheetName(1, "M\xFCller 20\xB0");
  book.setTextRC(1, 1, "\xB5m");
  writeEx(book, path("latin1.xlsx"), FileType::Xlsx);
  std::string listing = openpyxlListing(path("latin1.xlsx"), true);
  EXPECT_NE(listing.find("sheet M\xC3\xBCller 20\xC2\xB0\nA1 '\xC2\xB5m'\n"), std::string::npos) << listing;
}

}  // namespace
}  // namespace sheet
