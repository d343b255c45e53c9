/*
 * Builds the control panel's sheet from constant tables, fits its embedded objects into their
 * cells and shows a controller's accessory state in them. Labels stand in column 1 and values in
 * column 2, with the objects laid over the value cells or beside them. DesignControlPanel has to
 * run first, because the other functions address objects by the identifiers it creates;
 * InitControlPanel then corrects the positions to the real column width. ShowAccessoryState only
 * reads from the controller and can be repeated whenever the panel should follow the instrument.
 */
#include "ControlPanel.h"

#include <cstdio>

#include "SetupErrorLog.h"
#include "interfaces/TarnexController.h"
#include "ui/FailedCheck.h"

namespace setup {
namespace {

constexpr int kColumns = 5;

struct Label {
  int row;
  const char* text;
};

// Rows count from 1 here, while the object positions below count from 0: the Xray label in row 23
// belongs to the list placed from 22 to 23.
constexpr Label kLabels[] = {{1, "Spectrometer Control Panel"},
                             {3, "CenterBe"},
                             {4, "WindowWidth"},
                             {5, "NumberOfPoints"},
                             {6, "Nscans | Nreads"},
                             {7, "Resolution"},
                             {8, "Scanned"},
                             {9, "HorizLinearization"},
                             {10, "Dithered"},
                             {11, "Signature"},
                             {12, "Play Mode"},
                             {13, "BindingEnergy"},
                             {14, "Resolution"},
                             {15, "Vr"},
                             {16, "V1"},
                             {17, "Vr long"},
                             {18, "V1 long"},
                             {19, "pass energy"},
                             {21, "FilterCoefficient"},
                             {22, "Accessories"},
                             {23, "Xray"},
                             {24, "Aperture"},
                             {25, "FloodGun"},
                             {26, "IonGun"},
                             {27, "Interlock"},
                             {28, "AccessoryMask"}};

struct Initial {
  int row;
  double value;
};

// Both energies, the centre in row 3 and the binding energy in row 13, start at 278.
constexpr Initial kInitialValues[] = {{3, 278}, {4, 20}, {5, 128}, {6, 1}, {13, 278}, {21, 0}};

struct ObjectDesign {
  int id;
  sheet::ObjectKind kind;
  const char* name;
  const char* caption;  // caption, or the ";"-separated entries of a list
  sheet::ObjectPosition position;
};

using sheet::ObjectKind;

// Positions in 0-based fractional columns and rows, as designed.
const ObjectDesign kObjects[] = {
    {CB_Scanned, ObjectKind::CheckBox, "CB_Scanned", "", {1.2, 7, 1.6, 8}},
    {CB_HL, ObjectKind::CheckBox, "CB_HL", "", {1.2, 8, 1.6, 9}},
    {CB_Dither, ObjectKind::CheckBox, "CB_Dither", "", {1.2, 9, 1.6, 10}},
    {CB_Sig, ObjectKind::CheckBox, "CB_Sig", "", {1.2, 10, 1.6, 11}},
    {LB_Res, ObjectKind::DropDown, "LB_Res", "1;2;3;4;5", {1, 6, 2, 7}},
    {BT_Accumulate, ObjectKind::Button, "BT_Accumulate", "Start Accumulation", {0, 1, 2, 2}},
    {CB_Pause, ObjectKind::CheckBox, "CB_Pause", "Pause", {1, 1, 3, 2}},
    {LB_Res2, ObjectKind::DropDown, "LB_Res2", "1;2;3;4;5", {1, 13, 2, 14}},
    {BT_ReadOnce, ObjectKind::Button, "BT_ReadOnce", "Read Once", {1, 19, 3, 20}},
    {CB_Collect, ObjectKind::CheckBox, "CB_Collect", "Collect Data", {0, 19, 1, 20}},
    {LB_Aperture, ObjectKind::DropDown, "LB_Aperture", "None;One;Both", {1, 23, 2, 24}},
    {CB_Fg, ObjectKind::CheckBox, "CB_Fg", "", {1.2, 24, 1.6, 25}},
    {CB_IonGun, ObjectKind::CheckBox, "CB_IonGun", "", {1.2, 25, 1.6, 26}},
    {CB_Interlock, ObjectKind::CheckBox, "CB_Interlock", "", {1.2, 26, 1.6, 27}},
    {LB_Xray,
     ObjectKind::DropDown,
     "LB_Xray",
     "XRayOff;XRay100;XRay200;XRay400;XRay800;XRay50;XRayL;XRayL2;XRayL3",
     {1, 22, 2, 23}},
    {CB_XrayOperate, ObjectKind::CheckBox, "CB_XrayOperate", "Operate", {2, 22, 3, 23}},
};

// The check boxes fitted into their value cells, with their rows.
constexpr std::pair<int, int> kFittedBoxes[] = {{CB_Scanned, 8}, {CB_HL, 9},      {CB_Dither, 10},   {CB_Sig, 11},
                                                {CB_Fg, 25},     {CB_IonGun, 26}, {CB_Interlock, 27}};
// The lists snapped to their rows.
constexpr std::pair<int, int> kSnappedLists[] = {{LB_Res, 7}, {LB_Res2, 14}, {LB_Aperture, 24}, {LB_Xray, 23}};

// VARIANT_TRUE is -1, so the value is mapped to the 1 that a ticked box holds instead of being
// passed through.
void setChecked(sheet::Book& panel, int id, VARIANT_BOOL on) { panel.setObjValue(id, on ? 1 : 0); }

}  // namespace

// Counts row by row from 0: row 13, column 2 gives 12 * 5 + 1 = 61. The case labels of the cell
// edit handler are these numbers, so a change of kColumns or of a row shifts them all.
int CellIndex(int row, int col) { return (row - 1) * kColumns + (col - 1); }

// Inverse of CellIndex: 61 gives row 61 / 5 + 1 = 13 and column 61 % 5 + 1 = 2.
void CellOfIndex(int index, int& row, int& col) {
  row = index / kColumns + 1;
  col = index % kColumns + 1;
}

void DesignControlPanel(sheet::Book& panel) {
  panel.setMaxCol(kColumns);
  panel.setMaxRow(28);
  panel.setColWidth(1, 17 * 256);
  panel.view().showTabs = false;
  for (const auto& label : kLabels) panel.setTextRC(label.row, 1, label.text);
  for (const auto& initial : kInitialValues) panel.setNumberRC(initial.row, 2, initial.value);
  // These three texts repeat the first entries of the lists that lie over the cells.
  panel.setTextRC(7, 2, "1");
  panel.setTextRC(23, 2, "XRayOff");
  panel.setTextRC(24, 2, "None");
  int placeholder = 0;
  // The order of kObjects has to follow the PanelObject values, since objCreate numbers the
  // objects and nothing here assigns an identifier.
  for (const auto& design : kObjects) {
    // Identifiers follow creation; the design has no object 13.
    if (design.id == CB_IonGun) placeholder = panel.objCreate(ObjectKind::Button, {0, 0, 1, 1});
    const int id = panel.objCreate(design.kind, design.position);
    auto& object = panel.object(id);
    object.name = design.name;
    if (design.kind == ObjectKind::DropDown)
      object.items = design.caption;
    else
      object.text = design.caption;
  }
  // The placeholder may go only after the loop, once the objects behind it have their numbers.
  panel.objDelete(placeholder);
}

void InitControlPanel(sheet::Book& panel) {
  // The designed left edge of 1.2 gives column 2, the column of the values.
  const int boxColumn = static_cast<int>(panel.object(CB_Scanned).position.x1) + 1;
  const int width = panel.colWidth(boxColumn);
  // A hidden column has no width to divide by, and the boxes then keep their designed places.
  if (width > 0) {
    const double left = boxColumn - 1 + 0.2;
    // The width is a fixed 480 in column width units, turned into a fraction of the column: at a
    // column width of 2400 a box runs from 1.2 to 1.4. Row 8 becomes the vertical span from 7 to
    // 8.
    for (const auto& [id, row] : kFittedBoxes) panel.objSetPos(id, {left, row - 1.0, left + 480.0 / width, 1.0 * row});
  }
  for (const auto& [id, row] : kSnappedLists) {
    const auto& at = panel.object(id).position;
    const double column = static_cast<int>(at.x1);
    // Left edge, top and width are snapped to the cell; the bottom edge stays as it was.
    panel.objSetPos(id, {column, row - 1.0, column + 1, at.y2});
  }
  panel.object(CB_Pause).visible = false;
  panel.setActiveCell(3, 2);
}

void ShowAccessoryState(sheet::Book& panel, ISpectrometerController& controller) {
  LONG mask = 0;
  HRCHECK(controller.get_AccessoryMask(&mask));
  char text[32];
  std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(mask));
  panel.setTextRC(28, 2, text);
  EnumAperture aperture = ApNone;
  HRCHECK(controller.get_ApertureSetting(&aperture));
  // The setting serves directly as the list position, so the entries None, One and Both must keep
  // the order of EnumAperture.
  panel.setObjValue(LB_Aperture, aperture);
  EnumSpotSize spot = XRayOff;
  // A failure is expected here while no spot has been set, so it is logged instead of going
  // through the failed-call check.
  if (FAILED(controller.get_XRaySpotSetting(&spot))) {
    LogSetupError("Problem reading Xray spot. Not yet set?");
    spot = XRayOff;
  }
  // As with the aperture, the entries of LB_Xray must stay in the order of the EnumSpotSize
  // values.
  panel.setObjValue(LB_Xray, spot);
  VARIANT_BOOL on = VARIANT_FALSE;
  HRCHECK(controller.get_XRayActive(&on));
  setChecked(panel, CB_XrayOperate, on);
  HRCHECK(controller.get_ChargeCompensatorGunOn(&on));
  setChecked(panel, CB_Fg, on);
  HRCHECK(controller.get_IonGunEtching(&on));
  setChecked(panel, CB_IonGun, on);
  HRCHECK(controller.get_InterlockOn(&on));
  setChecked(panel, CB_Interlock, on);
}

}  // namespace setup
