#include "layoutor/FitTable.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <cmath>
#include <numeric>
#include <system_error>

#include "layoutor/TblTextExtractor.h"
#include "trace/Trace.h"

namespace layoutor {
namespace {

constexpr int kGapWithoutMetrics = 10;
// Light compression: a box of several hundred rows is written in milliseconds, not a second.
constexpr int kPngQuality = 90;

// A text's glyphs in a font, set one after the other without shaping: a table's texts are
// names and numbers, and measuring and drawing them thus costs a lookup a character.
struct Glyphs {
  QList<quint32> indexes;
  QList<QPointF> positions;
  qreal width = 0;
};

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

class PainterCanvas final : public TableCanvas {
 public:
  explicit PainterCanvas(QPainter& painter) : painter_(painter) {}
  void SetFont(const QFont& font, const QColor& colour) override {
    painter_.setFont(font);
    painter_.setPen(colour);
    ascent_ = painter_.fontMetrics().ascent();
    raw_ = QRawFont::fromFont(font);
  }
  void SetTransparent(bool transparent) override {
    painter_.setBackgroundMode(transparent ? Qt::TransparentMode : Qt::OpaqueMode);
  }
  void TextOut(int x, int y, const QString& text) override {
    const Glyphs glyphs = glyphsOf(raw_, text);
    QGlyphRun run;
    run.setRawFont(raw_);
    run.setGlyphIndexes(glyphs.indexes);
    run.setPositions(glyphs.positions);
    painter_.drawGlyphRun(QPointF(x, y + ascent_), run);
  }

 private:
  QPainter& painter_;
  int ascent_ = 0;
  QRawFont raw_;
};

// Texts of one colour on nothing are their coverage alone: a byte a pixel, written as a
// palette of that colour's 256 opacities.
QImage TextCoverage(const QImage& picture, const QColor& colour) {
  QImage coverage(picture.size(), QImage::Format_Indexed8);
  QList<QRgb> opacities(256);
  for (int alpha = 0; alpha < 256; ++alpha)
    opacities[alpha] = qRgba(colour.red(), colour.green(), colour.blue(), alpha);
  coverage.setColorTable(opacities);
  const int width = picture.width();
  for (int y = 0; y < picture.height(); ++y) {
    const auto* from = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
    uchar* to = coverage.scanLine(y);
    for (int x = 0; x < width; ++x) to[x] = static_cast<uchar>(qAlpha(from[x]));
  }
  return coverage;
}

}  // namespace

int TextMetrics::AverageCharWidth(const QFont& font) const { return QFontMetrics(font).averageCharWidth(); }

QSize TextMetrics::TextExtent(const QFont& font, const QString& text) const {
  if (!raw_.isValid() || font_ != font) {
    font_ = font;
    raw_ = QRawFont::fromFont(font);
    height_ = QFontMetrics(font).height();
  }
  return {static_cast<int>(std::ceil(glyphsOf(raw_, text).width)), height_};
}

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
    int& column = widths_[n % columns_];
    column = std::max(column, width);
    cells_[n].width = width;
  }
  measured_ = true;
  const int cells = static_cast<int>(cells_.size());
  const int columns = static_cast<int>(columns_);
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
  endRow();
  auto_size();
}

QByteArray TGenericTable::RenderToPng() {
  const QSize size(GetWidth(), GetHeight());
  if (size.isEmpty()) return {};
  QImage picture(size, QImage::Format_ARGB32_Premultiplied);
  picture.fill(transparent_ ? QColor(Qt::transparent) : palette().color(backgroundRole()));
  {
    QPainter painter(&picture);
    PainterCanvas canvas(painter);
    TableCanvas* previous = std::exchange(canvas_, &canvas);
    DoDrawText(QRect(0, 0, 100, 100), 0);
    canvas_ = previous;
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  (transparent_ ? TextCoverage(picture, textColour_) : picture).save(&buffer, "PNG", kPngQuality);
  return png;
}

void TGenericTable::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PainterCanvas canvas(painter);
  paintCanvas_ = &canvas;
  DoDrawText(rect(), 0);
  paintCanvas_ = nullptr;
}

}  // namespace layoutor
