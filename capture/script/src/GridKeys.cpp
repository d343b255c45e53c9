// The script grid's notices besides the commit: entering and leaving cells keeps the marked
// line in step, the row header selects a line, Ctrl+Up/Down jump to the ends, and F1 or the
// pop-up request shows the valid values of an option.
#include <QWidget>
#include <cmath>

#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Parameter.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "data/DataControl.h"
#include "grid/Sheet.h"
#include "grid/SheetView.h"
#include "ui/NoCase.h"
#include "ui/OptionArray.h"
#include "ui/PopupMenu.h"
#include "ui/TabStrip.h"
#include "ui/Twips.h"
#include "vornscript/VornScript.h"

namespace vornscript {
namespace {

// These codes arrive as plain integers in the sheet's keyDown notice and are compared exactly, so
// Ctrl+Shift+Up does not count as Ctrl+Up.
constexpr int kCtrl = 2;
constexpr int kKeyUp = 38;
constexpr int kKeyDown = 40;
constexpr int kKeyF1 = 112;
// This distance is in twips, so it is added only after the cell's pixel position has been
// converted.
constexpr int kPopupBelowCell = 1100;

struct Choices {
  const char* caption;
  std::vector<const char*> entries;
};

// Hints (one entry) and lists of valid values, by the option's caption.
const std::vector<Choices>& choiceTable() {
  // The table is built on the first call and shared by later ones, which is why callers get a
  // reference.
  static const std::vector<Choices> table = {
      {"lbe", {"A number between 1 and 1400"}},
      {"CBE", {"A number between 1 and 1400"}},
      {"Window Width", {"A number between 1 and 1400"}},
      {"Scans/Time", {"A time Value"}},
      {"Ev/Step", {"A number between .001 and 100 ev"}},
      {"Res#", {"1", "2", "3", "4"}},
      {"Aperture", {"None", "Off", "One", "Both", "Fixed"}},
      {"Rotation", {"Off", "On", "Continous"}},
      {"Spot Size",
       {"XRayOff", "off", "XRay100", "100", "150", "XRay200", "200", "300", "XRay400", "400", "600", "XRay800", "800",
        "XRay50",  "50",  "XRayL1",  "1",   "L1",  "XRayL2",  "2",   "L2",  "XRayL3",  "3",   "L3"}},
  };
  return table;
}

// Strips blanks only, not tabs, and gives an empty string when the text is all blanks.
std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

// The handlers capture this object, so it must outlive the sheet's use of them. The cancel flag of
// leaveCell is left alone, so no cell change is refused here.
void VornScript::bindGridNotices(ui::grid::Sheet& sheet) {
  auto& n = sheet.notices;
  n.change = [this](long col, long row) { CommitScriptCell(col, row); };
  n.buttonClicked = [this](long, long row, int) { OpenTemplateEditorForCell(row); };
  n.click = [this](long col, long row) {
    if (col == 0) SelectScriptRowFromHeader(row);
  };
  n.leaveCell = [this](long, long, long newCol, long newRow, bool&) { ScriptCellLeave(newCol, newRow); };
  n.rightClick = [this](int code, long, long, int, int) {
    if (code == 0) ShowCellChoicePopup();
  };
  n.comboCloseUp = [this](long col, long row, bool) { ScriptCellEnter(col, row); };
  n.keyDown = [this](int& keyCode, int& shift) { ScriptGridKeyDown(keyCode, shift); };
}

void VornScript::entercell(long& newrow, long& NewCol) {
  auto& sheet = OXscript->sheet();
  const long c = grid_.CurrentScriptRegion;
  if (newrow == 3 * c - 2 && NewCol == 1 && grid_.ScriptGridLayoutCount() > 1)
    sheet.TypeComboBoxList(grid_.layout[1].ddList);
  if (newrow == 3 * c - 1 && NewCol == 1 && remoteDb_) {
    sheet.Col(1);
    sheet.Row(3 * c - 1);
    const std::string type = sheet.Text();
    auto query = remoteDb_->QueryDefs("qrytemplateSet");
    query->Parameters("tparm")->Value(com::Variant(type));
    // Each name is followed by a tab, and a null name adds an empty entry. The type is read from
    // the line's second row, but the list goes to the cell in its third.
    std::string list;
    for (auto rows = query->OpenRecordset(); !rows->Eof(); rows->MoveNext()) {
      const auto name = (*rows)["templateName"].Value();
      list += (name.isNull() ? std::string() : name.toString()) + "\t";
    }
    sheet.Row(3 * c);
    sheet.TypeComboBoxList(list);
  }
  if (OExpListRS && OExpListRS->Recordset()) moverecord((newrow - 1) / 3 + 1);
}

void VornScript::ScriptCellLeave(long newCol, long newRow) {
  // With -1 there is no cell to enter, so editing ends and the marker stays.
  if (newCol == -1 || newRow == -1) {
    OXscript->sheet().EditMode(false);
    return;
  }
  entercell(newRow, newCol);
}

// Enters the cell to the right of the given one, reading row and column back from the sheet
// because entercell takes them by reference.
void VornScript::ScriptCellEnter(long col, long row) {
  auto& sheet = OXscript->sheet();
  sheet.Col(col + 1);
  sheet.Row(row);
  sheet.EditMode(false);
  long newRow = sheet.Row();
  long newCol = sheet.Col();
  entercell(newRow, newCol);
}

// A header below the last line selects nothing.
void VornScript::SelectScriptRowFromHeader(long row) {
  // Lines count from 0 here, so rows 4 to 6 give k = 1, and the cell made active below is in row
  // 5, the line's second.
  const long k = (row - 1) / 3;
  // Row 0 needs its own test, since (0 - 1) / 3 truncates to 0 and would pass for the first line.
  if (row < 1 || k >= grid_.ScriptRegionCount || !OExpListRS) return;
  OExpListRS->moveTo(k);
  auto& sheet = OXscript->sheet();
  sheet.Col(1);
  sheet.Row(3 * k + 2);
  sheet.Action(ui::grid::ActionActiveCell);
}

void VornScript::ScriptGridKeyDown(int& keyCode, int& shift) {
  auto& sheet = OXscript->sheet();
  if (shift == kCtrl && (keyCode == kKeyUp || keyCode == kKeyDown)) {
    sheet.Col(1);
    // Both targets are the second row of a line. Two lines take six rows plus the end row, so
    // Ctrl+Down goes to 7 - 2 = 5.
    sheet.Row(keyCode == kKeyUp ? 2 : sheet.MaxRows() - 2);
    sheet.Action(ui::grid::ActionActiveCell);
    sheet.EditMode(true);
  } else if (shift == 0 && keyCode == kKeyF1) {
    ShowCellChoicePopup();
  }
}

void VornScript::ShowCellChoicePopup() {
  if (!OPop2) return;
  const auto& sheet = OXscript->sheet();
  const long col = sheet.ActiveCol();
  const long row = sheet.ActiveRow();
  // The sheet takes column before row, while FillCellChoicePopup takes row before column.
  const QRect cell = OXscript->cellRect(col, row);
  FillCellChoicePopup(row, col);
  // A widget's pos() is relative to its parent, so the menu is placed against the parent when
  // there is one.
  const QPoint at = OXscript->pos() + cell.topLeft();
  OPop2->showAt(OXscript->parentWidget() ? OXscript->parentWidget() : OXscript.data(),
                ui::pixelsToTwips(at.x() + cell.width()), ui::pixelsToTwips(at.y()) + kPopupBelowCell);
}

// Only the second row of a line, right of column 1, has choices; their caption is in the row
// above, so row 5 looks in row 4. In other cells, or with an unknown caption, the menu holds one
// empty entry. The sheet's Col and Row are left on the caption cell.
void VornScript::FillCellChoicePopup(long row, long col) {
  OPop2->clear();
  std::vector<std::string> entries = {""};
  if (row % 3 == 2 && col > 1) {
    auto& sheet = OXscript->sheet();
    sheet.Col(col);
    sheet.Row(row - 1);
    const std::string caption = trimmed(sheet.Text());
    for (const auto& choices : choiceTable())
      if (!caption.empty() && ui::equalNoCase(caption, choices.caption))
        entries.assign(choices.entries.begin(), choices.entries.end());
  }
  for (const auto& entry : entries) OPop2->addItem(QString::fromStdString(entry));
}

}  // namespace vornscript
