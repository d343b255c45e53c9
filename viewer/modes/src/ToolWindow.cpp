/*
 * Unloads the form of a given name, or does nothing when there is none.
 */
#include "ToolWindow.h"

#include "ui/Form.h"
#include "ui/Forms.h"

namespace viewer {

void unloadForAnotherMode(const std::string& name) {
  ui::Form* form = ui::forms().find(name);
  if (!form) return;
  // Set before the unload, so that the window can already see the flag while it unloads.
  if (auto* window = dynamic_cast<ToolWindow*>(form)) window->setEnteringAnotherToolMode(true);
  form->unload();
}

}  // namespace viewer
