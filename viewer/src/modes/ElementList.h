#pragma once
// The element identification window as the viewer reaches it: the loaded form named
// "frmElementList", which the view modes provide.
#include <QCheckBox>

#include "com/Com.h"
#include "interfaces/Spectrel.h"

namespace viewer {

class ElementListWindow {
 public:
  virtual ~ElementListWindow() = default;
  // The peak being identified.
  virtual com::ComPtr<IPeak> pk() = 0;
  virtual void setPk(IPeak* peak) = 0;
  // Shows the shift in the window's box without the window calling the viewer back.
  virtual void setBeShift(double shift) = 0;
  virtual void calcOffset() = 0;
  virtual void ClearIDs() = 0;
  // No peak held, no buttons, the caption "Element List".
  virtual void ResetDialog() = 0;
  // Shows the element buttons of the table's lines around the energy.
  virtual void FillElBtn(double energy, const VARIANT& scofield) = 0;
  // "Pin Middle Position".
  virtual QCheckBox& AddThird() = 0;
};

// The loaded window, or null.
ElementListWindow* loadedElementList();

}  // namespace viewer
