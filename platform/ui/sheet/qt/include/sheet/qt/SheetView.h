#pragma once
// The worksheet control's window: the cells of the active sheet with headings, sheet tabs
// and scroll bars as the book's view settings say, typing into cells through the book's
// edit events, the book's mouse and key events, and embedded controls as real widgets.
#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QTabBar>
#include <QWidget>
#include <map>

#include "sheet/Book.h"
#include "sheet/qt/SheetPainter.h"

namespace sheet {

class SheetGrid;

class SheetView : public QWidget {
  Q_OBJECT
 public:
  explicit SheetView(Book& book, QWidget* parent = nullptr);
  ~SheetView() override;

  Book& book() { return book_; }
  // The cell area, which takes the keys and mouse.
  QWidget* cellArea();
  QTabBar* tabs() { return tabs_; }
  QLineEdit* editor();
  QWidget* control(int id);
  // A range of the active sheet in pixels of the cell area.
  QRect rangeRect(const Range& range) const;
  // Shows the book as it is now; changes through the book's members show by themselves.
  void refresh();

 private:
  Book& book_;
  SheetGrid* grid_;
  QTabBar* tabs_;
  bool refreshPending_ = false;
};

}  // namespace sheet
