// The line operations of the script object: the seven line-editing buttons and the marker.
#include <QAbstractButton>

#include "base/Raised.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "data/DataControl.h"
#include "grid/Sheet.h"
#include "grid/SheetView.h"
#include "ui/DialogService.h"
#include "ui/NoCase.h"
#include "ui/OptionArray.h"
#include "ui/PopupMenu.h"
#include "ui/SlotGuard.h"
#include "ui/TabStrip.h"
#include "dao/Transaction.h"
#include "vornscript/VornScript.h"

namespace vornscript {
namespace {

// Regions above this number are never marked.
constexpr long kMarkerLimit = 500;

// Writes to the current record of the given recordset, so callers must position it first. DAO
// accepts a field change only between Edit and Update.
void setSort(dao::Recordset& row, const com::Variant& sort) {
  row.Edit();
  row["Sort"] = sort;
  row.Update();
}

using base::Raised;

}  // namespace

// The old control's notice is removed first, so that it no longer moves the marker of this object.
// Null only detaches.
void VornScript::ExpListRS(ui::data::DataControl* control) {
  if (OExpListRS) OExpListRS->notices.reposition = nullptr;
  OExpListRS = control;
  if (control) control->notices.reposition = [this] { ScriptRowsReposition(); };
}

void VornScript::bindButton(QPointer<QAbstractButton>& member, QAbstractButton* button,
                            void (VornScript::*operation)()) {
  // Drops every connection from the old button to this object, so a later click runs the operation
  // once. A null button leaves the operation unbound.
  if (member) disconnect(member, nullptr, this, nullptr);
  member = button;
  if (button)
    connect(button, &QAbstractButton::clicked, this, ui::guarded([this, operation] { (this->*operation)(); }));
}

// The DupBtn button does not duplicate: it runs clearScript, which removes lines until one is
// left.
void VornScript::DupBtn(QAbstractButton* button) { bindButton(ODupBtn, button, &VornScript::clearScript); }
void VornScript::UpBtn(QAbstractButton* button) { bindButton(OUpBtn, button, &VornScript::markerUp); }
void VornScript::DownBtn(QAbstractButton* button) { bindButton(ODownBtn, button, &VornScript::markerDown); }
void VornScript::NewBtn(QAbstractButton* button) { bindButton(ONewBtn, button, &VornScript::appendLine); }
void VornScript::delBtn(QAbstractButton* button) { bindButton(OdelBtn, button, &VornScript::deleteLine); }
void VornScript::MUP(QAbstractButton* button) { bindButton(OMUP, button, &VornScript::moveLineUp); }
void VornScript::MDN(QAbstractButton* button) { bindButton(OMDN, button, &VornScript::moveLineDown); }

// Moves the marker, not the current record. Regions count from 1 and index the entries directly,
// so both range tests must come before the lookup.
void VornScript::moverecord(long region) {
  if (region > kMarkerLimit || grid_.ScriptRegionCount <= 0 || region == grid_.CurrentScriptRegion) return;
  if (region < 1 || region > grid_.ScriptRegionCount || !OXscript) return;
  auto& sheet = OXscript->sheet();
  const auto& entries = grid_.regions;
  sheet.Col(0);
  // The header button that shows the marker is in the second row of a region, hence FirstRow + 1.
  // The old region is recoloured before CurrentScriptRegion changes.
  sheet.Row(entries[static_cast<std::size_t>(grid_.CurrentScriptRegion)].FirstRow + 1);
  sheet.TypeButtonColor(kFormerMarkerColour);
  const int first = entries[static_cast<std::size_t>(region)].FirstRow;
  sheet.Row(first + 1);
  sheet.CellType(ui::grid::CellTypeButton);
  sheet.TypeButtonColor(kMarkerColour);
  const long old = grid_.CurrentScriptRegion;
  // Set before the early return below, because entercell and selectMarkedRegion work out their
  // rows from it even when no scrolling is needed.
  grid_.CurrentScriptRegion = static_cast<int>(region);

  const bool firstShown = OXscript->cellShown(1, first);
  const bool secondShown = OXscript->cellShown(1, first + 1);
  if (firstShown && secondShown) return;
  // A region wholly out of view comes in at the side it is moved towards; a partly hidden one
  // shows its hidden row.
  const bool toBottom = firstShown || (!secondShown && region > old);
  sheet.Col(1);
  sheet.Row(toBottom ? first + 1 : first);
  sheet.Position(toBottom ? ui::grid::PositionBottom : ui::grid::PositionTop);
  sheet.Action(ui::grid::ActionGotoCell);
}

void VornScript::ScriptRowsReposition() {
  try {
    // inrowmove is raised while lines are deleted or added, and the marker must not follow those
    // intermediate moves.
    if (inrowmove || !OExpListRS) return;
    auto rows = OExpListRS->Recordset();
    if (!rows || rows->Bof() || rows->Eof()) return;
    const auto link = (*rows)["experimentlink"].Value();
    if (link.isNull()) return;
    // The first notice for another recipe only remembers its link. Later ones with the same link
    // move the marker.
    if (!ui::equalNoCase(link.toString(), grid_.LaidOutExperimentLink)) {
      grid_.LaidOutExperimentLink = link.toString();
      return;
    }
    // AbsolutePosition counts from 0 and regions from 1.
    moverecord(rows->AbsolutePosition() + 1);
  } catch (const std::exception&) {
    // A row change never reports a failure.
  }
}

// Counts on a clone, so the control's current record stays where it is and no reposition follows.
// No recordset counts as no lines.
long VornScript::lineCount() const {
  auto rows = OExpListRS ? OExpListRS->Recordset() : nullptr;
  if (!rows) return 0;
  auto clone = rows->Clone();
  long n = 0;
  if (!(clone->Bof() && clone->Eof()))
    for (clone->MoveFirst(); !clone->Eof(); clone->MoveNext()) ++n;
  return n;
}

void VornScript::selectMarkedRegion() {
  auto& sheet = OXscript->sheet();
  sheet.Col(1);
  sheet.Row(3L * grid_.CurrentScriptRegion - 1);
  sheet.Action(ui::grid::ActionActiveCell);
}

void VornScript::markShownCopyChanged() { copies().markDirty(shownCopyType(), true); }

void VornScript::focusGrid() {
  if (OXscript) OXscript->setFocus();
}

void VornScript::reread() {
  // The refresh comes first so that the grid is laid out from the records as they are now.
  OExpListRS->Refresh();
  LayoutScriptGrid();
}

// Renumbers the lines after the current one and deletes it in one transaction, so that Sort
// stays 1…n whatever fails; then marks the line that took its place, or the new last line.
void VornScript::removeCurrentLine() {
  auto rows = OExpListRS->Recordset();
  long position = 0;
  {
    // Covers the deletion and the new layout, and ends before the search below, whose move should
    // bring the marker along.
    Raised moving(inrowmove);
    position = rows->AbsolutePosition();
    dao::inTransaction(*programdb_, [&] {
      auto following = rows->Clone();
      following->AbsolutePosition(position);
      // Deleting the second of four lines starts with position and sort at 1, so the two lines
      // after it get Sort 2 and 3.
      long sort = position;
      for (following->MoveNext(); !following->Eof(); following->MoveNext())
        setSort(*following, com::Variant(static_cast<short>(++sort)));
      // Goes back to the remembered position, so that Delete takes the line that was current at
      // the start.
      rows->AbsolutePosition(position);
      rows->Delete();
    });
    reread();
  }
  // The following line now has the deleted line's number, position + 1. Nothing is found when the
  // last line was deleted, and the end row is then made active.
  if (OExpListRS->findFirst("Sort", com::Variant(static_cast<short>(position + 1)))) {
    selectMarkedRegion();
    return;
  }
  auto& sheet = OXscript->sheet();
  sheet.Col(6);
  sheet.Row(sheet.MaxRows());
  sheet.Action(ui::grid::ActionActiveCell);
  OExpListRS->MoveLast();
}

void VornScript::deleteLine() {
  const auto& sheet = OXscript->sheet();
  // The sheet's last row is the end line, which stands for no record.
  if (sheet.MaxRows() > 0 && sheet.ActiveRow() == sheet.MaxRows()) {
    ui::msgBox("You may not delete the end line.  Action aborted.", ui::vbOKOnly);
    return;
  }
  // A script keeps at least one line.
  if (lineCount() < 2) return;
  removeCurrentLine();
  markShownCopyChanged();
  focusGrid();
}

// One line takes three rows and the end line one, so the loop stops at four rows. Each round
// removes the current line: starting on the first line leaves the last one, starting further down
// leaves the first.
void VornScript::clearScript() {
  if (lineCount() < 2) return;
  while (OXscript->sheet().MaxRows() > 4) removeCurrentLine();
  markShownCopyChanged();
  focusGrid();
}

void VornScript::appendLine() {
  ExpListAddnew();
  markShownCopyChanged();
  focusGrid();
}

// Adds an empty line with the next Sort number, 4 after three lines. Any failure, a missing recipe
// included, ends in the message below instead of reaching the caller.
void VornScript::ExpListAddnew() {
  auto rows = OExpListRS ? OExpListRS->Recordset() : nullptr;
  if (!rows) return;
  long sort = 0;
  try {
    {
      Raised moving(inrowmove);
      auto heads = OExperimentRS ? OExperimentRS->Recordset() : nullptr;
      if (!heads || heads->Bof() || heads->Eof()) throw std::runtime_error("No recipe is shown");
      sort = lineCount() + 1;
      // Adding through a clone leaves the control's own current record alone.
      auto clone = rows->Clone();
      clone->AddNew();
      try {
        (*clone)["experimentlink"] = (*heads)["ID"].Value();
        (*clone)["Sort"] = com::Variant(static_cast<short>(sort));
        (*clone)["Rows"] = com::Variant(short{0});
        (*clone)["Cols"] = com::Variant(short{0});
        clone->Update();
      } catch (...) {
        // Drops the half-filled record before the error goes on to the outer handler.
        clone->CancelUpdate();
        throw;
      }
      OExpListRS->Refresh();
      grid_.LaidOutExperimentLink.clear();
      LayoutScriptGrid();
    }
    // The new line is marked.
    OExpListRS->findFirst("Sort", com::Variant(static_cast<short>(sort)));
    // inrowmove is down again by now, so the search above can move the marker to the new line
    // before its cell is made active.
    selectMarkedRegion();
  } catch (const std::exception&) {
    ui::msgBox("Select a recipe in recipe mode.   Then edit to obtain desired MRS table.", ui::vbOKOnly);
  }
}

void VornScript::markerUp() {
  if (auto rows = OExpListRS ? OExpListRS->Recordset() : nullptr) {
    const bool hasRows = !(rows->Bof() && rows->Eof());
    // With lines present but none current, start from the first. Its position is 0, so the marker
    // then goes no further up.
    if (hasRows && (rows->Bof() || rows->Eof())) OExpListRS->MoveFirst();
    if (hasRows && rows->AbsolutePosition() > 0) {
      OXscript->sheet().EditMode(false);
      OExpListRS->MovePrevious();
      selectMarkedRegion();
    }
  }
  markShownCopyChanged();
  focusGrid();
}

void VornScript::markerDown() {
  OXscript->sheet().EditMode(false);
  if (auto rows = OExpListRS ? OExpListRS->Recordset() : nullptr; rows && !rows->Bof() && !rows->Eof()) {
    if (rows->AbsolutePosition() + 1 < lineCount()) OExpListRS->MoveNext();
    selectMarkedRegion();
  }
  markShownCopyChanged();
  focusGrid();
}

void VornScript::moveLineUp() { swapWithNeighbour(-1); }
void VornScript::moveLineDown() { swapWithNeighbour(1); }

// Moves a line by exchanging Sort values with its neighbour: from position 1 with step -1, the
// values 2 and 1 change places. At either end nothing happens.
void VornScript::swapWithNeighbour(int step) {
  auto rows = OExpListRS ? OExpListRS->Recordset() : nullptr;
  if (!rows || rows->Bof() || rows->Eof()) return;
  const long position = rows->AbsolutePosition();
  const long neighbour = position + step;
  if (neighbour < 0 || neighbour >= lineCount()) return;
  com::Variant moved;
  // Both writes belong in one transaction, since after the first alone two lines share a Sort
  // number. The clone allows both records to be current at once.
  dao::inTransaction(*programdb_, [&] {
    auto other = rows->Clone();
    other->AbsolutePosition(neighbour);
    const auto s = (*rows)["Sort"].Value();
    moved = (*other)["Sort"].Value();
    setSort(*other, s);
    setSort(*rows, moved);
  });
  reread();
  // The line is found again by the number it took over, as its position has changed.
  OExpListRS->findFirst("Sort", moved);
}

}  // namespace vornscript
