/*
 * Turns what the user does in the book into changes of the areas, peaks and groups behind its
 * rows. Row 1 holds the headings, and column 1 of a data row holds the number by which the table's
 * lists find the row's object. Including a peak, deleting and shifting end in rebuildFromViewer,
 * which refills those lists and redraws the sheets, so pointers and rows taken earlier cannot be
 * relied on afterwards. The flags editing_ and selecting_ keep endEdit and selectionChanged from
 * running inside themselves when their own calls raise book events.
 */
#include "CellEditing.h"

#include "Access.h"
#include "ComptblObject.h"
#include "ComptblWindow.h"
#include "PeakFacts.h"
#include "ScopedFlag.h"
#include "ui/DialogService.h"
#include "ui/NoCase.h"
#include "ui/SlotGuard.h"
#include "vb/Conversions.h"
#include "viewer/Helpers.h"

namespace viewer::comptbl {
namespace {

constexpr int kKeyDelete = 46;
constexpr int kKeyC = 67;
constexpr int kKeyV = 86;
constexpr int kCtrl = 2;

// The area (Areas sheet) or peak (Peaks sheet) behind a data row, or null.
IPeak* objectOfRow(ComptblObject& table, int sheet, int row) {
  // The key is read without naming a sheet, so `sheet` must be the book's active one. The pointer
  // returned is borrowed; a caller that may trigger a rebuild takes its own reference.
  sheet::Book& book = table.book();
  if (sheet == kAreasSheet) return TableLists::keyed(table.lists().areas, book.numberRC(row, 1));
  if (sheet == kPeaksSheet) return TableLists::keyed(table.lists().peakRows, book.numberRC(row, 1));
  return nullptr;
}

// Annotation 1 is the peak's label, 2 its XPS-line text; a peak without it keeps none.
void setAnnotationCaption(IPeak* peak, LONG position, const std::string& caption) {
  auto annotations = getObject(peak, &IPeak::get_Annotations);
  // Positions count from 1, so a peak with one annotation has a label but no line text to change.
  if (countOf(annotations.get()) < position) return;
  com::ComPtr<IAnnotation> annotation;
  COM_CHECK(annotations->get_Item(com::Variant(position), annotation.out()));
  if (annotation) COM_CHECK(annotation->put_Caption(com::Bstr(caption)));
}

// Whether the user may type into every cell that the text pasted at the selection covers.
bool userMayPaste(const sheet::Book& book, const std::string& text) {
  const sheet::Range at = book.selection();
  int row = at.firstRow, col = at.firstCol;
  // The walk goes one step past the last character so that the last cell is checked too. Pasting
  // "a\tb\nc\n" at row 2, column 4 checks (2,4), (2,5) and (3,4); the closing newline opens no
  // further row.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (!book.userMayEdit(row, col)) return false;
    if (i == text.size()) break;
    if (text[i] == '\t') ++col;
    if (text[i] == '\n' && i + 1 < text.size()) ++row, col = at.firstCol;
  }
  return true;
}

}  // namespace

void CellEditing::connect() {
  // The callbacks capture this object, so they must be taken off the book before it is destroyed;
  // the table's destructor does that.
  sheet::BookEvents& events = table_.book().events();
  events.endEdit = [this](std::string& text, bool& cancel) { ui::runGuarded([&] { endEdit(text, cancel); }); };
  events.selChange = [this] { ui::runGuarded([&] { selectionChanged(); }); };
  events.keyDown = [this](int& keyCode, int& shift) { keyDown(keyCode, shift); };
  events.rightClick = [this](int, int) {
    if (ComptblWindow* window = table_.window()) window->showPopup();
  };
  events.mouseDown = [this](int, int, int, int) {
    if (ComptblWindow* window = table_.window()) window->focusBook();
  };
}

void CellEditing::endEdit(std::string& text, bool&) {
  if (editing_) return;
  ScopedFlag guard(editing_);
  sheet::Book& book = table_.book();
  const int sheet = book.sheet(), col = book.col(), row = book.row();
  // Read before a handler can change the cell, so that lineEdited can put the old text back.
  const std::string previous = book.textRC(row, col);
  const std::size_t listed = sheet == kAreasSheet   ? table_.lists().areas.size()
                             : sheet == kPeaksSheet ? table_.lists().peakRows.size()
                                                    : 0;
  // With n listed objects the data rows are 2 to n + 1. For three areas an edit in row 4 is
  // handled and one in row 5 is ignored.
  if ((sheet == kAreasSheet || sheet == kPeaksSheet) && row > static_cast<int>(listed) + 1) return;
  switch (col) {
    case 2: includeEdited(sheet, row, text); break;
    case 3:
      if (sheet == kAreasSheet)
        if (IPeak* area = objectOfRow(table_, sheet, row)) setAnnotationCaption(area, 2, text);
      break;
    case 4:
      if (sheet == kPeaksSheet)
        if (IPeak* peak = objectOfRow(table_, sheet, row)) {
          setAnnotationCaption(peak, 1, text);
          COM_CHECK(peak->put_DisplayName(com::Bstr(text)));
          table_.viewer().repaintChart();
        }
      break;
    case 21: exponentEdited(sheet, row, text); break;
    case 23: lineEdited(sheet, row, text, previous); break;
    default: break;
  }
  // The row is read again because includeEdited may have rebuilt the sheets meanwhile; the column
  // stays the one that was edited.
  book.setActiveCell(book.row(), col);
  if (ComptblWindow* window = table_.window()) window->focusBook();
}

void CellEditing::includeEdited(int sheet, int row, std::string& text) {
  IPeak* object = objectOfRow(table_, sheet, row);
  if (!object) return;
  // The lists own the object and a refill would release it, so this reference keeps it alive until
  // its flag is written.
  const com::ComPtr<IPeak> kept(object);
  // An asterisk or a Y in either case includes the object; other text, an empty cell among it,
  // excludes it.
  bool include = text == "*" || ui::equalNoCase(text, "Y");
  if (include && crossSection(object) == kNoCrossSection) {
    ui::msgBox(sheet == kAreasSheet ? "No XPS line has been assigned to this area."
                                    : "No XPS line has been assigned to this peak.",
               ui::vbInformation, "Message");
    include = false;
  }
  // Also written after the refusal above, so an object without a cross section ends up excluded
  // whatever was typed.
  COM_CHECK(kept->put_IsIncluded(include ? VARIANT_TRUE : VARIANT_FALSE));
  table_.rebuildFromViewer();
  sheet::Book& book = table_.book();
  // textRC reads the active sheet, and the rebuild has worked through the others, so the edited
  // sheet must be selected again first.
  book.setSheet(sheet);
  // The rebuilt cell shows the state, not what was typed.
  text = book.textRC(row, 2);
}

void CellEditing::exponentEdited(int sheet, int row, const std::string& text) {
  IPeak* object = objectOfRow(table_, sheet, row);
  if (!object) return;
  auto dataset = datasetOf(object);
  // Val takes the leading number and gives 0 where there is none, so "0.6x" stores 0.6. The
  // exponent belongs to the dataset and therefore applies to its other peaks as well.
  COM_CHECK(dataset->put_SensFactorExp(vb::Val(text)));
  com::ComPtr<IPropertyList> properties;
  if (SUCCEEDED(dataset->get_Properties(properties.out()))) PutElseAdd(properties.get(), "isDirty", com::Variant(true));
  // Clears the thread's COM error object, so that a failure passed over above is not reported
  // later as the error of another call.
  SetErrorInfo(0, nullptr);
}

void CellEditing::lineEdited(int sheet, int row, std::string& text, const std::string& previous) {
  const auto lines = table_.viewer().scofield();
  const auto found = findLine(lines, text);
  if (!found) {
    ui::msgBox("The Chemical Id you have entered is not recognized");
    // `text` is the caller's string, so assigning it replaces the rejected entry with the old
    // label.
    text = previous;
    return;
  }
  if (sheet != kAreasSheet && sheet != kPeaksSheet) return;
  const ScofieldLine& line = lines[*found];
  sheet::Book& book = table_.book();
  book.setNumberRC(row, 13, line.crossSection);
  book.setTextRC(row, 3, line.label);
  IPeak* object = objectOfRow(table_, sheet, row);
  if (!object) return;
  const double be = get(object, &IPeak::get_Be);
  sheet::FormatChange colour;
  // Both ends of the line's range count as inside: for 280 to 290, an energy of 290 gets colour 0
  // and 290.1 gets 255.
  colour.fontColour = be < line.lowBe || be > line.highBe ? 255 : 0;
  book.applyFormat({row, 7, row, 7}, colour);
  setAnnotationCaption(object, 2, text);
}

void CellEditing::selectionChanged() {
  // Rebuilds move the selection themselves, and without this test they would change the viewer's
  // current peak.
  if (table_.redrawing() || selecting_) return;
  ScopedFlag guard(selecting_);
  sheet::Book& book = table_.book();
  const int row = book.row();
  if (row <= 1) return;
  const std::string key = book.textRC(row, 1);
  if (key.empty()) {
    if (table_.viewer()) table_.viewer().resetElementList();
    return;
  }
  if (!vb::IsNumeric(key)) return;
  // The Composition sheet yields no object here, so selecting a row there leaves the viewer's
  // current peak alone.
  IPeak* object = objectOfRow(table_, book.sheet(), row);
  if (!object || !table_.viewer()) return;
  table_.viewer().setCurrentPeak(object);
  // The peak mode's element list may have come up with the focus: typing still goes to the cell.
  if (ComptblWindow* window = table_.window()) window->activateBook();
}

void CellEditing::keyDown(int& keyCode, int& shift) {
  tolerate([&] {
    sheet::Book& book = table_.book();
    if (keyCode == kKeyDelete && shift == 0) {
      // The rows have moved after a delete: the key clears no cell of theirs.
      if (book.sheet() != kCompositionSheet) keyCode = 0;
      return popup(kDelete);
    }
    if (shift != kCtrl) return;
    if (keyCode == kKeyC) {
      clipText_ = book.clip();
    } else if (keyCode == kKeyV) {
      // The paste is all or nothing: one locked cell in its reach stops it. The key is consumed
      // below either way, so the book does not handle it a second time.
      if (!clipText_.empty() && userMayPaste(book, clipText_)) book.setClip(clipText_);
    } else {
      return;
    }
    keyCode = 0;
    shift = 0;
  });
}

void CellEditing::popup(int item) {
  sheet::Book& book = table_.book();
  const int sheet = book.sheet();
  if (item == kSaveLayout) return table_.saveLayout();
  if (sheet == kAreasSheet) {
    if (item == kDelete) deleteArea();
    if (item == kDelete || item == kReCalc) {
      // deleteArea leaves the rebuild to this call, whereas deleteGroup does its own; that is why
      // the Peaks branch rebuilds for kReCalc alone.
      table_.rebuildFromViewer();
      book.setSheet(kAreasSheet);
    }
  } else if (sheet == kPeaksSheet) {
    if (item == kDelete) deleteGroup();
    if (item == kReCalc) table_.rebuildFromViewer();
  }
}

void CellEditing::deleteArea() {
  sheet::Book& book = table_.book();
  IPeak* area = TableLists::keyed(table_.lists().areas, book.numberRC(book.row(), 1));
  if (!area || !table_.viewer()) return;
  const com::ComPtr<IPeak> kept(area);
  table_.viewer().areaRemoved(kept.get());
  table_.viewer().repaintChart();
}

void CellEditing::deleteGroup() {
  sheet::Book& book = table_.book();
  TableLists& lists = table_.lists();
  const int row = book.row();
  // Spans are counted from 1 and groups from 0, so span k describes groups[k - 1]. A span with
  // first row 5 and count 3 covers rows 5 to 7; a row outside the spans deletes nothing.
  for (std::size_t k = 1; k < lists.groupRowSpans.size() && k <= lists.groups.size(); ++k) {
    const RowSpan span = lists.groupRowSpans[k];
    if (row < span.firstRow || row > span.firstRow + span.count - 1) continue;
    // A copy, not a reference into the list: the erase below would otherwise compare against an
    // element it is moving or releasing.
    const com::ComPtr<ICompositionGroup> group = lists.groups[k - 1];
    if (table_.viewer()) table_.viewer().compRemoved(group.get());
    // Without a viewer the rebuild returns at once, so this erase is then what removes the group
    // from the list.
    std::erase(lists.groups, group);
    table_.rebuildFromViewer();
    book.setSheet(kPeaksSheet);
    return;
  }
}

void CellEditing::shiftEntered() {
  const std::string text = table_.shiftText();
  // Resets the box's text and nothing else; the shift held by the spectrum stays as it was.
  if (text.empty()) return table_.setShiftText("0");
  if (!vb::IsNumeric(text)) {
    ui::msgBox("You may only enter numeric values in this field.");
    return table_.setShiftText("0");
  }
  if (!table_.viewer() || !table_.viewer().currentSpectrum()) return table_.setShiftText("0");
  table_.viewer().setBeShift(vb::Val(text));
  table_.rebuildFromViewer();
}

void CellEditing::CheckChemIDBoundries() {
  sheet::Book& book = table_.book();
  // The cells below are read from and formatted on the active sheet. Areas stays selected
  // afterwards.
  book.setSheet(kAreasSheet);
  const auto lines = table_.viewer().scofield();
  const auto& areas = table_.lists().areas;
  for (int row = 2; row <= static_cast<int>(areas.size()) + 1; ++row) {
    const std::string label = book.textRC(row, 23);
    if (label.empty()) continue;
    IPeak* area = TableLists::keyed(areas, book.numberRC(row, 1));
    if (!area) continue;
    const auto found = findLine(lines, label);
    const double be = get(area, &IPeak::get_Be);
    // A label that matches no known line counts as outside, like an energy beyond the line's
    // range. Rows with an empty label were skipped and keep their fill.
    const bool within = found && be >= lines[*found].lowBe && be <= lines[*found].highBe;
    sheet::FormatChange fill;
    fill.fill = sheet::Fill{1, within ? 0xFFFFFFu : 255u, within ? 0xFFFFFFu : 255u};
    book.applyFormat({row, 23, row, 23}, fill);
  }
}

}  // namespace viewer::comptbl
