#pragma once
// A window that a mode loads beside the chart (the element list, the tool panel, the resample
// window). Unloaded by the operator it returns the viewer to zoom mode; a mode that hands over
// to another first sets EnteringAnotherToolMode, which that unload consumes.
#include <string>

#include "ViewerLink.h"
#include "interfaces/VornViewer.h"

namespace ui {
class Form;
}

namespace viewer {

class ToolWindow {
 public:
  virtual ~ToolWindow() = default;
  virtual bool EnteringAnotherToolMode() const = 0;
  virtual void setEnteringAnotherToolMode(bool value) = 0;
};

// Unloads the loaded window of that name, as a mode that hands over to another does.
void unloadForAnotherMode(const std::string& name);
// Puts a tool window at the place the viewer's host keeps for them (Docleft, Doctop), a point of
// the window that owns the tool windows (the viewer's window when it has no owner yet).
void placeAtToolPlace(ui::Form& window, _ViewCtl* viewer);
// The viewer back in zoom mode, as its toolbar's "mnuZoom" of "mnuGBand" does it.
void returnToZoom(const ViewerLink& viewer);

}  // namespace viewer
