#pragma once
// A pop-up menu of items addressed by index, shown at a point given in twips.
#include <QMenu>

namespace ui {

class PopupMenu : public QMenu {
  Q_OBJECT
 public:
  explicit PopupMenu(QWidget* parent = nullptr);

  // Adds an item and returns its index.
  int addItem(const QString& text);
  QAction* item(int index) const;
  int count() const { return static_cast<int>(actions().size()); }
  QString tag(int index) const;
  void setTag(int index, const QString& tag);
  // Shows the menu at (x, y) twips from the top left of owner; both -1 shows it at the mouse.
  void showAt(QWidget* owner, int x, int y);

 signals:
  void chosen(int index);
};

}  // namespace ui
