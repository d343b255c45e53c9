#pragma once
// The composition table's window: the tool band "Composition Menu" above the book, and the
// book's pop-up menu.
#include <QWidget>

#include "sheet/qt/SheetView.h"
#include "ui/PopupMenu.h"
#include "ui/ToolBands.h"

namespace viewer::comptbl {

class ComptblObject;

class ComptblWindow : public QWidget {
 public:
  ComptblWindow(ComptblObject& table, sheet::Book& book);

  ui::ToolBands* ActiveBar1;
  sheet::SheetView* comptable;
  ui::PopupMenu* Pop1;

  ui::Tool* shiftBox() const;
  void showPopup();
  void focusBook();
  // The book's window made the active one again and the book given the focus.
  void activateBook();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void addBands();
  void toolClicked(ui::Tool* tool);

  ComptblObject& table_;
};

}  // namespace viewer::comptbl
