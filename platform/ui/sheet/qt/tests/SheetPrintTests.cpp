/*
 * Tests printing by what reaches the output. A recording device lists the texts drawn, which shows
 * page counts, headers and cell contents, while rendered images are probed at single pixels for
 * fills, borders, pictures and text that runs over. Probe positions count in columns and rows from
 * the sheet's corner, so 1.5 is the middle of column B or of row 2.
 */
#include <QBuffer>
#include <QPainter>
#include <optional>
#include <set>

#include "uitesting/UiTest.h"
#include "sheet/qt/SheetPainter.h"
#include "sheet/qt/SheetPrint.h"
#include "ui/VectorPicture.h"

namespace sheet {
namespace {

// Covers lower-case codes, a doubled ampersand that yields one, and an unknown code and a trailing
// ampersand that stay as typed.
TEST(PrintCodes, SheetNamePagesAndAmpersandsAreExpanded) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {{"&A", "Presentation"},          {"Page &P", "Page 2"}, {"&P of &N", "2 of 5"},
               {"R&&D &a", "R&D Presentation"}, {"&X&", "&X&"},        {"", ""}};
  for (const Case& c : cases) EXPECT_EQ(SheetPrinter::expandCodes(c.text, "Presentation", 2, 5), c.expected);
}

class SheetPrintTest : public ui::testing::UiTest {
 protected:
  // Rows 1 to 120 of column A hold their own row number, enough to need several pages, and D3
  // holds a text.
  SheetPrintTest() {
    book.setSheetName(1, "Presentation");
    book.printSettings().header = "&A";
    book.printSettings().footer = "Page &P";
    for (int row = 1; row <= 120; ++row) book.setNumberRC(row, 1, row);
    book.setTextRC(3, 4, "Your group name here");
  }
  // Keeps the drawing order and repeats, so a header printed on three pages counts three times.
  std::vector<QString> texts(const ui::RecordingPrintDevice& device) {
    std::vector<QString> out;
    for (const auto& r : device.records())
      if (r.kind == "text") out.push_back(r.text);
    return out;
  }
  Book book;
};

// The rows take 120 * 255 = 30600 twips, while A4 is about 16838 twips high before margins. One
// header per page makes the header count the page count, and finding D3 and row 120 once each
// shows that no cell is printed twice.
TEST_F(SheetPrintTest, EveryPageHasItsHeaderAndFooterExpanded) {
  ui::RecordingPrintDevice device({210, 297}, 300, 300);
  SheetPrinter(book).print(device, "Layoutor");
  std::vector<QString> printed = texts(device);
  auto count = [&](const QString& t) { return std::count(printed.begin(), printed.end(), t); };
  EXPECT_EQ(count("Presentation"), 3) << "120 rows of 255 twips take three A4 pages";
  EXPECT_EQ(count("Page 1"), 1);
  EXPECT_EQ(count("Page 3"), 1);
  EXPECT_EQ(count("Your group name here"), 1);
  EXPECT_EQ(count("120"), 1);
  EXPECT_EQ(device.title(), "Layoutor");
}

TEST_F(SheetPrintTest, FitToPagePrintsOnePageSmaller) {
  book.printSettings().fitToPage = true;
  ui::RecordingPrintDevice device({210, 297}, 300, 300);
  SheetPrinter printer(book);
  printer.print(device, "fit");
  std::vector<QString> printed = texts(device);
  EXPECT_EQ(std::count(printed.begin(), printed.end(), QString("Page 1")), 1);
  EXPECT_EQ(std::count(printed.begin(), printed.end(), QString("Page 2")), 0);
  // With one page tall, 30600 twips of rows in 10000 ask for a scale of about 0.33.
  EXPECT_LT(printer.scale({10000, 10000}), 1.0);
}

// Turns a sheet position into twips, takes off the block's corner and converts to dots with the
// resolution stored in the image. The position must lie inside the block, since pixel() needs
// valid coordinates.
QRgb probe(const QImage& image, const Book& book, const Range& block, double x, double y) {
  TwipsRect origin = rangeTwips(book.activeSheet(), block);
  double dotsPerTwip = image.dotsPerMeterX() * 0.0254 / 1440;
  return image.pixel(static_cast<int>((xToTwips(book.activeSheet(), x) - origin.left) * dotsPerTwip),
                     static_cast<int>((yToTwips(book.activeSheet(), y) - origin.top) * dotsPerTwip));
}

TEST_F(SheetPrintTest, TheRenderedPictureShowsFillsBordersAndPictures) {
  FormatChange red;
  // Colours hold red in the low byte, so 0x0000FF is red here and 0xFF0000 below is blue.
  red.fill = Fill{1, 0x0000FF, 0xFFFFFF};
  book.applyFormat({2, 2, 2, 2}, red);
  FormatChange border;
  border.bottom = Border{BorderStyle::Thick, 0xFF0000};
  book.applyFormat({4, 2, 4, 2}, border);
  QImage blue(8, 8, QImage::Format_RGB32);
  blue.fill(QColor(0, 0, 255));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  blue.save(&buffer, "PNG");
  // The edges run from 3 to 5 across and 5 to 8 down, which covers columns D and E in rows 6 to 8.
  book.objCreatePicture({3, 5, 5, 8}, png.toStdString());
  // Grid lines are off so that a blank spot is pure white.
  book.view().showGridLines = false;
  Range block{1, 1, 10, 6};
  QImage image = renderRange(book, block, 96);
  EXPECT_EQ(image.width(), static_cast<int>(6 * kDefaultColumnTwips * 96 / 1440.0));
  EXPECT_EQ(probe(image, book, block, 1.5, 1.5), qRgb(255, 0, 0)) << "B2 filled red";
  EXPECT_EQ(probe(image, book, block, 2.5, 2.5), qRgb(255, 255, 255)) << "C3 blank";
  // 3.99 lies just inside the lower edge of row 4, where the thick border is drawn.
  EXPECT_EQ(probe(image, book, block, 1.5, 3.99), qRgb(0, 0, 255)) << "B4 blue bottom border";
  EXPECT_EQ(probe(image, book, block, 4, 6.5), qRgb(0, 0, 255)) << "the picture";
  // 5.5 is the middle of column F, just right of the picture's edge at 5.
  EXPECT_EQ(probe(image, book, block, 5.5, 6.5), qRgb(255, 255, 255)) << "beside the picture";
}

// Both texts start in column B and are far wider than it. C1 is empty and C2 holds a number, so
// ink in column D can come from row 1 alone.
TEST_F(SheetPrintTest, TextRunsOnOverEmptyNeighboursOnly) {
  book.setTextRC(1, 2, std::string(40, 'W'));
  book.setTextRC(2, 2, std::string(40, 'W'));
  book.setNumberRC(2, 3, 1);
  book.view().showGridLines = false;
  Range block{1, 2, 2, 4};
  QImage image = renderRange(book, block, 96);
  // Scans column D, from 3.05 to 3.95 to keep clear of its edges, along the middle of the row; row
  // 1 is read at height 0.5.
  auto inked = [&](int row) {
    int dark = 0;
    for (double x = 3.05; x < 3.95; x += 0.02)
      if (qGray(probe(image, book, block, x, row - 0.5)) < 128) ++dark;
    return dark;
  };
  EXPECT_GT(inked(1), 0) << "into empty D1";
  EXPECT_EQ(inked(2), 0) << "not past C2, which holds a number";
}

// A text wider than its cell, entered or a formula's result, runs on into its empty neighbours on
// the side its alignment leaves open, and stops at a neighbour that holds data.
TEST_F(SheetPrintTest, AnyTextRunsOnIntoEmptyNeighboursOnTheSidesItsAlignmentOpens) {
  const std::string wide = "12/19/2026 by the operator of the day";
  const struct {
    const char* what;
    std::string entry;
    std::optional<Alignment> alignment;
    bool blockedLeft;  // C holds a number
    bool intoC, intoE;
  } cases[] = {
      {"a formula's text", "=\"12/19/2026\"&\" by the operator of the day\"", {}, false, false, true},
      {"aligned left", wide, Alignment::Left, false, false, true},
      {"aligned right", wide, Alignment::Right, false, true, false},
      {"centred", wide, Alignment::Centre, false, true, true},
      {"aligned right, C full", wide, Alignment::Right, true, false, false},
  };
  book.view().showGridLines = false;
  int row = 0;
  for (const auto& c : cases) {
    book.setEntryRC(++row, 4, c.entry);
    // The formula case sets no alignment, so it tests the default for text, which leaves the right
    // side open.
    if (c.alignment) {
      FormatChange change;
      change.alignment = c.alignment;
      book.applyFormat({row, 4, row, 4}, change);
    }
    if (c.blockedLeft) book.setNumberRC(row, 3, 1);
  }
  // The block reaches from A to G to leave room on both sides of column D for text that runs over.
  Range block{1, 1, row, 7};
  QImage image = renderRange(book, block, 96);
  // Dark dots in the left half of a column (a number in C stands at its right).
  auto inked = [&](double column, int at) {
    int dark = 0;
    for (double x = column + 0.05; x < column + 0.5; x += 0.02)
      if (qGray(probe(image, book, block, x, at - 0.5)) < 128) ++dark;
    return dark > 0;
  };
  row = 0;
  for (const auto& c : cases) {
    ++row;
    // Position 2 is the left edge of column C and 4 that of column E, the two neighbours of D.
    EXPECT_EQ(inked(2, row), c.intoC) << c.what << ": into C";
    EXPECT_EQ(inked(4, row), c.intoE) << c.what << ": into E";
  }
}

// A workbook file's recording that fails its check is not played: its place says why.
TEST_F(SheetPrintTest, ARefusedVectorPictureShowsWhyInItsPlace) {
  QByteArray picture =
      ui::recordPicture(QSize(20, 10), [](QPainter& p) { p.fillRect(QRectF(0, 0, 20, 10), QColor(0, 255, 0)); });
  // Flips one bit near the end and leaves the length as it was, so the recording fails on its
  // checksum.
  picture[picture.size() - 3] = static_cast<char>(picture[picture.size() - 3] ^ 0x40);
  book.objCreatePicture({3, 5, 5, 8}, picture.toStdString());
  ui::RecordingPrintDevice device({210, 297}, 300, 300);
  SheetPrinter(book).print(device, "refused");
  // Wrapped to the picture's width, in lines.
  QStringList printed;
  // The message may be broken across several drawn lines; joining them with spaces restores the
  // sentence.
  for (const QString& t : texts(device)) printed << t;
  EXPECT_TRUE(printed.join(' ').contains("The picture is not shown: its checksum is wrong."))
      << printed.join('|').toStdString();
  const QImage image = renderRange(book, {1, 1, 10, 6}, 96);
  // The recording would fill its frame with pure green, so a single green pixel means that some of
  // it was played.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ASSERT_NE(image.pixel(x, y), qRgb(0, 255, 0)) << "nothing of it played";
}

TEST(ContentPicture, IsTheUsedCellsAsTheyPrintWithoutHeadingsAndItsVectorPicturesPlayedInside) {
  // There is no fixture here, and drawing text needs a running Qt application.
  ui::testing::application();
  Book book;
  book.setTextRC(3, 4, "Your group name here");
  const QByteArray green =
      ui::recordPicture(QSize(20, 10), [](QPainter& p) { p.fillRect(QRectF(0, 0, 20, 10), QColor(0, 255, 0)); });
  // The right edge at 7 and the lower edge at 8 stretch the used range to A1:G8, well past the
  // text in D3.
  book.objCreatePicture({5, 5, 7, 8}, green.toStdString());
  // Makes the picture afresh on each call, so it reflects the print settings of that moment, then
  // plays it into a recording device and returns its frame with the distinct texts drawn.
  const auto printed = [&book] {
    const QByteArray page = contentPicture(book);
    ui::RecordingPrintDevice device({210, 297}, 600, 600);
    ui::PrintJob job(device);
    job.begin("page");
    const QSize frame = ui::recordedFrame(page);
    // Frame units are a 96th of an inch, and 1440 / 96 = 15 turns them into twips.
    job.drawScaled(QRectF(QPointF(0, 0), QSizeF(frame) * 15), frame,
                   [&](QPainter& p) { ui::playPicture(p, page, QRectF(QPointF(0, 0), frame)); });
    job.end();
    std::set<QString> texts;
    for (const auto& r : device.records())
      if (r.kind == "text") texts.insert(r.text);
    return std::pair{frame, texts};
  };
  const auto [frame, texts] = printed();
  // Columns A to G and rows 1 to 8, a pixel a 96th of an inch.
  EXPECT_NEAR(frame.width(), 7 * kDefaultColumnTwips * 96 / 1440.0, 1);
  EXPECT_NEAR(frame.height(), 8 * kDefaultRowTwips * 96 / 1440.0, 1);
  // An exact match also rules out headings, page header and footer.
  EXPECT_EQ(texts, std::set<QString>{"Your group name here"});

  book.printSettings().headings = true;
  const auto [withHeadings, headed] = printed();
  EXPECT_GT(withHeadings.width(), frame.width());
  // These are the first and last headings of A1:G8; no cell holds such a text, so they can come
  // from the headings alone.
  for (const char* heading : {"A", "G", "1", "8"}) EXPECT_TRUE(headed.contains(heading)) << heading;

  book.printSettings().headings = false;
  const QByteArray page = contentPicture(book);
  // The image is not filled first, so the white expected beside the picture must come from the
  // recording itself.
  QImage image(ui::recordedFrame(page), QImage::Format_RGB32);
  QPainter painter(&image);
  ui::playPicture(painter, page, QRectF(QPointF(0, 0), image.size()));
  painter.end();
  // Needs no origin, as the block starts at A1, headings are off and the columns and rows have
  // their default sizes.
  const auto at = [&](double col, double row) {
    return image.pixel(static_cast<int>(col * kDefaultColumnTwips * 96 / 1440),
                       static_cast<int>(row * kDefaultRowTwips * 96 / 1440));
  };
  EXPECT_EQ(at(6, 6.5), qRgb(0, 255, 0)) << "the vector picture at its place";
  EXPECT_EQ(at(4, 6.5), qRgb(255, 255, 255)) << "white beside it";
}

// A number too wide for its cell prints as a row of "#" (as spreadsheets show it), never as
// a number cut at the cell's edge; one that fits and text are printed as they are.
TEST_F(SheetPrintTest, ANumberWiderThanItsCellShowsHashesNeverACutNumber) {
  const double values[] = {184559.234, 128248.857, 284.799987};
  for (int row = 1; row <= 3; ++row) book.setNumberRC(row, 6, values[row - 1]);
  book.setNumberRC(4, 6, 7.5);
  book.setTextRC(5, 6, "Area of the C 1s peak");
  // 600 twips are 125 dots at 300 dpi: room for 7.5 but not for the three long numbers.
  book.setColWidthTwips(6, 600);
  ui::RecordingPrintDevice device({210, 297}, 300, 300);
  SheetPrinter(book).print(device, "narrow");
  std::vector<QString> printed = texts(device);
  auto has = [&](const QString& t) { return std::find(printed.begin(), printed.end(), t) != printed.end(); };
  // Looks for the whole numbers and for forms that lost their leading digits, which a reader could
  // take for real values.
  for (const char* cut : {"34559.234", "184559.234", "28248.857", "128248.857", "4.799987", "284.799987"})
    EXPECT_FALSE(has(cut)) << cut;
  int hashes = 0;
  for (const QString& t : printed)
    if (!t.isEmpty() && t.count('#') == t.size()) ++hashes;
  // Exactly three: the long numbers turn into hashes, while 7.5 fits and the text, though too
  // wide, is still drawn as text.
  EXPECT_EQ(hashes, 3);
  EXPECT_TRUE(has("7.5"));
  EXPECT_TRUE(has("Area of the C 1s peak"));
}

}  // namespace
}  // namespace sheet
