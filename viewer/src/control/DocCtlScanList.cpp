// The document control's scan list: its refill from the viewer's events, the row
// selection, and what clicks, edits and keys do.
#include <cmath>

#include "base/Raised.h"
#include "Access.h"
#include "DocCtlObject.h"
#include "ScanListUtils.h"
#include "ui/DialogService.h"
#include "ui/Events.h"
#include "ui/NoCase.h"
#include "vb/Conversions.h"
#include "vb/Errors.h"

namespace viewer {
namespace {

using ui::grid::Sheet;

// The shift constants are compared for equality, not tested as bits, so Shift and Ctrl held
// together (3) match neither.
constexpr SHORT kDelete = 46, kSpace = 32, kUp = 38, kDown = 40;
constexpr SHORT kShift = 1, kCtrl = 2;

using base::Raised;

std::string nameOf(ISpectrumDataset* spec) { return com::Bstr::attach(get(spec, &ISpectrumDataset::get_Name)).str(); }

// Writes one property on the binding object attached to a spectrum, by name. A spectrum without a
// binding is passed over silently.
void setBinding(ISpectrumDataset* spec, const char* member, bool value) {
  if (auto binding = bindingOf(spec)) com::putProperty(binding.get(), member, com::Variant(value));
}

void dataUpdate(ISpectrumDataset* spec) {
  if (auto binding = bindingOf(spec)) com::callMethod(binding.get(), "DataUpdate");
}

void clearSeries(IDispatch* binding) {
  if (binding) com::putProperty(binding, "lseries", com::Variant());
}

// Round to the nearest whole number, halves to the even neighbour.
long roundHalfEven(double value) {
  // The fraction is measured from the floor, so it is never negative. 2.5 gives 2 with fraction
  // 0.5, and 2 is even, so the result is 2; 3.5 gives 3, which is odd, so it becomes 4; -2.5 gives
  // -3 and then -2.
  const double below = std::floor(value);
  const double fraction = value - below;
  long result = static_cast<long>(below);
  if (fraction > 0.5 || (fraction == 0.5 && result % 2 != 0)) ++result;
  return result;
}

}  // namespace

// Besides the first set-up, this runs on every refill, right after the rows are dropped. The
// columns from kStatus to kLast stay hidden; the In column shows only when showIn_ is set.
void DocCtlObject::setUpSheet() {
  sheet_.MaxCols(scancol::kLast);
  sheet_.MaxRows(0);
  const char* headers[] = {"Scan", "In", "Visible", "Xoffset", "Yoffset", "YScale"};
  for (long col = 1; col <= 6; ++col) setCellText(sheet_, col, 0, headers[col - 1]);
  sheet_.Col(scancol::kIn);
  sheet_.Row(-1);
  sheet_.ColHidden(!showIn_);
  for (long col = scancol::kStatus; col <= scancol::kLast; ++col) {
    sheet_.Col(col);
    sheet_.ColHidden(true);
  }
  sheet_.ColsFrozen(1);
}

void DocCtlObject::connectSheet() {
  ui::grid::SheetNotices& notices = sheet_.notices;
  notices.buttonClicked = [this](long col, long row, int) { Scanlist_ButtonClicked(col, row); };
  notices.change = [this](long col, long row) { Scanlist_Change(col, row); };
  notices.click = [this](long col, long row) { SelectScanRow(col, row); };
  // A double click is passed on as a plain space key, so it opens or closes a group through the
  // same path.
  notices.dblClick = [this](long, long) {
    SHORT key = kSpace, shift = 0;
    scanlist_KeyDown(&key, &shift);
  };
  notices.leaveCell = [this](long col, long row, long newCol, long newRow, bool&) {
    Scanlist_LeaveCell(col, row, newCol, newRow);
  };
  // The key code is copied back after the handler because a handler takes a key by setting it to
  // 0. The shift state is not copied back.
  notices.keyDown = [this](int& keyCode, int& shift) {
    SHORT key = static_cast<SHORT>(keyCode), state = static_cast<SHORT>(shift);
    scanlist_KeyDown(&key, &state);
    keyCode = key;
  };
  // A typed space gets through only in the two check-box columns. Elsewhere spaceKey has already
  // given it a meaning, and it must not also reach the cell as text.
  notices.keyPress = [this](int& keyAscii) {
    if (sheet_.ActiveCol() != scancol::kIn && sheet_.ActiveCol() != scancol::kVisible && keyAscii == kSpace)
      keyAscii = 0;
  };
  notices.keyUp = [](int& keyCode, int& shift) {
    if (keyCode == kSpace && (shift & (ui::grid::ShiftMask | ui::grid::CtrlMask | ui::grid::AltMask)) == 0) keyCode = 0;
  };
}

// The list refresh on the viewer's list change.
void DocCtlObject::CDoc_SpectumListChanged(IEDoc* scdoc) {
  // SelectScanRow raises SelectingSpectrum while it works on the viewer. A list event coming back
  // during that time would drop the rows it is still reading.
  if (SelectingSpectrum || viewerScanning()) return;
  // The viewer hands its document over by reference: while the event runs, it is the event's.
  listDocument_ = scdoc;
  // Lets go of the event's document on every way out, including a thrown COM error.
  struct Release {
    com::ComPtr<IEDoc>& held;
    ~Release() { held.reset(); }
  } release{listDocument_};
  {
    // The flag covers only the refill, so Scanlist_ButtonClicked ignores ticks set by the fill. It
    // is down again before a row is selected below.
    Raised filling(ScanListFilling());
    sheet_.MaxRows(0);
    setUpSheet();
    FillScanList(scdoc, sheet_);
  }
  auto current = currentSpectrum();
  long found = 0;
  // The search runs from the bottom up and stops at the first hit. If a group row 3 and its
  // element row 4 both hold the current dataset, row 4 is found, and the branch below then goes up
  // to row 3.
  for (long row = sheet_.MaxRows(); row >= 1 && current && !found; --row) {
    const long n = wholeNumber(cellText(sheet_, scancol::kDataset, row));
    if (n > 0 && dataset(n).get() == current.get()) found = row;
  }
  if (found && rowKind(sheet_, found) == RowKind::Element) {
    const long group = groupRowOf(found);
    if (group) SelectScanRow(1, group);
  } else {
    // With no match the first row is selected. An empty document is harmless here, as
    // SelectScanRow returns when there are no datasets.
    SelectScanRow(1, found ? found : 1);
  }
  auto doc = document();
  // The first dataset supplies both names, but only while neither box counts as edited, so typed
  // names survive a list refresh.
  if (doc && showIn_ && !ProjNameEdited && !ExpNameEdited) {
    auto datasets = getObject(doc.get(), &IEDoc::get_Datasets);
    if (countOf(datasets.get()) >= 1) {
      auto first = itemOf<ISpectrumDataset>(datasets.get(), 1);
      writeProject(com::Bstr::attach(get(first.get(), &ISpectrumDataset::get_ProjectName)).str());
      writeExperiment(com::Bstr::attach(get(first.get(), &ISpectrumDataset::get_ExperimentName)).str());
    }
  }
}

// The current-spectrum mark.
void DocCtlObject::CDoc_SpectrumChanged(ISpectrumDataset* nspec) {
  auto doc = document();
  if (!doc || SelectingSpectrum || !nspec) return;
  auto datasets = getObject(doc.get(), &IEDoc::get_Datasets);
  const LONG count = countOf(datasets.get());
  for (LONG i = 1; i <= count; ++i) {
    auto spec = itemOf<ISpectrumDataset>(datasets.get(), i);
    // Both sides are asked for IUnknown first, since COM guarantees a stable pointer per object
    // only for that interface. Comparing the ISpectrumDataset pointers directly could miss a
    // match.
    if (com::ComPtr<IUnknown>(spec).get() != com::ComPtr<IUnknown>(nspec).get()) continue;
    // The dataset carries its own list row in DRow, so no search through the sheet is needed.
    highlightRow(get(spec.get(), &ISpectrumDataset::get_DRow));
    return;
  }
}

// Following the depth-profile view to an element row.
void DocCtlObject::cdoc_DPTrack(SHORT cycle, const std::string& element) {
  // Showing a spectrum from SelectScanRow can make the viewer report a tracked cycle; following
  // that report would start a second selection inside the first.
  if (InRowClick) return;
  auto doc = document();
  if (!doc) return;
  const LONG group = get(cdoc_.get(), &_ViewCtl::get_CGrpID);
  com::ComPtr<ISpectrumDataset> tracked;
  // The walk visits every dataset, so the test on tracked is what keeps the first match.
  forEachDataset(doc.get(), [&](const com::ComPtr<ISpectrumDataset>& spec) {
    if (!tracked && get(spec.get(), &ISpectrumDataset::get_GroupID) == group &&
        ui::equalNoCase(nameOf(spec.get()), element) && get(spec.get(), &ISpectrumDataset::get_Cycle) == cycle)
      tracked = spec;
  });
  if (!tracked) return;
  // An element has one row for all its cycles, so the row is looked up by name and group. The
  // cycle of the row's own dataset does not matter.
  long row = 0;
  for (long r = 1; r <= sheet_.MaxRows() && !row; ++r) {
    if (!ui::equalNoCase(cellText(sheet_, scancol::kScan, r), element)) continue;
    const long n = wholeNumber(cellText(sheet_, scancol::kDataset, r));
    if (n > 0 && get(dataset(n).get(), &ISpectrumDataset::get_GroupID) == group) row = r;
  }
  if (!row) return;
  if (sheet_.rowHidden(row)) setRowHidden(sheet_, row, false);
  // The group takes the tracked cycle first, so that selecting the row shows that cycle.
  if (const long groupRow = groupRowOf(row)) setCellText(sheet_, scancol::kCycle, groupRow, std::to_string(cycle));
  // On the active row nothing is selected again; only the status text is renewed, with the highest
  // cycle the viewer gives for the tracked spectrum.
  if (sheet_.ActiveRow() != row) {
    sheet_.Col(1);
    sheet_.Row(row);
    sheet_.Action(ui::grid::ActionActiveCell);
    SelectScanRow(1, row);
  } else {
    SHORT top = 0;
    COM_CHECK(cdoc_->maxCycle(tracked.get(), &top));
    raiseDocStatus("Cycle:" + std::to_string(cycle) + " of " + std::to_string(top));
  }
}

// Walks up to the nearest group row and returns 0 if there is none. A plain row below a group
// would also get that group, so the answer has meaning only for group and element rows.
long DocCtlObject::groupRowOf(long row) const {
  if (rowKind(sheet_, row) == RowKind::Group) return row;
  for (long r = row - 1; r >= 1; --r)
    if (rowKind(sheet_, r) == RowKind::Group) return r;
  return 0;
}

// The mark is kept nowhere but in the colour of the row header, which highlightRow sets. Returns 0
// when no row is yellow.
long DocCtlObject::highlightedRow() const {
  for (long row = 1; row <= sheet_.MaxRows(); ++row)
    if (sheet_.styleAt(0, row).buttonColour == static_cast<vb::Colour>(kYellow)) return row;
  return 0;
}

// Recolours every row, so at most one is yellow at a time; a row number outside the list clears
// the mark.
void DocCtlObject::highlightRow(long row) {
  for (long r = 1; r <= sheet_.MaxRows(); ++r) setButtonColour(sheet_, r, r == row ? kYellow : kGrey);
}

// Returns 0 without a document or when no dataset belongs to the group.
SHORT DocCtlObject::GroupMaxCycle(LONG group) const {
  LONG top = 0;
  if (auto doc = document())
    forEachDataset(doc.get(), [&](const com::ComPtr<ISpectrumDataset>& spec) {
      if (get(spec.get(), &ISpectrumDataset::get_GroupID) == group)
        top = std::max(top, get(spec.get(), &ISpectrumDataset::get_Cycle));
    });
  return static_cast<SHORT>(top);
}

// The row selection.
void DocCtlObject::SelectScanRow(long column, long row) {
  const RowKind kind = rowKind(sheet_, row);
  SHORT cycle = 0;
  if (kind != RowKind::Plain)
    if (const long group = groupRowOf(row))
      cycle = static_cast<SHORT>(wholeNumber(cellText(sheet_, scancol::kCycle, group)));
  // Clicks in the In and Visible columns are left to Scanlist_ButtonClicked. InRowClick stops
  // re-entry, because activating a cell or showing a spectrum below can lead back here.
  auto doc = document();
  if (!doc || countOf(getObject(doc.get(), &IEDoc::get_Datasets).get()) <= 0 || viewerScanning() ||
      column == scancol::kIn || column == scancol::kVisible || InRowClick)
    return;
  Raised inRowClick(InRowClick);
  auto gsc = chart();
  // The chart is held still while many Visible flags change, then painted once at the end.
  COM_CHECK(gsc->put_AutoRepaint(VARIANT_FALSE));
  if (row > 0) {
    sheet_.Col(sheet_.ActiveCol());
    sheet_.Row(row);
    sheet_.Action(ui::grid::ActionActiveCell);
    {
      // While this is up, the viewer's list and spectrum events are ignored, so the sheet keeps
      // its rows and mark until the selection is complete.
      Raised selecting(SelectingSpectrum);
      const bool shown = cellText(sheet_, scancol::kVisible, row) == "1";
      long n = wholeNumber(cellText(sheet_, scancol::kDataset, row));
      setBinding(dataset(n).get(), "SVisible", shown);
      // SVisible keeps the lasting tick, while Visible is what shows now. Copying one to the other
      // for all datasets takes away a spectrum that was visible only because its row was selected
      // before. The selected row's own tick is stored first so that it takes part in the copy.
      forEachDataset(doc.get(), [&](const com::ComPtr<ISpectrumDataset>& spec) {
        if (auto binding = bindingOf(spec.get()))
          com::putProperty(binding.get(), "Visible", com::getProperty(binding.get(), "SVisible"));
      });
      if (kind == RowKind::Element) {
        if (const long groupRow = groupRowOf(row)) {
          cycle = static_cast<SHORT>(wholeNumber(cellText(sheet_, scancol::kCycle, groupRow)));
          const std::string element = cellText(sheet_, scancol::kScan, row);
          const LONG group = get(dataset(n).get(), &ISpectrumDataset::get_GroupID);
          // An unticked element still shows its chosen cycle while selected: keep is true, so that
          // cycle becomes Visible without a lasting tick. The call also swaps n from the row's
          // dataset to the one of that cycle, or to 0 if the element lacks it, and then the viewer
          // is left as it was.
          if (!shown) n = ShowElementCycle(group, element, false, cycle, true);
          if (n != 0) {
            showInViewer(cycle, group, element, dataset(n).get());
            raiseDocStatus("Cycle:" + std::to_string(cycle));
            enableDepthList(true);
          }
        }
      } else if (kind == RowKind::Group) {
        const long k = wholeNumber(cellText(sheet_, scancol::kElements, row));
        LONG group = 0;
        std::string element;
        // The k rows right below the group are its elements: a group in row 5 with k = 3 covers
        // rows 6 to 8. After the loop n, group and element belong to the last one, and that is the
        // spectrum handed to the viewer.
        for (long r = row + 1; r <= row + k; ++r) {
          element = cellText(sheet_, scancol::kScan, r);
          group =
              get(dataset(wholeNumber(cellText(sheet_, scancol::kDataset, r))).get(), &ISpectrumDataset::get_GroupID);
          n = ShowElementCycle(group, element, shown, cycle, true);
        }
        if (n != 0) {
          showInViewer(cycle, group, element, dataset(n).get());
          enableDepthList(true);
        }
        raiseDocStatus("Cycle:" + std::to_string(cycle));
      } else {
        // A plain spectrum is visible while selected even without a tick. SVisible is not changed
        // here, so the copy at the next selection hides it again.
        auto spec = dataset(n);
        showInViewer(0, 0, "", spec.get());
        setBinding(spec.get(), "Visible", true);
        raiseDocStatus("");
        enableDepthList(false);
      }
    }
    highlightRow(row);
  }
  COM_CHECK(gsc->put_AutoRepaint(VARIANT_TRUE));
  COM_CHECK(gsc->Repaint());
}

// Selecting a row moves the active cell, which can raise the leave-cell notice and call this
// again; FollowGuard ends that loop. Column 0 is passed because SelectScanRow refuses the In and
// Visible columns.
void DocCtlObject::SelectScanRowOnce(long row) {
  if (FollowGuard) return;
  Raised guard(FollowGuard);
  SelectScanRow(0, row);
}

// Sets the visibility of one element's datasets and returns the 1-based number of the last one
// that fits, or 0. Without a cycle all cycles get the value of show. With cycle 2 of 3 and keep
// true, cycle 2 becomes Visible and cycles 1 and 3 lose both Visible and SVisible.
SHORT DocCtlObject::ShowElementCycle(LONG group, const std::string& element, bool show, std::optional<SHORT> cycle,
                                     std::optional<bool> keep) {
  auto doc = document();
  if (!doc) return 0;
  auto datasets = getObject(doc.get(), &IEDoc::get_Datasets);
  const LONG count = countOf(datasets.get());
  SHORT result = 0;
  for (LONG i = 1; i <= count; ++i) {
    auto spec = itemOf<ISpectrumDataset>(datasets.get(), i);
    if (get(spec.get(), &ISpectrumDataset::get_GroupID) != group || !ui::equalNoCase(nameOf(spec.get()), element))
      continue;
    if (cycle) {
      if (get(spec.get(), &ISpectrumDataset::get_Cycle) == *cycle) {
        // When keep is given it replaces show, and the chosen cycle's SVisible stays as it is, so
        // a passing selection does not change the tick.
        if (keep) {
          setBinding(spec.get(), "Visible", *keep);
        } else {
          setBinding(spec.get(), "Visible", show);
          setBinding(spec.get(), "SVisible", false);
        }
        result = static_cast<SHORT>(i);
      } else {
        setBinding(spec.get(), "Visible", false);
        setBinding(spec.get(), "SVisible", false);
      }
    } else {
      setBinding(spec.get(), "Visible", show);
      setBinding(spec.get(), "SVisible", keep.value_or(false));
      result = static_cast<SHORT>(i);
    }
  }
  return result;
}

// Clicks and edits.
void DocCtlObject::Scanlist_ButtonClicked(long column, long row) {
  sheet_.EditMode(false);
  if (ScanListFilling() || viewerScanning()) return;
  // The tick is read before doEvents, because events handled there may change the sheet.
  const bool ticked = cellText(sheet_, column, row) == "1";
  ui::doEvents();
  long n = 0;
  skipFailure([&] { n = wholeNumber(cellText(sheet_, scancol::kDataset, row)); });
  const RowKind kind = rowKind(sheet_, row);
  if (column == scancol::kVisible && kind == RowKind::Element)
    skipFailure([&] {
      const std::string element = cellText(sheet_, scancol::kScan, row);
      const LONG group = get(dataset(n).get(), &ISpectrumDataset::get_GroupID);
      // Ticking makes every cycle of the element visible. Unticking goes through the chart, where
      // the series already drawn have to be removed.
      if (ticked)
        ShowElementCycle(group, element, true, std::nullopt, std::nullopt);
      else
        hideElementFromChart(group, element);
    });
  if (column == scancol::kIn) {
    if (kind == RowKind::Element) {
      skipFailure([&] {
        const std::string element = cellText(sheet_, scancol::kScan, row);
        const LONG group = get(dataset(n).get(), &ISpectrumDataset::get_GroupID);
        // One element row stands for all its cycles, so each of them is changed. IsTemp is the
        // reverse of the tick: a ticked row is not temporary.
        forEachDataset(document().get(), [&](const com::ComPtr<ISpectrumDataset>& spec) {
          if (get(spec.get(), &ISpectrumDataset::get_GroupID) == group && ui::equalNoCase(nameOf(spec.get()), element))
            COM_CHECK(spec->put_IsTemp(ticked ? VARIANT_FALSE : VARIANT_TRUE));
        });
      });
      // The list is rebuilt through the viewer's own event handler, so the same guards apply:
      // nothing happens while the viewer scans.
      skipFailure([&] { CDoc_SpectumListChanged(document().get()); });
    } else if (kind == RowKind::Plain) {
      // The viewer's IsTemp names no spectrum, so the row's dataset has to be made the current one
      // first. Swapping these two steps would mark whichever spectrum was current before.
      skipFailure([&] { COM_CHECK(cdoc_->putref_CSpectrum(dataset(n).get())); });
      skipFailure([&] { COM_CHECK(cdoc_->put_IsTemp(com::Variant(!ticked))); });
      skipFailure([&] { repaintChart(); });
    }
  }
  // The clicked row is selected last, after the flags are set and a possible refill has run.
  skipFailure([&] {
    sheet_.Col(column);
    sheet_.Row(row);
    sheet_.Action(ui::grid::ActionActiveCell);
    SelectScanRowOnce(row);
  });
}

void DocCtlObject::hideElementFromChart(LONG group, const std::string& element) {
  // Hides an element by emptying the whole chart and letting every dataset draw itself again, not
  // just the hidden one.
  auto gsc = chart();
  COM_CHECK(gsc->RemoveAllSeries());
  for (LONG s = 0; s < 2; ++s) {
    LONG index = 0;
    COM_CHECK(gsc->AddSeries(scFastLine, &index));
    com::ComPtr<ISeries> series;
    COM_CHECK(gsc->get_Series(index, series.out()));
    COM_CHECK(series->put_Active(VARIANT_FALSE));
  }
  forEachDataset(document().get(), [&](const com::ComPtr<ISpectrumDataset>& spec) {
    if (get(spec.get(), &ISpectrumDataset::get_GroupID) == group && ui::equalNoCase(nameOf(spec.get()), element)) {
      COM_CHECK(spec->put_Visible(VARIANT_FALSE));
      setBinding(spec.get(), "SVisible", false);
    }
    // RemoveAllSeries leaves the lseries properties pointing at series that are gone from the
    // chart. They are emptied on the peaks, on their groups and on the spectrum itself before
    // DataUpdate runs for that spectrum.
    auto groups = getObject(spec.get(), &ISpectrumDataset::get_CompositionGroups);
    const LONG groupCount = countOf(groups.get());
    for (LONG g = 1; g <= groupCount; ++g) {
      auto composition = itemOf<ICompositionGroup>(groups.get(), g);
      auto peaks = getObject(composition.get(), &ICompositionGroup::get_Peaks);
      const LONG peakCount = countOf(peaks.get());
      for (LONG p = 1; p <= peakCount; ++p) clearSeries(bindingOf(itemOf<IPeak>(peaks.get(), p).get()).get());
      clearSeries(bindingOf(composition.get()).get());
    }
    clearSeries(bindingOf(spec.get()).get());
    dataUpdate(spec.get());
  });
}

void DocCtlObject::Scanlist_Change(long column, long row) {
  const std::string typed = cellText(sheet_, column, row);
  const long n = wholeNumber(cellText(sheet_, scancol::kDataset, row));
  if (column == scancol::kScan) {
    // The edited row's own dataset takes the name; its region stays.
    if (n > 0) COM_CHECK(dataset(n)->put_Name(com::Bstr(typed)));
    return;
  }
  // The range test relies on the X offset, Y offset and Y scale columns lying next to each other
  // in this order.
  if (column < scancol::kXoffset || column > scancol::kYScale) return;
  if (!readsAsNumber(typed)) {
    ui::msgBox("You must enter a valid number in this field.  Action aborted", ui::vbOKOnly);
    setCellText(sheet_, column, row, "0");
    return;
  }
  if (n == 0) return;
  const double value = vb::CDbl(typed);
  // Exactly one of the three tests holds, because the column was limited to this range above.
  auto apply = [&](ISpectrumDataset* spec) {
    if (column == scancol::kXoffset) COM_CHECK(spec->put_XShift(value));
    if (column == scancol::kYoffset) COM_CHECK(spec->put_YOffset(value));
    if (column == scancol::kYScale) COM_CHECK(spec->put_YScale(value));
  };
  auto target = dataset(n);
  // The row kind decides how far the edit reaches. In a group of 2 elements with 10 cycles each,
  // an edit in an element row writes 10 datasets and one in the group row writes 20.
  const RowKind kind = rowKind(sheet_, row);
  if (kind == RowKind::Plain) {
    apply(target.get());
    dataUpdate(target.get());
  } else {
    const LONG group = get(target.get(), &ISpectrumDataset::get_GroupID);
    const std::string name = nameOf(target.get());
    auto doc = document();
    auto datasets = getObject(doc.get(), &IEDoc::get_Datasets);
    const LONG count = countOf(datasets.get());
    for (LONG i = 1; i <= count; ++i) {
      auto spec = itemOf<ISpectrumDataset>(datasets.get(), i);
      if (get(spec.get(), &ISpectrumDataset::get_GroupID) != group) continue;
      if (kind == RowKind::Element && !ui::equalNoCase(nameOf(spec.get()), name)) continue;
      apply(spec.get());
      // Hidden cycles of an element take the new value too, but only the visible ones are updated
      // at once; for a group row every dataset is updated.
      if (kind == RowKind::Group || flag(get(spec.get(), &ISpectrumDataset::get_Visible))) dataUpdate(spec.get());
    }
  }
  repaintChart();
}

void DocCtlObject::Scanlist_LeaveCell(long, long row, long newColumn, long newRow) {
  // Moving within a row selects nothing. Entering the Visible column is left out because the click
  // on its check box selects the row itself.
  if (!viewerScanning() && newRow != row && newColumn != scancol::kVisible) SelectScanRowOnce(newRow);
}

// Keys.
void DocCtlObject::scanlist_KeyDown(SHORT* keycode, SHORT* Shift) {
  // The shift state must match exactly, so Ctrl+Delete does nothing here. The space and cycle
  // handlers set the key code to 0 when they take the key; deleteKey leaves it as it is.
  if (*keycode == kDelete && *Shift == 0)
    deleteKey();
  else if (*keycode == kSpace && *Shift == 0)
    spaceKey(*keycode);
  else if ((*keycode == kUp || *keycode == kDown) && (*Shift == kShift || *Shift == kCtrl))
    cycleKey(*keycode, *Shift);
}

void DocCtlObject::deleteKey() {
  // Nothing is deleted from a spectrum the viewer is acquiring into.
  if (viewerScanning()) return;
  if (ui::msgBox("Deleting a spectrum will remove it and all changes that have been made to it in this document.  "
                 "Is this what you want?",
                 ui::vbYesNo | ui::vbQuestion) != ui::vbYes)
    return;
  const long r = sheet_.ActiveRow();
  if (r < 1 || r > sheet_.MaxRows()) return;
  const RowKind kind = rowKind(sheet_, r);
  // For a plain row the highlighted spectrum is deleted, not the one under the active cell, since
  // the two can differ. Both rows must be plain, or nothing happens.
  if (kind == RowKind::Plain) {
    const long h = highlightedRow();
    if (!h || rowKind(sheet_, h) != RowKind::Plain) return;
    const long n = wholeNumber(cellText(sheet_, scancol::kDataset, h));
    if (n < 1) return;
    SHORT number = static_cast<SHORT>(n);
    com::Variant ignored;
    COM_CHECK(cdoc_->DeleteSpectrum(&number, &ignored));
    // The rows hold dataset numbers, which a deletion can put out of date, so the viewer is asked
    // to renew its list.
    COM_CHECK(cdoc_->UpdateDocList());
    return;
  }
  const long n = wholeNumber(cellText(sheet_, scancol::kDataset, r));
  if (n < 1) return;
  auto spec = dataset(n);
  const LONG group = get(spec.get(), &ISpectrumDataset::get_GroupID);
  // A group row passes "*" in place of an element name, as it stands for all its elements.
  const std::string name = kind == RowKind::Element ? nameOf(spec.get()) : std::string("*");
  com::Variant ignored;
  COM_CHECK(cdoc_->DeleteGroup(group, com::Bstr(name), &ignored));
  repaintChart();
}

void DocCtlObject::spaceKey(SHORT& keycode) {
  const long c = sheet_.ActiveCol();
  // In the check-box columns the key is left alone so that the space can toggle the box. Anywhere
  // else it is taken, even if the row turns out not to be a group.
  if (c == scancol::kIn || c == scancol::kVisible) return;
  keycode = 0;
  const long r = sheet_.ActiveRow();
  if (r < 1 || r > sheet_.MaxRows()) return;
  const long n = wholeNumber(cellText(sheet_, scancol::kDataset, r));
  const long k = wholeNumber(cellText(sheet_, scancol::kElements, r));
  if (k < 1 || n < 1) return;
  // The open or closed state is kept in DStatus of the group row's dataset, so it is read from
  // there and not from the sheet.
  const bool collapsed = !flag(get(dataset(n).get(), &ISpectrumDataset::get_DStatus));
  Toggle_DP_Branching(n, k, r, collapsed ? 1 : 0);
}

// Opens or closes a group. With groupRow 4, count 3 and expand 1, rows 5 to 7 appear with the
// buttons EL1 to EL3 and row 4 shows DP(-). Pass only 0 or 1: any nonzero value sets DStatus, but
// only 1 shows the rows.
SHORT DocCtlObject::Toggle_DP_Branching(long first, long count, long groupRow, long expand) {
  try {
    const VARIANT_BOOL status = expand != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    COM_CHECK(dataset(first)->put_DStatus(status));
    // The datasets the element rows stand for, wherever they are in the document.
    for (long j = groupRow + 1; j <= groupRow + count; ++j) {
      const long n = wholeNumber(cellText(sheet_, scancol::kDataset, j));
      if (n > 0) COM_CHECK(dataset(n)->put_DStatus(status));
    }
    for (long j = groupRow + 1; j <= groupRow + count; ++j) {
      setRowHidden(sheet_, j, expand != 1);
      if (expand == 1) setButton(sheet_, j, "EL" + std::to_string(j - groupRow));
    }
    setButton(sheet_, groupRow, expand == 1 ? "DP(-)" : "DP(+)");
  } catch (const std::exception& error) {
    // The failure ends here as a message, so the thread's COM error object is cleared; otherwise a
    // later caller could pick it up as its own.
    SetErrorInfo(0, nullptr);
    ui::msgBox(error.what(), ui::vbExclamation, "Toggle_DP_Branching()");
  }
  return 0;
}

void DocCtlObject::cycleKey(SHORT& keycode, SHORT shift) {
  const long c = sheet_.ActiveCol(), r = sheet_.ActiveRow();
  if (c == scancol::kIn || c == scancol::kVisible) return;
  const SHORT key = keycode;
  keycode = 0;
  if (r < 1 || r > sheet_.MaxRows() || rowKind(sheet_, r) == RowKind::Plain) return;
  const long g = groupRowOf(r);
  if (!g) return;
  long cur = wholeNumber(cellText(sheet_, scancol::kCycle, g));
  long top = 0;
  // Shift+Down only steps back by one and needs no upper limit, so the walk over all datasets is
  // saved. The row after the group row is its first element, which supplies the group number.
  if (!(shift == kShift && key == kDown)) {
    const long n = wholeNumber(cellText(sheet_, scancol::kDataset, g + 1));
    top = GroupMaxCycle(get(dataset(n).get(), &ISpectrumDataset::get_GroupID));
  }
  // Ctrl moves by about a tenth of the cycles: 25 cycles give 2.5 and a step of 2, 35 give 3.5 and
  // a step of 4.
  const long step = roundHalfEven(top / 10.0);
  long next = cur;
  if (key == kUp && shift == kShift && cur < top) next = cur + 1;
  // The jump stops at the ends: with 25 cycles and a step of 2, cycle 24 goes up to 25, and cycle
  // 2 goes down to 1, not 0.
  if (key == kUp && shift == kCtrl && cur < top) next = std::min(cur + step, top);
  if (key == kDown && shift == kShift && cur >= 2) next = cur - 1;
  if (key == kDown && shift == kCtrl && cur > 1) next = std::max(cur - step, 1L);
  // The group row must hold the new cycle before SelectScanRow runs, because that is where it
  // reads the cycle to show.
  if (next != cur) setCellText(sheet_, scancol::kCycle, g, std::to_string(next));
  SelectScanRow(c, r);
}

}  // namespace viewer
