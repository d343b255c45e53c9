#pragma once
// A pop-up menu as an object that other components hold and call by name.
#include "com/Com.h"
#include "interfaces/FmsMenu.h"
#include "ui/PopupMenu.h"

namespace ui {

// The menu's object; it fires Click with the chosen item and fails once the menu is gone.
com::ComPtr<IPopMenu> popupMenuAutomation(PopupMenu* menu);
// The menu behind an object of this process, or null for any other value or a menu gone.
PopupMenu* popupMenuOf(IUnknown* value);

}  // namespace ui
