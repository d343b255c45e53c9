/*
 * A menu whose entries are addressed by position: a triggered action is reported as its index, and
 * an entry's tag is stored on the action itself as a dynamic property.
 */
#include "ui/PopupMenu.h"

#include <QCursor>
#include <stdexcept>
#include <string>

#include "ui/Twips.h"

namespace ui {
namespace {
const char* const kTag = "tag";
}

PopupMenu::PopupMenu(QWidget* parent) : QMenu(parent) {
  connect(this, &QMenu::triggered, this,
          [this](QAction* action) { emit chosen(static_cast<int>(actions().indexOf(action))); });
}

int PopupMenu::addItem(const QString& text) {
  addAction(text);
  return count() - 1;
}

QAction* PopupMenu::item(int index) const {
  if (index < 0 || index >= count()) throw std::out_of_range("no pop-up item " + std::to_string(index));
  return actions().at(index);
}

QString PopupMenu::tag(int index) const { return item(index)->property(kTag).toString(); }

void PopupMenu::setTag(int index, const QString& tag) { item(index)->setProperty(kTag, tag); }

// The pair -1, -1 asks for the mouse position and leaves the owner untouched; other coordinates
// are twips from the owner's top left corner.
void PopupMenu::showAt(QWidget* owner, int x, int y) {
  const bool atMouse = x == -1 && y == -1;
  popup(atMouse ? QCursor::pos() : owner->mapToGlobal(QPoint(twipsToPixels(x), twipsToPixels(y))));
}

}  // namespace ui
