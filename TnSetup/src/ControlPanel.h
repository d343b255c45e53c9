#pragma once
// The control panel's sheet: its cells and embedded objects as designed, the placement of the
// objects in their cells, and the accessory state of a controller shown in them.
#include "sheet/Book.h"

struct ISpectrometerController;

namespace setup {

// The panel's five columns: a cell's index and back.
int CellIndex(int row, int col);
void CellOfIndex(int index, int& row, int& col);

// Identifiers of the panel's objects.
enum PanelObject : int {
  CB_Scanned = 1,
  CB_HL = 2,
  CB_Dither = 3,
  CB_Sig = 4,
  LB_Res = 5,
  BT_Accumulate = 6,
  CB_Pause = 7,
  LB_Res2 = 8,
  BT_ReadOnce = 9,
  CB_Collect = 10,
  LB_Aperture = 11,
  CB_Fg = 12,
  CB_IonGun = 14,
  CB_Interlock = 15,
  LB_Xray = 16,
  CB_XrayOperate = 17,
};

// Fills an empty book with the panel's cells and objects as designed.
void DesignControlPanel(sheet::Book& panel);

// Places the objects into their cells, hides the pause box and selects the centre energy.
void InitControlPanel(sheet::Book& panel);

// Shows the controller's accessory mask, aperture, X-ray spot and operate state, flood gun,
// ion gun and interlock. A spot that cannot be read is logged and shows the list's first entry.
void ShowAccessoryState(sheet::Book& panel, ISpectrometerController& controller);

}  // namespace setup
