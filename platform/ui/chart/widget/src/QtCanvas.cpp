/*
 * Translates the chart's drawing calls into QPainter calls. Pen, brush, font and clip live in the
 * painter; only the text colour is kept here, because QPainter draws text with the pen, so
 * setFont() stores the colour and text() puts it in for one string. text() and textExtent() both
 * use the font set last, so setFont() has to come first. A positive unitsPerInch_ switches fonts
 * and pens from the device's measure to the layout's.
 */
#include "chart/QtCanvas.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <QPolygonF>
#include <algorithm>

#include "ui/ColourNumbers.h"

namespace chart {

namespace {

QPointF qt(PointF p) { return {p.x, p.y}; }
// RectF holds its right and bottom edges, not a width and height, hence the two corners.
QRectF qt(const RectF& r) { return QRectF(QPointF(r.left, r.top), QPointF(r.right, r.bottom)); }

QPolygonF qt(const std::vector<PointF>& points) {
  QPolygonF polygon;
  polygon.reserve(static_cast<qsizetype>(points.size()));
  for (PointF p : points) polygon.append(qt(p));
  return polygon;
}

Qt::PenStyle qtPenStyle(int style) {
  switch (style) {
    case psDash: return Qt::DashLine;
    case psDot: return Qt::DotLine;
    case psDashDot: return Qt::DashDotLine;
    case psDashDotDot: return Qt::DashDotDotLine;
    case psClear: return Qt::NoPen;
    default: return Qt::SolidLine;
  }
}

Qt::BrushStyle qtBrushStyle(int style) {
  switch (style) {
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::SolidPattern;
  }
}

}  // namespace

QColor qtColour(Colour colour) { return ui::colourOf(colour); }

QFont qtFont(const ChartFont& font) {
  QFont f(QString::fromStdString(font.name));
  f.setPointSize(font.size);
  f.setBold(font.bold);
  f.setItalic(font.italic);
  f.setUnderline(font.underline);
  f.setStrikeOut(font.strikethrough);
  return f;
}

QtCanvas::QtCanvas(QPainter& painter, double unitsPerInch) : painter_(painter), unitsPerInch_(unitsPerInch) {}

void QtCanvas::setPen(const Pen& pen) {
  if (!pen.visible) {
    painter_.setPen(Qt::NoPen);
    return;
  }
  // A width of 0 is raised to 1, since Qt draws a pen of width 0 one pixel wide at any scale.
  QPen p(qtColour(pen.colour), std::max(pen.width, 1), qtPenStyle(pen.style));
  // On a scaled layout the widths scale with it; on a screen a pixel is a pixel.
  p.setCosmetic(unitsPerInch_ <= 0);
  painter_.setPen(p);
}

void QtCanvas::setBrush(const Brush& brush) {
  painter_.setBrush(QBrush(qtColour(brush.colour), qtBrushStyle(brush.style)));
}

void QtCanvas::setFont(const ChartFont& font) {
  QFont f = qtFont(font);
  // Qt turns points into units by the device's dots per inch, so the size is corrected for the
  // layout. A 10 point font at 96 units an inch on a 600 dpi device becomes 1.6 points, and 1.6 *
  // 600 / 72 = 13.3 units, the same as 10 * 96 / 72.
  if (unitsPerInch_ > 0 && painter_.device())
    f.setPointSizeF(font.size * unitsPerInch_ / painter_.device()->logicalDpiY());
  painter_.setFont(f);
  textColour_ = qtColour(font.colour);
}

// The rectangle replaces the one before, and unclip() turns clipping off altogether: clips do not
// nest.
void QtCanvas::clip(const RectF& rect) { painter_.setClipRect(qt(rect)); }

void QtCanvas::unclip() { painter_.setClipping(false); }

void QtCanvas::line(PointF from, PointF to) { painter_.drawLine(qt(from), qt(to)); }

void QtCanvas::polyline(const std::vector<PointF>& points) { painter_.drawPolyline(qt(points)); }

void QtCanvas::rectangle(const RectF& rect) { painter_.drawRect(qt(rect)); }

void QtCanvas::polygon(const std::vector<PointF>& points) { painter_.drawPolygon(qt(points)); }

void QtCanvas::ellipse(const RectF& rect) { painter_.drawEllipse(qt(rect)); }

void QtCanvas::text(PointF at, const std::string& text, double angle) {
  const QPen pen = painter_.pen();
  painter_.save();
  painter_.setPen(textColour_);
  painter_.translate(qt(at));
  // Qt turns clockwise for a positive angle, the chart the other way: 90 makes the text read
  // upwards.
  painter_.rotate(-angle);
  // `at` is the top left corner of the text while drawText() wants the baseline, so the ascent is
  // added, after the rotation so that it turns with the text.
  painter_.drawText(QPointF(0, QFontMetricsF(painter_.font(), painter_.device()).ascent()),
                    QString::fromStdString(text));
  painter_.restore();
  painter_.setPen(pen);
}

void QtCanvas::image(const std::string& path, const RectF& rect) {
  const QImage picture(QString::fromStdString(path));
  // A picture that cannot be read draws nothing.
  if (!picture.isNull()) painter_.drawImage(qt(rect), picture);
}

SizeF QtCanvas::textExtent(const std::string& text) {
  // Measured for the same device as in text(), so the extent matches what is drawn.
  const QFontMetricsF metrics(painter_.font(), painter_.device());
  return {metrics.horizontalAdvance(QString::fromStdString(text)), metrics.height()};
}

double QtCanvas::pixelsPerInch() const {
  if (unitsPerInch_ > 0) return unitsPerInch_;
  return painter_.device() ? painter_.device()->logicalDpiY() : 96;
}

}  // namespace chart
