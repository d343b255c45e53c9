/*
 * Declares the scroll area that draws the active sheet and takes its input. The book is held by
 * reference and must outlive the grid. Calling refresh() brings the widgets in line with the book;
 * the event handlers work on the book itself.
 */
#pragma once
// The cell area of a SheetView.
#include <QAbstractScrollArea>
#include <QLineEdit>
#include <map>

#include "sheet/Book.h"
#include "sheet/qt/SheetPainter.h"

namespace sheet {

class SheetGrid : public QAbstractScrollArea {
 public:
  explicit SheetGrid(Book& book, QWidget* parent);

  QLineEdit* editor() { return editor_; }
  QWidget* control(int id);
  QRect rangeRect(const Range& range) const;
  void refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  SheetPainter painter() const;
  Range shownRange() const;
  CellKey cellAt(QPoint pixel) const;
  QRectF objectRect(const SheetObject& object) const;
  int objectAt(QPoint pixel) const;
  void beginEdit(const QString& typed);
  void finishEdit(bool keep);
  void moveActive(int rows, int cols);
  void makeControls();
  void placeControls();
  void syncScrollBars();
  void followActiveCell();

  Book& book_;
  QLineEdit* editor_;
  // The active sheet's control widgets by object id; pictures have none. They are children of the
  // viewport.
  std::map<int, QWidget*> controls_;
  // The corner that stays fixed while a drag extends the selection.
  CellKey anchor_{1, 1};
  // The active cell the view last scrolled to, with its sheet.
  std::pair<int, CellKey> followed_;
};

}  // namespace sheet
