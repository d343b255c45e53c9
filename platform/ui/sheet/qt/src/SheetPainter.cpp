/*
 * Draws a block of a sheet at a given scale on any painter, and finds the cell under a point of
 * such a block. Lengths are kept in twips and multiplied by the scale when drawn, so one layout
 * serves different devices. paint() works in layers: grid lines, fills and borders row by row,
 * then texts, selection, headings and objects. Rows and columns of no size are skipped alike for
 * cells and headings, which keeps the two lined up.
 */
#include "sheet/qt/SheetPainter.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPaintDevice>
#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "ui/Twips.h"
#include "ui/VectorPicture.h"

namespace sheet {
namespace {

// Between a cell's text and its sides, in twips.
constexpr double kTextPad = 30;

// Meant for patterns from 2 up, as pattern 1 is filled solid elsewhere. Pattern 2 takes the first
// entry and 7 the sixth, Qt::HorPattern; from 18 on the last is used. The clamp's 16 must stay the
// last index of the table.
Qt::BrushStyle brushStyle(int pattern) {
  static const Qt::BrushStyle styles[] = {
      Qt::Dense2Pattern, Qt::Dense4Pattern, Qt::Dense5Pattern, Qt::Dense6Pattern, Qt::Dense7Pattern,    Qt::HorPattern,
      Qt::VerPattern,    Qt::FDiagPattern,  Qt::BDiagPattern,  Qt::CrossPattern,  Qt::DiagCrossPattern, Qt::HorPattern,
      Qt::VerPattern,    Qt::FDiagPattern,  Qt::BDiagPattern,  Qt::CrossPattern,  Qt::DiagCrossPattern};
  return styles[std::clamp(pattern - 2, 0, 16)];
}

// Thin, medium and thick lines are all solid and differ by borderWidth().
Qt::PenStyle penStyle(BorderStyle style) {
  switch (style) {
    case BorderStyle::Dashed: return Qt::DashLine;
    case BorderStyle::Dotted: return Qt::DotLine;
    default: return Qt::SolidLine;
  }
}

// In twips: one, two or three pixels at 15 twips a pixel.
double borderWidth(BorderStyle style) {
  return style == BorderStyle::Thick ? 45 : style == BorderStyle::Medium ? 30 : 15;
}

QFont qFont(const Font& f, double scale, const QPaintDevice* device) {
  QFont font(QString::fromStdString(f.name));
  const double dpi = device ? device->logicalDpiY() : 96;
  // A point is 20 twips, so size * 20 * scale is the height in device units, and * 72 / dpi turns
  // that into the points Qt expects; 20 * 72 gives the 1440. Size 10 at a scale of 1/15 on 96 dpi
  // stays 10. The lower bound of 1 keeps the size positive, as Qt requires.
  font.setPointSizeF(std::max(1.0, f.size * scale * 1440 / dpi));
  font.setBold(f.bold);
  font.setItalic(f.italic);
  font.setUnderline(f.underline);
  return font;
}

}  // namespace

double textWidthTwips(const Font& font, const std::string& text) {
  // As a view draws it: a pixel for every 15 twips, on a 96-dpi device.
  QImage device(1, 1, QImage::Format_RGB32);
  // 3780 dots per metre are 96 dots per inch.
  device.setDotsPerMeterX(3780);
  device.setDotsPerMeterY(3780);
  const QFontMetricsF metrics(qFont(font, 1.0 / ui::kTwipsPerPixel, &device), &device);
  return metrics.horizontalAdvance(QString::fromStdString(text)) * ui::kTwipsPerPixel;
}

// The low byte is red and the third is blue, so 0x0000FF gives red and 0xFF0000 blue.
QColor qColour(Colour bgr) {
  return {static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF)};
}

// Takes the sheet counted from 1; sheetIndex_ counts from 0, as valueAt() expects.
SheetPainter::SheetPainter(const Book& book, int sheet, PaintOptions options)
    : book_(book), sheetIndex_(sheet - 1), sheet_(book.sheetAt(sheet)), options_(options) {}

// The block with its headings, which is the area paint() fills from its origin.
QSizeF SheetPainter::sizeTwips(const Range& range) const {
  TwipsRect r = rangeTwips(sheet_, range);
  return {r.right - r.left + headingWidth(), r.bottom - r.top + headingHeight()};
}

QFont SheetPainter::font(const Font& f, double scale, const QPainter& p) const { return qFont(f, scale, p.device()); }

// The origin is the corner of the whole block, headings included, in device units; the cells start
// after the headings. The painter's state is restored at the end.
void SheetPainter::paint(QPainter& p, const Range& range, QPointF origin, double scale) const {
  p.save();
  TwipsRect block = rangeTwips(sheet_, range);
  QRectF area(origin, sizeTwips(range) * scale);
  p.fillRect(area, Qt::white);
  QPointF cells = origin + QPointF(headingWidth(), headingHeight()) * scale;
  // Texts go over every cell's lines and fill, so text running on into empty neighbours
  // is crossed by nothing; no grid line stands inside such a run.
  struct Text {
    CellKey key;
    QRectF cell, shown;
  };
  std::vector<Text> texts;
  double top = 0;
  for (int row = range.firstRow; row <= range.lastRow; ++row) {
    double height = rowTwips(sheet_, row);
    if (height <= 0) continue;
    std::vector<RowCell> cellsOfRow;
    double left = 0;
    for (int col = range.firstCol; col <= range.lastCol; ++col) {
      double width = columnTwips(sheet_, col);
      if (width <= 0) continue;
      cellsOfRow.push_back({col, QRectF(cells + QPointF(left, top) * scale, QSizeF(width, height) * scale)});
      left += width;
    }
    std::vector<QRectF> shown;
    // Each cell's text area is worked out before the row's grid lines are drawn, since a run from
    // one cell decides about the lines of others.
    for (std::size_t i = 0; i < cellsOfRow.size(); ++i) shown.push_back(overflow(p, row, cellsOfRow, i, scale));
    // Strictly inside, so the lines at both ends of a run are still drawn.
    auto crossed = [&shown](double x) {
      return std::any_of(shown.begin(), shown.end(), [x](const QRectF& r) { return r.left() < x && x < r.right(); });
    };
    for (std::size_t i = 0; i < cellsOfRow.size(); ++i) {
      const QRectF& rect = cellsOfRow[i].rect;
      if (options_.gridLines) paintGrid(p, rect, crossed(rect.left()), crossed(rect.right()));
      paintCellBack(p, {row, cellsOfRow[i].col}, rect, scale);
      texts.push_back({{row, cellsOfRow[i].col}, rect, shown[i]});
    }
    top += height;
  }
  for (const Text& text : texts) paintCellText(p, text.key, text.cell, text.shown, scale);
  if (options_.selection) {
    // The selection is placed relative to the block and may begin before it. Headings are painted
    // afterwards and cover the part that falls on them.
    TwipsRect s = rangeTwips(sheet_, sheet_.selection);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(cells + QPointF(s.left - block.left, s.top - block.top) * scale,
                      QSizeF(s.right - s.left, s.bottom - s.top) * scale));
  }
  if (options_.headings) paintHeadings(p, range, origin, scale);
  paintObjects(p, range, cells, scale);
  p.restore();
}

// Returns the area a cell's text may use: its own rectangle, widened over empty neighbours as far
// as the text needs. Cells holding anything but text keep their own. The neighbours come from the
// painted range, so a run ends at its edge.
QRectF SheetPainter::overflow(const QPainter& p, int row, const std::vector<RowCell>& cells, std::size_t at,
                              double scale) const {
  const QRectF own = cells[at].rect;
  const Cell* cell = sheet_.find(row, cells[at].col);
  if (!cell) return own;
  // What the cell shows: a formula's text result runs on as an entered text does.
  const Value value = book_.valueAt(sheetIndex_, row, cells[at].col);
  if (value.kind != Value::Kind::Text) return own;
  const CellFormat& format = book_.formats()[cell->format];
  const QFontMetricsF metrics(font(format.font, scale, p), p.device());
  // How much the text and its padding exceed the cell. At scale 1, a text of 1500 in a cell of 960
  // needs 1500 + 60 - 960 = 600 more, on one side or, when centred, 300 on each.
  const double needed =
      metrics.horizontalAdvance(QString::fromStdString(value.text)) + 2 * kTextPad * scale - own.width();
  if (needed <= 0) return own;
  const bool centred = format.alignment == Alignment::Centre;
  const bool toLeft = centred || format.alignment == Alignment::Right;
  const bool toRight = !toLeft || centred;
  const double eachSide = centred ? needed / 2 : needed;
  auto empty = [&](std::size_t i) {
    const Cell* neighbour = sheet_.find(row, cells[i].col);
    // A neighbour that has a format but no data does not stop the run.
    return !neighbour || !neighbour->holdsData();
  };
  QRectF rect = own;
  // Whole cells are added until there is room, so the area may end beyond the text. The first
  // neighbour with data stops it, and the text is clipped there.
  for (std::size_t i = at + 1; toRight && i < cells.size() && rect.right() < own.right() + eachSide && empty(i); ++i)
    rect.setRight(cells[i].rect.right());
  // The test lowers i before the neighbour is looked at, so the first cell of the row ends the
  // loop without reading before the vector.
  for (std::size_t i = at; toLeft && i-- > 0 && rect.left() > own.left() - eachSide && empty(i);)
    rect.setLeft(cells[i].rect.left());
  return rect;
}

void SheetPainter::paintGrid(QPainter& p, const QRectF& rect, bool leftCrossed, bool rightCrossed) const {
  // Width 0 is a cosmetic pen in Qt, one device pixel at any scale.
  p.setPen(QPen(QColor(192, 192, 192), 0));
  p.drawLine(rect.topLeft(), rect.topRight());
  p.drawLine(rect.bottomLeft(), rect.bottomRight());
  if (!leftCrossed) p.drawLine(rect.topLeft(), rect.bottomLeft());
  if (!rightCrossed) p.drawLine(rect.topRight(), rect.bottomRight());
}

void SheetPainter::paintCellBack(QPainter& p, const CellKey& key, const QRectF& rect, double scale) const {
  const Cell* cell = sheet_.find(key.row, key.col);
  if (!cell) return;
  const CellFormat& format = book_.formats()[cell->format];
  // Pattern 0 paints nothing, 1 the foreground alone, and higher ones the background with a hatch
  // in the foreground colour over it. Borders follow, so the cell's own fill does not cover them.
  if (format.fill.pattern == 1) p.fillRect(rect, qColour(format.fill.foreground));
  if (format.fill.pattern > 1) {
    p.fillRect(rect, qColour(format.fill.background));
    p.fillRect(rect, QBrush(qColour(format.fill.foreground), brushStyle(format.fill.pattern)));
  }
  paintBorders(p, format, rect, scale);
}

void SheetPainter::paintCellText(QPainter& p, const CellKey& key, const QRectF& cell, const QRectF& shown,
                                 double scale) const {
  const Cell* stored = sheet_.find(key.row, key.col);
  if (!stored) return;
  const CellFormat& format = book_.formats()[stored->format];
  Value value = book_.valueAt(sheetIndex_, key.row, key.col);
  if (value.isEmpty()) return;
  QString text = QString::fromStdString(formattedText(value, format.numberFormat));
  int align = Qt::AlignVCenter;
  switch (format.alignment) {
    case Alignment::Left: align |= Qt::AlignLeft; break;
    case Alignment::Centre: align |= Qt::AlignHCenter; break;
    case Alignment::Right: align |= Qt::AlignRight; break;
    default:
      // Without a set alignment, numbers go right, texts left and other kinds of value to the
      // middle.
      align |= value.kind == Value::Kind::Number ? Qt::AlignRight
               : value.kind == Value::Kind::Text ? Qt::AlignLeft
                                                 : Qt::AlignHCenter;
  }
  p.setFont(font(format.font, scale, p));
  p.setPen(qColour(format.font.colour));
  double pad = kTextPad * scale;
  // A number wider than its cell shows as a row of "#", never as part of itself.
  const double room = shown.width() - 2 * pad;
  const QFontMetricsF metrics(p.font(), p.device());
  if (value.kind == Value::Kind::Number && metrics.horizontalAdvance(text) > room)
    text = QString(std::max(1, static_cast<int>(room / metrics.horizontalAdvance('#'))), '#');
  // Aligned left or right the text starts at its cell's side; centred it stays on its cell's middle.
  QRectF drawn = shown.adjusted(pad, 0, -pad, 0);
  if (align & Qt::AlignHCenter) {
    // The text area may reach further on one side than on the other, so the rectangle is built
    // evenly around the cell's middle, and wide enough for a text longer than the cell.
    const double half = std::max(cell.width() / 2 - pad, metrics.horizontalAdvance(text) / 2);
    drawn.setLeft(cell.center().x() - half);
    drawn.setRight(cell.center().x() + half);
  }
  p.save();
  // Cuts the text at the end of its run, so it does not enter a neighbour that holds data. The
  // save and restore around it keep the clip from the next text.
  p.setClipRect(shown);
  p.drawText(drawn, align, text);
  p.restore();
}

void SheetPainter::paintBorders(QPainter& p, const CellFormat& f, const QRectF& r, double scale) const {
  auto line = [&](const Border& b, QPointF from, QPointF to) {
    if (b.style == BorderStyle::None) return;
    // At least one device unit wide, so a thin border does not vanish at small scales.
    p.setPen(QPen(qColour(b.colour), std::max(1.0, borderWidth(b.style) * scale), penStyle(b.style)));
    p.drawLine(from, to);
  };
  line(f.left, r.topLeft(), r.bottomLeft());
  line(f.right, r.topRight(), r.bottomRight());
  line(f.top, r.topLeft(), r.topRight());
  line(f.bottom, r.bottomLeft(), r.bottomRight());
}

void SheetPainter::paintHeadings(QPainter& p, const Range& range, QPointF origin, double scale) const {
  QColor face(224, 224, 224);
  QFont headingFont = font(Font{}, scale, p);
  p.setFont(headingFont);
  QSizeF size = sizeTwips(range);
  // The two strips overlap in the corner, which stays blank.
  p.fillRect(QRectF(origin, QSizeF(size.width(), headingHeight()) * scale), face);
  p.fillRect(QRectF(origin, QSizeF(headingWidth(), size.height()) * scale), face);
  p.setPen(QPen(Qt::gray, 0));
  double left = headingWidth();
  for (int col = range.firstCol; col <= range.lastCol; ++col) {
    double width = columnTwips(sheet_, col);
    if (width <= 0) continue;
    QRectF rect(origin + QPointF(left, 0) * scale, QSizeF(width, headingHeight()) * scale);
    p.drawRect(rect);
    std::string heading = sheet_.column(col).heading;
    // A heading set for the column replaces its letters; rows below do the same with their number.
    p.drawText(rect, Qt::AlignCenter, QString::fromStdString(heading.empty() ? columnLetters(col) : heading));
    left += width;
  }
  double top = headingHeight();
  for (int row = range.firstRow; row <= range.lastRow; ++row) {
    double height = rowTwips(sheet_, row);
    if (height <= 0) continue;
    QRectF rect(origin + QPointF(0, top) * scale, QSizeF(headingWidth(), height) * scale);
    p.drawRect(rect);
    const std::string heading = sheet_.row(row).heading;
    p.drawText(rect, Qt::AlignCenter, heading.empty() ? QString::number(row) : QString::fromStdString(heading));
    top += height;
  }
}

// Draws the objects in list order, later ones on top, clipped to the cells so they stay off the
// headings. Controls are drawn when the options ask for them; pictures are drawn either way if
// visible.
void SheetPainter::paintObjects(QPainter& p, const Range& range, QPointF cells, double scale) const {
  TwipsRect block = rangeTwips(sheet_, range);
  QRectF shown(cells, QSizeF(block.right - block.left, block.bottom - block.top) * scale);
  p.save();
  p.setClipRect(shown);
  for (const SheetObject& o : sheet_.objects) {
    if (!o.visible || (o.kind != ObjectKind::Picture && !options_.controls)) continue;
    TwipsRect t = positionTwips(sheet_, o.position);
    QRectF rect(cells + QPointF(t.left - block.left, t.top - block.top) * scale,
                QSizeF(t.right - t.left, t.bottom - t.top) * scale);
    if (!rect.intersects(shown)) continue;
    p.setFont(font(Font{}, scale, p));
    p.setPen(QPen(Qt::black, 0));
    switch (o.kind) {
      case ObjectKind::Picture: {
        if (o.patternStyle > 0) p.fillRect(rect, qColour(o.patternForeground));
        // A recording is played back as drawing commands, or replaced by a message with the reason
        // if it is refused. Other data is loaded as an image, and data Qt cannot read draws
        // nothing.
        if (ui::isRecording(o.picture)) {
          const QString refused = ui::refusedPicture(o.picture);
          if (!refused.isEmpty())
            p.drawText(rect, Qt::AlignCenter | Qt::TextWordWrap, "The picture is not shown: " + refused + ".");
          else
            ui::playPicture(p, o.picture, rect);
        } else {
          const QImage image =
              QImage::fromData(reinterpret_cast<const uchar*>(o.picture.data()), static_cast<int>(o.picture.size()));
          if (!image.isNull()) p.drawImage(rect, image);
        }
        // The frame comes after the picture, which would otherwise cover it.
        if (o.lineStyle > 0) {
          p.setBrush(Qt::NoBrush);
          p.drawRect(rect);
        }
        break;
      }
      case ObjectKind::CheckBox: {
        // The box is at most 180 twips high, 12 pixels at 15 twips a pixel, and shrinks with a
        // lower object. Its text starts one and a half box widths in.
        double side = std::min(rect.height(), 180 * scale);
        QRectF box(rect.left(), rect.center().y() - side / 2, side, side);
        p.drawRect(box);
        if (o.value) p.drawLine(box.topLeft(), box.bottomRight()), p.drawLine(box.topRight(), box.bottomLeft());
        p.drawText(rect.adjusted(side * 1.5, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromStdString(o.text));
        break;
      }
      case ObjectKind::DropDown: {
        auto items = itemsOf(o);
        p.drawRect(rect);
        // The value is an index from 0 into the items; one outside the list shows an empty field.
        QString chosen = o.value >= 0 && o.value < static_cast<int>(items.size())
                             ? QString::fromStdString(items[o.value])
                             : QString();
        p.drawText(rect.adjusted(30 * scale, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, chosen);
        break;
      }
      case ObjectKind::Button:
        p.fillRect(rect, QColor(224, 224, 224));
        p.drawRect(rect);
        p.drawText(rect, Qt::AlignCenter, QString::fromStdString(o.text));
        break;
    }
  }
  p.restore();
}

// The point counts in twips from the block's corner, headings included. A point on a heading
// leaves its row or column at 0, which callers must check for, and a point past the block gives
// its last row or column.
CellKey SheetPainter::cellAt(const Range& range, QPointF twips) const {
  CellKey key{0, 0};
  double x = twips.x() - headingWidth(), y = twips.y() - headingHeight();
  TwipsRect block = rangeTwips(sheet_, range);
  // The whole part counts the columns before the point, so 2.4 lies in column 3.
  if (x >= 0) key.col = std::min(static_cast<int>(twipsToX(sheet_, block.left + x)) + 1, range.lastCol);
  if (y >= 0) key.row = std::min(static_cast<int>(twipsToY(sheet_, block.top + y)) + 1, range.lastRow);
  return key;
}

}  // namespace sheet
