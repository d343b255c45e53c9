/*
 * Looks up the loaded form and casts it across to the window interface.
 */
#include "ElementList.h"

#include "ui/Form.h"
#include "ui/Forms.h"

namespace viewer {

ElementListWindow* loadedElementList() { return dynamic_cast<ElementListWindow*>(ui::forms().find("frmelementlist")); }

}  // namespace viewer
