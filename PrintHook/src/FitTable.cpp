/*
 * Lays a list of texts out row by row in a fixed number of columns and draws them on the widget or
 * into a recorded picture. The cells come from AddCell or from an extractor; auto_size measures
 * them into column widths and one common row height, which the getters reuse until AddCell or
 * SetMetrics clears measured_. DoDrawText is the shared drawing path: paintEvent and
 * RenderToPicture each lend it a canvas for the length of one call. Measuring and on-screen
 * drawing both place glyphs through glyphsOf, so the widths fit what is painted.
 */
#include "layoutor/FitTable.h"

#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <cmath>
#include <numeric>
#include <system_error>

#include "layoutor/TblTextExtractor.h"
#include "trace/Trace.h"
#include "ui/VectorPicture.h"

namespace layoutor {
namespace {

// Stands in for the gap between columns when AverageCharWidth throws a system_error.
constexpr int kGapWithoutMetrics = 10;

// A text's glyphs in a font, set one after the other without shaping: a table's texts are
// names and numbers, and measuring and drawing them thus costs a lookup a character.
struct Glyphs {
  QList<quint32> indexes;
  QList<QPointF> positions;
  qreal width = 0;
};

// Each glyph starts where the advances before it end: advances of 7, 5 and 6 give the positions 0,
// 7 and 12 and a width of 18.
Glyphs glyphsOf(const QRawFont& font, const QString& text) {
  Glyphs glyphs{font.glyphIndexesForString(text), {}, 0};
  const QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs.indexes);
  glyphs.positions.resize(advances.size());
  for (qsizetype i = 0; i < advances.size(); ++i) {
    glyphs.positions[i] = {glyphs.width, 0};
    glyphs.width += advances[i].x();
  }
  return glyphs;
}

class PainterCanvas : public TableCanvas {
 public:
  explicit PainterCanvas(QPainter& painter) : painter_(painter) {}
  // Has to come before TextOut, which draws with the raw font and the ascent kept here.
  void SetFont(const QFont& font, const QColor& colour) override {
    painter_.setFont(font);
    painter_.setPen(colour);
    ascent_ = painter_.fontMetrics().ascent();
    raw_ = QRawFont::fromFont(font);
  }
  void SetTransparent(bool transparent) override {
    painter_.setBackgroundMode(transparent ? Qt::TransparentMode : Qt::OpaqueMode);
  }
  // The y given is the top of the text, but a glyph run is placed by its baseline, hence the added
  // ascent: y 20 with an ascent of 12 draws at 32.
  void TextOut(int x, int y, const QString& text) override {
    const Glyphs glyphs = glyphsOf(raw_, text);
    QGlyphRun run;
    run.setRawFont(raw_);
    run.setGlyphIndexes(glyphs.indexes);
    run.setPositions(glyphs.positions);
    painter_.drawGlyphRun(QPointF(x, y + ascent_), run);
  }

 protected:
  QPainter& painter_;
  int ascent_ = 0;

 private:
  QRawFont raw_;
};

// Draws the texts as texts, shaped, for a recording that keeps them so.
class TextCanvas final : public PainterCanvas {
 public:
  using PainterCanvas::PainterCanvas;
  void TextOut(int x, int y, const QString& text) override { painter_.drawText(QPointF(x, y + ascent_), text); }
};

}  // namespace

int TextMetrics::AverageCharWidth(const QFont& font) const { return QFontMetrics(font).averageCharWidth(); }

// Keeps the raw font and height of the last font asked for, so that a table's cells, all in one
// font, pay for them once. The width is rounded up, 41.2 to 42, so that the last glyph keeps its
// room.
QSize TextMetrics::TextExtent(const QFont& font, const QString& text) const {
  if (!raw_.isValid() || font_ != font) {
    font_ = font;
    raw_ = QRawFont::fromFont(font);
    height_ = QFontMetrics(font).height();
  }
  return {static_cast<int>(std::ceil(glyphsOf(raw_, text).width)), height_};
}

// A count of 0 becomes 1, as columns_ is a divisor throughout. widths_ is sized from columns_,
// which therefore has to be declared before it.
TGenericTable::TGenericTable(QWidget* owner, unsigned columns)
    : QWidget(owner),
      columns_(columns == 0 ? 1 : columns),
      widths_(columns_),
      metrics_(std::make_unique<TextMetrics>()) {
  SetTransparent(true);
}

TGenericTable::~TGenericTable() = default;

void TGenericTable::SetTransparent(bool transparent) {
  transparent_ = transparent;
  setAutoFillBackground(!transparent);
  update();
}

void TGenericTable::SetMetrics(std::unique_ptr<TextMetrics> metrics) {
  metrics_ = std::move(metrics);
  measured_ = false;
}

void TGenericTable::AddCell(const QString& text) {
  cells_.push_back({text, 1});
  measured_ = false;
}

void TGenericTable::auto_size() {
  std::ranges::fill(widths_, 0);
  rowHeight_ = 0;
  int gap = kGapWithoutMetrics;
  try {
    gap = 2 * metrics_->AverageCharWidth(font());
  } catch (const std::system_error& error) {
    trace::printf("TGenericTable::auto_size(): GetTextMetrics error %d", error.code().value());
  }
  for (std::size_t n = 0; n < cells_.size(); ++n) {
    const QSize extent = metrics_->TextExtent(font(), cells_[n].text);
    rowHeight_ = std::max(rowHeight_, extent.height());
    const int width = gap + extent.width();
    // Cell 7 of a table with 3 columns lies in column 7 % 3 = 1; the widest cell, gap included,
    // sets the column's width.
    int& column = widths_[n % columns_];
    column = std::max(column, width);
    cells_[n].width = width;
  }
  measured_ = true;
  const int cells = static_cast<int>(cells_.size());
  const int columns = static_cast<int>(columns_);
  // The division rounds a part-filled last row up: 5 cells in 2 columns give (5 - 1) / 2 + 1 = 3
  // rows.
  resize(std::accumulate(widths_.begin(), widths_.end(), 0), ((cells - 1) / columns + 1) * rowHeight_);
}

int TGenericTable::GetWidth() {
  if (!measured_) auto_size();
  return std::accumulate(widths_.begin(), widths_.end(), 0);
}

int TGenericTable::GetHeight() {
  if (!measured_) auto_size();
  return getRowCount() * rowHeight_;
}

int TGenericTable::getRowCount() const { return static_cast<int>(cells_.size() / columns_); }

void TGenericTable::AdjustBounds() {
  auto_size();
  resize(GetWidth(), GetHeight());
}

// A canvas lent by RenderToPicture goes before the one of paintEvent; with neither, nothing is
// drawn. Of the rectangle only the left and top count, so nothing is clipped or scaled to its
// size.
void TGenericTable::DoDrawText(const QRect& rect, int) {
  TableCanvas* canvas = canvas_ ? canvas_ : paintCanvas_;
  if (!canvas) return;
  canvas->SetFont(font(), textColour_);
  canvas->SetTransparent(transparent_);
  if (!measured_) auto_size();
  int x = rect.left();
  int y = rect.top();
  for (std::size_t n = 0; n < cells_.size(); ++n) {
    canvas->TextOut(x, y, cells_[n].text);
    if ((n + 1) % columns_ != 0) {
      x += widths_[n % columns_];
    } else {
      x = rect.left();
      y += rowHeight_;
    }
  }
}

// Gathers a row at a time, so that a row whose texts are all empty can be dropped whole. With 3
// columns the indexes 3, 6 and so on end the row before them.
void TGenericTable::FillFromExtractor(TTblTextExtractor& extractor) {
  extractor.Reset();
  cells_.clear();
  std::vector<Cell> row;
  bool rowEmpty = true;
  const auto endRow = [&] {
    if (!rowEmpty) cells_.insert(cells_.end(), row.begin(), row.end());
    row.clear();
    rowEmpty = true;
  };
  int index = 0;
  std::string text;
  while (extractor.GetNext(index, text)) {
    if (index != 0 && index % static_cast<int>(columns_) == 0) endRow();
    if (!text.empty()) rowEmpty = false;
    row.push_back({QString::fromStdString(text), 1});
  }
  // No further index follows the last row to end it.
  endRow();
  auto_size();
}

QByteArray TGenericTable::RenderToPicture() {
  const QSize size(GetWidth(), GetHeight());
  if (size.isEmpty()) return {};
  return ui::recordPicture(size, [&](QPainter& painter) {
    if (!transparent_) painter.fillRect(QRect(QPoint(0, 0), size), palette().color(backgroundRole()));
    TextCanvas canvas(painter);
    // The former canvas is put back afterwards, since this one lives only as long as the
    // recording.
    TableCanvas* previous = std::exchange(canvas_, &canvas);
    DoDrawText(QRect(0, 0, 100, 100), 0);
    canvas_ = previous;
  });
}

void TGenericTable::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PainterCanvas canvas(painter);
  paintCanvas_ = &canvas;
  DoDrawText(rect(), 0);
  paintCanvas_ = nullptr;
}

}  // namespace layoutor
