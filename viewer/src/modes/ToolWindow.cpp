/*
 * Looks up loaded windows by name, positions tool windows and sends the viewer back to zoom
 * through its own toolbar tool.
 */
#include "ToolWindow.h"

#include "Access.h"
#include "Surface.h"
#include "ViewCtlObject.h"
#include "ui/Form.h"
#include "ui/Forms.h"

namespace viewer {

void unloadForAnotherMode(const std::string& name) {
  ui::Form* form = ui::forms().find(name);
  if (!form) return;
  // The flag has to be set before unload(), which consumes it.
  if (auto* window = dynamic_cast<ToolWindow*>(form)) window->setEnteringAnotherToolMode(true);
  form->unload();
}

void placeAtToolPlace(ui::Form& window, _ViewCtl* viewer) {
  ViewCtlObject* control = viewerOf(linkOf(viewer));
  // The owner comes first because the position below is relative to it; a window that already has
  // a parent keeps it.
  if (!window.parentWidget() && control && control->surface()) window.setOwner(control->surface()->window());
  window.moveInOwner(get(viewer, &_ViewCtl::get_Docleft), get(viewer, &_ViewCtl::get_Doctop));
}

void returnToZoom(const ViewerLink& link) {
  ViewCtlObject* viewer = viewerOf(link);
  if (!viewer || !viewer->surface()) return;
  if (ui::Band* band = viewer->surface()->toolbar().band("mnuGBand"))
    if (ui::Tool* zoom = band->tool("mnuZoom")) viewer->toolClicked(*zoom);
}

}  // namespace viewer
