#pragma once
// A table text box: a grid of texts with a fixed column count, filled from a cell extractor,
// measured in its font and drawn left-aligned from a corner, transparent unless told
// otherwise; recorded as a vector picture of its pixel size for the print sheet.
#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QRawFont>
#include <QSize>
#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

namespace layoutor {

class TTblTextExtractor;

// Where a table draws: a painter, or a recording in tests.
class TableCanvas {
 public:
  virtual ~TableCanvas() = default;
  virtual void SetFont(const QFont& font, const QColor& colour) = 0;
  // A transparent canvas draws the texts only, an opaque one their background too.
  virtual void SetTransparent(bool transparent) = 0;
  // The text with its left and top at (x, y).
  virtual void TextOut(int x, int y, const QString& text) = 0;
};

// The measures of texts in a font as the screen gives them, their glyphs set without shaping
// as the table draws them.
class TextMetrics {
 public:
  virtual ~TextMetrics() = default;
  // Throws std::system_error when the metrics cannot be read.
  virtual int AverageCharWidth(const QFont& font) const;
  virtual QSize TextExtent(const QFont& font, const QString& text) const;

 private:
  mutable QFont font_;
  mutable QRawFont raw_;
  mutable int height_ = 0;
};

class TGenericTable : public QWidget {
 public:
  // A column count of 0 is taken as 1.
  TGenericTable(QWidget* owner, unsigned columns);
  ~TGenericTable() override;

  unsigned ColumnCount() const { return columns_; }
  // Measures every cell: the column widths (widest text plus a gap of two average character
  // widths), the row height and the control's size, a partial last row counted.
  void auto_size();
  // The sum of the column widths, measuring first when not yet measured.
  int GetWidth();
  // Whole rows × the row height, measuring first when not yet measured.
  int GetHeight();
  // Whole rows.
  int getRowCount() const;
  // Measures, then sizes the control to GetWidth × GetHeight.
  void AdjustBounds();
  // Draws every cell from the rectangle's top-left corner on the drawing canvas, else on the
  // control while it paints.
  void DoDrawText(const QRect& rect, int flags);
  // The extractor's cells from its start, rows whose texts are all empty left out; measures.
  void FillFromExtractor(TTblTextExtractor& extractor);
  // The table as a vector picture (ui/VectorPicture.h) of its pixel size, one unit a pixel, its
  // texts as texts; empty for a table without cells.
  QByteArray RenderToPicture();

  void AddCell(const QString& text);
  void SetTextColour(const QColor& colour) { textColour_ = colour; }
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  // Replaces the control's own canvas while set; null gives it back.
  void SetCanvas(TableCanvas* canvas) { canvas_ = canvas; }
  void SetMetrics(std::unique_ptr<TextMetrics> metrics);
  int ColumnWidth(unsigned column) const { return widths_.at(column); }
  int RowHeight() const { return rowHeight_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Cell {
    QString text;
    int width = 1;
  };

  unsigned columns_;
  std::vector<int> widths_;
  int rowHeight_ = 0;
  std::vector<Cell> cells_;
  bool measured_ = false;
  bool transparent_ = true;
  QColor textColour_ = Qt::black;
  TableCanvas* canvas_ = nullptr;
  TableCanvas* paintCanvas_ = nullptr;
  std::unique_ptr<TextMetrics> metrics_;
};

}  // namespace layoutor
