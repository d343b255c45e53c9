// The table text box: filling, measuring, drawing and its picture.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <system_error>

#include "layoutor/FitTable.h"
#include "layoutor/TblTextExtractor.h"
#include "layoutortesting/CompositionBook.h"
#include "trace/Trace.h"
#include "ui/Printing.h"
#include "ui/VectorPicture.h"
#include "uitesting/UiTest.h"

namespace layoutor {
namespace {

// The table's picture played at its size onto nothing.
QImage played(const QByteArray& recording) {
  const QSize frame = ui::recordedFrame(recording);
  QImage image(frame, QImage::Format_ARGB32);
  // A new QImage has undefined contents. Cleared first, a pixel with alpha 0 afterwards is one the
  // picture did not paint.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  ui::playPicture(painter, recording, QRectF(QPointF(0, 0), frame));
  return image;
}

// Every character 7 pixels wide, lines 13 high, an average width of 6: a gap of 12.
class FixedMetrics : public TextMetrics {
 public:
  int AverageCharWidth(const QFont&) const override { return 6; }
  // The extent depends on the character count alone, so "Peak" is 28 x 13 under any font and the
  // expected sizes do not vary with the fonts installed.
  QSize TextExtent(const QFont&, const QString& text) const override { return {7 * static_cast<int>(text.size()), 13}; }
};

// Text extents still work through the base class; just the average width, from which the gap is
// taken, fails.
class FailingMetrics : public FixedMetrics {
 public:
  int AverageCharWidth(const QFont&) const override {
    throw std::system_error(6, std::system_category(), "GetTextMetrics");
  }
};

struct Drawn {
  int x;
  int y;
  std::string text;
  bool operator==(const Drawn&) const = default;
  friend void PrintTo(const Drawn& d, std::ostream* out) { *out << d.x << "," << d.y << " " << d.text; }
};

// Notes the calls in their order instead of painting. Texts add up over several draws, so a test
// that draws twice needs a new canvas.
class RecordingCanvas : public TableCanvas {
 public:
  void SetFont(const QFont& font, const QColor&) override { family = font.family(); }
  void SetTransparent(bool on) override { transparent = on; }
  void TextOut(int x, int y, const QString& text) override { drawn.push_back({x, y, text.toStdString()}); }

  std::vector<Drawn> drawn;
  QString family;
  bool transparent = false;
};

class GenericTable : public ui::testing::UiTest {
 protected:
  // The table has no parent widget, so the returned pointer is its sole owner. The metrics pass to
  // the table before a cell is added.
  std::unique_ptr<TGenericTable> table(unsigned columns, std::unique_ptr<TextMetrics> metrics) {
    auto made = std::make_unique<TGenericTable>(nullptr, columns);
    made->SetMetrics(std::move(metrics));
    return made;
  }
  std::unique_ptr<TGenericTable> fixedTable(unsigned columns) {
    return table(columns, std::make_unique<FixedMetrics>());
  }

  // Sheet 2 with the given rows in columns 1 and 2; column 5 keeps every row used.
  com::ComPtr<IDispatch> sheetOfRows(const std::vector<std::pair<std::string, std::string>>& rows) {
    book.setNumSheets(3);
    book.setSheet(2);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
      // Empty texts are not written at all, so such a cell stays untouched. The vector counts from
      // 0 and the sheet from 1, hence r + 1.
      if (!rows[r].first.empty()) book.setTextRC(r + 1, 1, rows[r].first);
      if (!rows[r].second.empty()) book.setTextRC(r + 1, 2, rows[r].second);
      book.setTextRC(r + 1, 5, "used");
    }
    return testing::dispatchOf(book);
  }

  // Leaves out column 5, so the marker that keeps the rows used does not reach the table.
  static CColList firstTwo() {
    CColList list;
    list.SetPosition(1, 1);
    list.SetPosition(2, 2);
    return list;
  }

  sheet::Book book;
};

TEST_F(GenericTable, RowsOfEmptyTextsAreLeftOut) {
  auto workbook = sheetOfRows({{"Peak", "BE"}, {"", ""}, {"C 1s", "284.6"}, {"", ""}, {"O 1s", ""}});
  TEnumeratedColExtractor extractor(workbook.get(), 2, firstTwo());
  auto t = fixedTable(2);
  t->FillFromExtractor(extractor);
  EXPECT_EQ(t->getRowCount(), 3);
  RecordingCanvas canvas;
  t->SetCanvas(&canvas);
  t->DoDrawText(QRect(0, 0, 100, 100), 0);
  std::vector<std::string> texts;
  for (const auto& d : canvas.drawn) texts.push_back(d.text);
  // A row goes only when all its texts are empty. "O 1s" keeps its row, and its blank neighbour is
  // still drawn as an empty text, which holds the column's place.
  EXPECT_EQ(texts, (std::vector<std::string>{"Peak", "BE", "C 1s", "284.6", "O 1s", ""}));
}

TEST_F(GenericTable, AHeaderFollowedByEmptyRowsIsOneRowAndNoRowsNoSize) {
  auto workbook = sheetOfRows({{"Peak", "BE"}, {"", ""}, {"", ""}});
  TEnumeratedColExtractor extractor(workbook.get(), 2, firstTwo());
  auto t = fixedTable(2);
  t->FillFromExtractor(extractor);
  EXPECT_EQ(t->getRowCount(), 1);

  // A fresh book is needed because sheetOfRows skips empty texts: the old "Peak" and "BE" would
  // otherwise still stand in row 1.
  book = sheet::Book();
  auto empty = sheetOfRows({{"", ""}, {"", ""}});
  TEnumeratedColExtractor none(empty.get(), 2, firstTwo());
  // Filling replaces the earlier contents, so the count falls from 1 to 0.
  t->FillFromExtractor(none);
  EXPECT_EQ(t->getRowCount(), 0);
  EXPECT_EQ(t->GetWidth(), 0);
  EXPECT_EQ(t->GetHeight(), 0);
  EXPECT_TRUE(t->RenderToPicture().isEmpty());
}

TEST_F(GenericTable, ColumnsTakeTheirWidestTextPlusTheGapAndStartAtOneEdge) {
  auto t = fixedTable(3);
  for (const char* text : {"Peak", "BE", "Area", "C 1s", "284.60", "10", "O 1s ox", "532", "9"}) t->AddCell(text);
  // The widget's own position must not enter the drawing, which starts at the corner of the
  // rectangle passed in.
  t->move(40, 30);
  // The widest texts are "O 1s ox", "284.60" and "Area", which gives widths of 61, 54 and 40. From
  // x = 5 the columns therefore start at 5, 66 and 120, and the rows step by 13 from y = 8.
  EXPECT_EQ(t->GetWidth(), (12 + 7 * 7) + (12 + 6 * 7) + (12 + 4 * 7));
  EXPECT_EQ(t->GetHeight(), 3 * 13);
  RecordingCanvas canvas;
  t->SetCanvas(&canvas);
  t->DoDrawText(QRect(5, 8, 100, 100), 0);
  EXPECT_TRUE(canvas.transparent);
  EXPECT_EQ(canvas.drawn, (std::vector<Drawn>{{5, 8, "Peak"},
                                              {66, 8, "BE"},
                                              {120, 8, "Area"},
                                              {5, 21, "C 1s"},
                                              {66, 21, "284.60"},
                                              {120, 21, "10"},
                                              {5, 34, "O 1s ox"},
                                              {66, 34, "532"},
                                              {120, 34, "9"}}));
}

TEST_F(GenericTable, APartialLastRowIsDrawnButNotCounted) {
  auto t = fixedTable(2);
  for (const char* text : {"a", "b", "c", "d", "e"}) t->AddCell(text);
  t->auto_size();
  // Five cells in two columns need three lines. auto_size reserves all three, while getRowCount
  // and GetHeight take the two full rows; AdjustBounds then shrinks the widget from 39 to 26.
  EXPECT_EQ(t->height(), 3 * 13);
  EXPECT_EQ(t->getRowCount(), 2);
  EXPECT_EQ(t->GetHeight(), 2 * 13);
  t->AdjustBounds();
  EXPECT_EQ(t->size(), QSize(t->GetWidth(), 2 * 13));
  RecordingCanvas canvas;
  t->SetCanvas(&canvas);
  t->DoDrawText(QRect(0, 0, 100, 100), 0);
  ASSERT_EQ(canvas.drawn.size(), 5u);
  // The last text starts at 2 * 13 = 26, just below the counted height.
  EXPECT_EQ(canvas.drawn.back(), (Drawn{0, 26, "e"}));
}

TEST_F(GenericTable, UnreadableMetricsGiveAGapOfTenAndATrace) {
  auto t = table(1, std::make_unique<FailingMetrics>());
  t->AddCell("abc");
  // Set up after AddCell and before GetWidth, so the lines compared are those traced while the
  // width is worked out. The traced line names auto_size, although the test calls GetWidth.
  trace::CaptureSink trace;
  // The fallback gap of 10 plus three characters of 7 pixels.
  EXPECT_EQ(t->GetWidth(), 10 + 21);
  EXPECT_EQ(trace.lines(), std::vector<std::string>{"TGenericTable::auto_size(): GetTextMetrics error 6"});
}

// A cell's row and column follow from dividing by the column count, so zero cannot be kept.
TEST_F(GenericTable, AColumnCountOfZeroIsOne) { EXPECT_EQ(fixedTable(0)->ColumnCount(), 1u); }

TEST_F(GenericTable, ThePictureIsTheTableAtItsPixelSizeOnATransparentGroundItsTextsAsTexts) {
  // No metrics are set here: this test measures with the table's own, on a real font.
  TGenericTable t(nullptr, 2);
  QFont font("DejaVu Sans");
  font.setPointSize(12);
  t.setFont(font);
  for (const char* text : {"Peak", "Area", "C 1s", "12000"}) t.AddCell(text);
  t.SetTextColour(QColor(0x80, 0, 0));
  const QByteArray recording = t.RenderToPicture();
  EXPECT_EQ(ui::recordedFrame(recording), QSize(t.GetWidth(), t.GetHeight()));
  const QImage picture = played(recording);
  EXPECT_GT(t.GetHeight(), 2 * 12);
  // The bottom right pixel lies in the gap after the last column's text and must stay clear.
  EXPECT_EQ(qAlpha(picture.pixel(picture.width() - 1, picture.height() - 1)), 0);
  int inked = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb pixel = picture.pixel(x, y);
      // Faint edge pixels say little about the colour, so those less than half opaque are passed
      // over.
      if (qAlpha(pixel) < 128) continue;
      ++inked;
      // The text's hue, its edges blended.
      EXPECT_GT(qRed(pixel), 0);
      EXPECT_EQ(qGreen(pixel), 0);
      EXPECT_EQ(qBlue(pixel), 0);
    }
  // Without a minimum of inked pixels the colour checks in the loop could pass on an empty
  // picture.
  EXPECT_GT(inked, 50);

  // The same recording is now played to a print device that logs what it receives. Text records
  // show that the texts arrive as texts and not as pixels.
  ui::RecordingPrintDevice device(QSizeF(210, 297), 96, 96);
  ui::PrintJob job(device);
  job.begin("Box");
  // The target is 15 units for each table pixel in both directions, so the proportions are kept.
  job.drawScaled(QRectF(0, 0, t.GetWidth() * 15.0, t.GetHeight() * 15.0), QSizeF(t.GetWidth(), t.GetHeight()),
                 [&](QPainter& p) { ui::playPicture(p, recording, QRectF(0, 0, t.GetWidth(), t.GetHeight())); });
  job.end();
  std::vector<std::pair<QString, QPointF>> texts;
  for (const ui::PrintRecord& record : device.records())
    if (record.kind == "text") texts.emplace_back(record.text, record.rect.topLeft());
  // An assertion that stops the test, because texts[3] is read next. That is the cell in the
  // second row and second column, so it starts one column width across and one row height down.
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[3].first, "12000");
  EXPECT_NEAR(texts[3].second.x(), t.ColumnWidth(0), 1);
  EXPECT_NEAR(texts[3].second.y(), t.RowHeight(), 1);
}

TEST_F(GenericTable, AnOpaqueTablePaintsItsBackground) {
  TGenericTable t(nullptr, 1);
  t.SetTransparent(false);
  QPalette palette = t.palette();
  palette.setColor(t.backgroundRole(), QColor(0, 0x80, 0));
  t.setPalette(palette);
  t.AddCell("W");
  const QImage picture = played(t.RenderToPicture());
  int green = 0;
  // Each comparison adds 0 or 1, which counts the pixels of exactly this opaque green along the
  // middle row.
  for (int x = 0; x < picture.width(); ++x) green += picture.pixel(x, picture.height() / 2) == QColor(0, 0x80, 0).rgb();
  EXPECT_GT(green, 0);
}

}  // namespace
}  // namespace layoutor
