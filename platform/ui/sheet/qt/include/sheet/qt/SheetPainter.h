#pragma once
// Draws a block of a sheet with a QPainter: fills, borders, texts in their fonts and number
// formats, grid lines and headings when asked, pictures, and controls as pictures of
// themselves. Sizes are in twips; `unitsPerTwip` scales them to the device.
#include <QColor>
#include <QPainter>
#include <string>
#include <vector>

#include "sheet/Book.h"

namespace sheet {

QColor qColour(Colour bgr);
// A text's width in a font, in twips, as a view draws it.
double textWidthTwips(const Font& font, const std::string& text);

struct PaintOptions {
  bool headings = false;
  bool gridLines = false;
  bool controls = true;  // a view shows real widgets instead
  bool selection = false;
};

class SheetPainter {
 public:
  // The sheet numbered from 1.
  SheetPainter(const Book& book, int sheet, PaintOptions options);

  // The block's size in twips, headings included.
  QSizeF sizeTwips(const Range& range) const;
  // Draws the block with its top-left corner at `origin` (device units).
  void paint(QPainter& painter, const Range& range, QPointF origin, double unitsPerTwip) const;
  // The cell under a point in twips from the block's top-left corner (headings included);
  // row or column 0 on a heading.
  CellKey cellAt(const Range& range, QPointF twips) const;

 private:
  double headingWidth() const { return options_.headings ? sheet_.rowHeadingTwips : 0; }
  double headingHeight() const { return options_.headings ? kDefaultRowTwips : 0; }
  // A shown cell of a row: its column and rectangle.
  struct RowCell {
    int col;
    QRectF rect;
  };
  // A cell's rectangle widened over the empty neighbours its text runs into: to the right of a
  // text aligned left (or by default), to the left of one aligned right, to both sides of a
  // centred one, as far as the text needs.
  QRectF overflow(const QPainter& p, int row, const std::vector<RowCell>& cells, std::size_t at, double scale) const;
  // A cell's grid lines, but for a side that a text running on from or into a neighbour crosses.
  void paintGrid(QPainter& p, const QRectF& rect, bool leftCrossed, bool rightCrossed) const;
  void paintCellBack(QPainter& p, const CellKey& key, const QRectF& rect, double scale) const;
  // The text drawn from its cell and shown over `shown`, the cell with the neighbours it runs into.
  void paintCellText(QPainter& p, const CellKey& key, const QRectF& cell, const QRectF& shown, double scale) const;
  void paintBorders(QPainter& p, const CellFormat& format, const QRectF& rect, double scale) const;
  void paintHeadings(QPainter& p, const Range& range, QPointF origin, double scale) const;
  void paintObjects(QPainter& p, const Range& range, QPointF origin, double scale) const;
  QFont font(const Font& font, double scale, const QPainter& p) const;

  const Book& book_;
  int sheetIndex_;
  const Sheet& sheet_;
  PaintOptions options_;
};

}  // namespace sheet
