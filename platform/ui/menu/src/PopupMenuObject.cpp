/*
 * Presents a PopupMenu as a COM object that callers drive by name, and passes the menu's chosen
 * signal on as the Click event. The object does not own the menu: calls that need it go through
 * live(), which fails once the widget is deleted, and item() adds a bounds check for the calls
 * that take an index. popupMenuOf goes the other way, from an interface pointer back to the
 * widget.
 */
#include <QPointer>

#include "com/ClassInfo.h"
#include "com/ConnectionPoint.h"
#include "com/Implement.h"
#include "ui/PopupMenuAutomation.h"

namespace ui {
namespace {

class PopupMenuObject : public com::Object<IPopMenuImpl<PopupMenuObject>, com::SupportsErrorInfo<IPopMenu>,
                                           com::ProvidesClassInfo<FmsMenu_coclasses, FmsMenu_coclass::PopMenu>,
                                           com::ConnectionPointContainer> {
 public:
  TARNEX_DECL_IPOPMENU

  explicit PopupMenuObject(PopupMenu* menu) : menu_(menu), events_(&addConnectionPoint(DIID__IPopMenuEvents)) {
    connection_ =
        QObject::connect(menu, &PopupMenu::chosen, [this](int index) { _IPopMenuEventsFire::Click(*events_, index); });
  }
  // The connected lambda captures this and has no receiver object that would end the connection,
  // so it is cut here; otherwise a menu that outlives this object would call into freed memory.
  ~PopupMenuObject() override { QObject::disconnect(connection_); }

  PopupMenu* menu() const { return menu_.data(); }

 private:
  PopupMenu& live() const {
    if (!menu_) com::fail(E_UNEXPECTED);
    return *menu_;
  }
  QAction& item(LONG index) const {
    // Indexes run from 0: with two items, 0 and 1 pass and 2 fails. A negative index fails before
    // live() is reached, so it gives DISP_E_BADINDEX even when the menu is gone.
    if (index < 0 || index >= live().count()) com::fail(DISP_E_BADINDEX);
    return *live().item(static_cast<int>(index));
  }

  QPointer<PopupMenu> menu_;
  com::ConnectionPoint* events_;
  QMetaObject::Connection connection_;
};

}  // namespace

LONG PopupMenuObject::count() { return live().count(); }
com::Bstr PopupMenuObject::itemCaption(LONG index) { return com::Bstr(item(index).text().toStdString()); }
bool PopupMenuObject::itemEnabled(LONG index) { return item(index).isEnabled(); }
void PopupMenuObject::setItemEnabled(LONG index, bool value) { item(index).setEnabled(value); }
bool PopupMenuObject::itemChecked(LONG index) { return item(index).isChecked(); }
void PopupMenuObject::setItemChecked(LONG index, bool value) {
  // An action that is not checkable reports itself unchecked, so this must accompany setChecked.
  // The item stays checkable after its mark is cleared.
  item(index).setCheckable(true);
  item(index).setChecked(value);
}
bool PopupMenuObject::itemVisible(LONG index) { return item(index).isVisible(); }
void PopupMenuObject::setItemVisible(LONG index, bool value) { item(index).setVisible(value); }
void PopupMenuObject::popUp(LONG x, LONG y) {
  PopupMenu& menu = live();
  menu.showAt(menu.parentWidget(), static_cast<int>(x), static_cast<int>(y));
}

com::ComPtr<IPopMenu> popupMenuAutomation(PopupMenu* menu) { return com::make<PopupMenuObject>(menu); }

PopupMenu* popupMenuOf(IUnknown* value) {
  auto* object = com::implementationOf<PopupMenuObject>(value);
  return object ? object->menu() : nullptr;
}

}  // namespace ui
