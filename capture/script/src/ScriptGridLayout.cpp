/*
 * Draws a script into the grid, giving each line of the recordset a region that starts three rows
 * below the one before. layOut resets the sheet and the shared state, then walks the lines; every
 * region is filled first from the layout table and then with its options, and finish adds the
 * closing row and the region numbers. The layout table is read from the program database when the
 * state has none and is kept there for later calls. Problems met on the way are collected and
 * shown at the end, so they do not stop the drawing.
 */
#include <algorithm>
#include <filesystem>

#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "fs/FindCaseInsensitive.h"
#include "fs/MachineRoot.h"
#include "grid/Sheet.h"
#include "ui/DialogService.h"
#include "ui/NoCase.h"
#include "ScriptCells.h"
#include "vornscript/ScriptGrid.h"

namespace vornscript {
namespace {

using ui::grid::Sheet;

using namespace cells;
constexpr int kOptionBorder = 16;

// Function types whose lines have no template: their third row is left empty.
bool withoutTemplates(const std::string& funcType) {
  for (const char* type : {"System", "etch", "Neutralizer", "label", "Bloop", "xpause", "IOSystem"})
    if (ui::equalNoCase(funcType, type)) return true;
  return false;
}

// Null counts as 0.
int number(const com::Variant& value) { return value.isNull() ? 0 : static_cast<int>(value.toLong()); }

// Block mode makes the one Lock call cover the whole rectangle; it is switched off again so that
// later writes reach single cells.
void lockBlock(Sheet& sheet, long col1, long row1, long col2, long row2, bool lock) {
  sheet.Col(col1);
  sheet.Row(row1);
  sheet.Col2(col2);
  sheet.Row2(row2);
  sheet.BlockMode(true);
  sheet.Lock(lock);
  sheet.BlockMode(false);
}

}  // namespace

// Row comes first here, although address() takes the column first: row 5, column 2 gives R5C2.
std::string cellKey(long row, long col) { return "R" + std::to_string(row) + "C" + std::to_string(col); }

ScriptGridLayout::ScriptGridLayout(Sheet& sheet, ScriptGridState& state) : sheet_(sheet), state_(state) {}

// The entries keep the order in which the query returns them. layOutEntry depends on it: the
// function type must come before the cells of the third row.
void ScriptGridLayout::LoadScriptGridLayout(dao::Database& programDb) {
  auto query = programDb.QueryDefs("qryGetOrderInsert");
  query->Parameters("nparm")->Value(com::Variant(short{1}));
  auto rows = query->OpenRecordset();
  std::vector<ScriptGridLayoutEntry> layout;
  for (; !rows->Eof() && layout.size() < kMaxLayoutEntries; rows->MoveNext()) {
    auto& r = *rows;
    layout.push_back({r["ID"].Value().toLong(), text(r["fname"].Value()), number(r["Row"].Value()),
                      number(r["Col"].Value()), text(r["BndField"].Value()), text(r["Caption"].Value()),
                      number(r["CapRow"].Value()), number(r["Capcol"].Value()), number(r["CapBorder"].Value()),
                      static_cast<vb::Colour>(r["CapColor"].Value().toLong()),
                      static_cast<vb::Colour>(r["FieldColor"].Value().toLong()), number(r["FieldBorder"].Value()),
                      number(r["FieldEnabled"].Value()), number(r["FieldType"].Value()), number(r["WR"].Value()),
                      number(r["RowCnt"].Value()), text(r["DDList"].Value())});
  }
  // Rows are left over only when the loop stopped at the limit, so exactly 21 entries raise no
  // message.
  if (!rows->Eof()) problems_.push_back("The script grid's layout has more than 21 cells; the first 21 are used.");
  // Assigned after the last read, so a read that throws leaves the state's layout as it was.
  state_.layout = std::move(layout);
}

void ScriptGridLayout::InitScriptGrid() {
  sheet_.MaxRows(0);
  address(sheet_, -1, -1);
  sheet_.BlockMode(true);
  sheet_.Lock(true);
  sheet_.Action(ui::grid::ActionClear);
  sheet_.BlockMode(false);
  // Column -1 comes first with width 6, then column 1 gets 12 and the others 7. Column 0, where
  // finish writes the region numbers, keeps its width.
  for (long col = -1; col <= sheet_.MaxCols(); ++col) {
    if (col == 0) continue;
    sheet_.ColWidth(col, col == -1 ? 6 : col == 1 ? 12 : 7);
  }
}

// Without lines, or with an empty recordset, the grid stays cleared and has no regions. The
// template lists are dropped on each call, so changed templates show up at the next layout.
void ScriptGridLayout::layOut(dao::Database& programDb, dao::Recordset* lines, dao::Database* templates) {
  problems_.clear();
  templateLists_.clear();
  if (state_.ScriptGridLayoutCount() == 0) LoadScriptGridLayout(programDb);
  sheet_.ReDraw(false);
  InitScriptGrid();
  state_.regions = {};
  state_.ScriptRegionCount = 0;
  state_.ScriptCellProps.clear();
  // The clone has a current row of its own, so walking it does not move the line that the data
  // control shows.
  auto clone = lines ? lines->Clone() : nullptr;
  if (clone && !(clone->Bof() && clone->Eof())) {
    sheet_.MaxCols(kColumns);
    sheet_.EditMode(false);
    clone->MoveFirst();
    // Read before the loop, which ends past the last row where no field can be read.
    const std::string link = text((*clone)["experimentlink"].Value());
    for (; !clone->Eof(); clone->MoveNext()) {
      // Tested before the count is raised, so region 256 is still drawn and only the next one
      // stops the loop.
      if (state_.ScriptRegionCount == kMaxRegions) {
        problems_.push_back("The script has more than 256 regions; the first 256 are shown.");
        break;
      }
      layOutRegion(*clone, ++state_.ScriptRegionCount, templates);
    }
    finish(1, 2);
    setTemplateList(3, templates);
    state_.LaidOutExperimentLink = link;
  }
  sheet_.ReDraw(true);
  // Shown once redrawing is on again, so that a message box does not hold up the display of the
  // grid.
  for (const auto& problem : problems_) ui::msgBox(problem, ui::vbOKOnly | ui::vbExclamation);
}

void ScriptGridLayout::layOutRegion(dao::Recordset& line, int k, dao::Database* templates) {
  // Region 1 starts at row 1, region 2 at row 4 and region 3 at row 7. Regions count from 1, and
  // so does their index in the state.
  const int first = 3 * k - 2;
  auto& region = state_.regions[static_cast<std::size_t>(k)];
  const auto cols = line["Cols"].Value();
  const int rowSpan = state_.ScriptGridLayoutCount() > 1 ? state_.layout[1].rowCnt : 0;
  // The last value is the option count plus 3: 4 options give 7, and a Null count is taken as 1
  // and gives 4. Layout entries further to the right widen LastCol afterwards.
  region = {line["ID"].Value().toLong(), first, 0, rowSpan, 2, (cols.isNull() ? 1 : number(cols)) + 3};
  // The sheet only grows here: with a row span of 2, region 2 needs 4 + 2 = 6 rows.
  if (sheet_.MaxRows() < first + region.RowSpan) sheet_.MaxRows(first + region.RowSpan);
  // Locks everything from this region down before its cells are written; the entries then unlock
  // the cells that may be edited, so this cannot move below the loop.
  lockBlock(sheet_, 1, first, sheet_.MaxCols() - 1, sheet_.MaxRows(), true);
  bool noTemplates = false;
  for (const auto& entry : state_.layout) {
    region.LastCol = std::max(region.LastCol, entry.col);
    layOutEntry(entry, line, k, first, templates, noTemplates);
  }
  layOutOptions(line, k, first);
}

// Fills one field cell and its caption cell. noTemplates is carried from entry to entry within a
// region: the function type sets it, and later entries of the third row are then skipped together
// with their captions.
void ScriptGridLayout::layOutEntry(const ScriptGridLayoutEntry& entry, dao::Recordset& line, int k, int first,
                                   dao::Database* templates, bool& noTemplates) {
  if (noTemplates && entry.row == 3) return;
  // Layout rows count from 1 within the region, so row 3 of a region starting at 4 is sheet row 4
  // + 3 - 1 = 6.
  const long row = first + entry.row - 1;
  Fprop prop;
  prop.LineNum = k;
  prop.Col = entry.col;
  prop.Row = static_cast<int>(row);
  prop.BndFieldName = entry.bndField;
  address(sheet_, entry.col, row);
  const bool bound = !entry.bndField.empty();
  // Read on demand, so text, list and integer cells without a bound field never look up an empty
  // field name.
  auto value = [&] { return line[entry.bndField].Value(); };
  bool styled = true;
  switch (entry.fieldType) {
    case 1:
    case 8:
      // Only a wr of 2 leaves the cell open for editing.
      sheet_.Lock(entry.wr != 2);
      if (entry.fieldType == 1) {
        sheet_.CellType(ui::grid::CellTypeText);
        sheet_.TypeMaxEditLen(50);
      } else {
        sheet_.CellType(ui::grid::CellTypeComboBox);
        sheet_.TypeMaxEditLen(22);
        if (ui::equalNoCase(entry.bndField, "functype")) {
          sheet_.TypeComboBoxList(entry.ddList);
          noTemplates = withoutTemplates(text(line["funcType"].Value()));
        } else {
          setTemplateList(row, templates);
          // setTemplateList leaves the sheet addressed at column 1, so the entry's own cell must
          // be addressed again before its text is written.
          address(sheet_, entry.col, row);
        }
      }
      prop.XFtype = 1;
      if (bound) sheet_.Text(text(value()));
      break;
    case 2:
    case 3:
      sheet_.Lock(entry.wr != 2);
      sheet_.CellType(entry.fieldType == 2 ? ui::grid::CellTypeNumber : ui::grid::CellTypeCheckBox);
      prop.XFtype = entry.fieldType == 2 ? 2 : 10;
      sheet_.Text(value().isNull() ? std::string("0") : text(value()));
      break;
    case 4:
      sheet_.Lock(entry.wr != 2);
      sheet_.CellType(ui::grid::CellTypeInteger);
      prop.XFtype = 3;
      if (bound) sheet_.Text(value().isNull() ? std::string("0") : text(value()));
      break;
    case 7:
      sheet_.Lock(false);
      sheet_.CellType(ui::grid::CellTypeButton);
      sheet_.TypeButtonPicture(buttonPicture());
      sheet_.TypeMaxEditLen(4);
      sheet_.TypeButtonColor(kButtonGrey);
      prop.XFtype = 1;
      break;
    // Other field types get no cell type or border, but their properties and caption are still
    // written.
    default: styled = false;
  }
  if (styled) {
    // Reads back the lock that the case has just set, which needs the sheet still addressed at
    // this cell.
    prop.Locked = sheet_.Lock();
    if (bound) prop.RSFtype = line[entry.bndField].Type();
    setBorder(entry.col, row, entry.fieldBorder, entry.fieldType == 7 ? sheet_.BackColor() : entry.fieldColor);
  }
  state_.ScriptCellProps[cellKey(row, entry.col)] = prop;

  const long capRow = first + entry.capRow - 1;
  address(sheet_, entry.capCol, capRow);
  sheet_.Text(entry.caption);
  setBorder(entry.capCol, capRow, entry.capBorder, entry.capColor);
}

// Option n goes to column n + 1, its caption in the region's first row and its value in the row
// below. In region 2, option 3 has its caption in row 4 and its value in row 5, both in column 4.
// A Null caption leaves its column out; the later options do not move left.
void ScriptGridLayout::layOutOptions(dao::Recordset& line, int k, int first) {
  int count = number(line["Cols"].Value());
  if (count > kMaxOptions) {
    problems_.push_back("Region " + std::to_string(k) + " has " + std::to_string(count) +
                        " options; the first 20 are shown.");
    count = kMaxOptions;
  }
  for (int n = 1; n <= count; ++n) {
    const auto caption = line["o" + std::to_string(n)].Value();
    if (caption.isNull()) continue;
    const long col = n + 1;
    address(sheet_, col, first + 1);
    sheet_.Text(text(line["ov" + std::to_string(n)].Value()));
    setBorder(col, first + 1, kOptionBorder, kWhite);
    const bool marked = line["P" + std::to_string(n)].Value().toBool();
    // A marked option's value cannot be edited and is drawn in the workspace colour. This applies
    // to the cell that setBorder has just addressed.
    sheet_.Lock(marked);
    sheet_.ForeColor(marked ? vb::vbApplicationWorkspace : kBlack);
    // Written after the layout entries, so it replaces any properties they stored for the same
    // cell.
    state_.ScriptCellProps[cellKey(first + 1, col)] = {
        first + 1, static_cast<int>(col), true, false, "OV" + std::to_string(n), 0, 0, k, line["ID"].Value().toLong()};
    address(sheet_, col, first);
    sheet_.Text(text(caption));
    setBorder(col, first, kOptionBorder, kWhite);
    sheet_.Lock(true);
  }
}

// Leaves the sheet addressed at the cell; layOutOptions relies on this when it sets the lock right
// afterwards.
void ScriptGridLayout::setBorder(long col, long row, int sides, vb::Colour back) {
  address(sheet_, col, row);
  sheet_.BackColor(back);
  sheet_.CellBorderStyle(ui::grid::BorderStyleSolid);
  sheet_.CellBorderColor(kBlack);
  sheet_.CellBorderType(sides);
  sheet_.Action(ui::grid::ActionSetBorder);
}

// The templates of the function type in column 1 of the row above, as the list of the cell.
void ScriptGridLayout::setTemplateList(long row, dao::Database* templates) {
  // The type is read from the sheet and not from the line, so the row above must already hold its
  // text.
  address(sheet_, 1, row - 1);
  const std::string type = sheet_.Text();
  // One query a function type and layout.
  auto [found, fresh] = templateLists_.try_emplace(type);
  // Without a template database the type is remembered with an empty list.
  if (fresh && templates) {
    auto query = templates->QueryDefs("qrytemplateSet");
    query->Parameters("tparm")->Value(com::Variant(type));
    for (auto rows = query->OpenRecordset(); !rows->Eof(); rows->MoveNext())
      found->second += text((*rows)["templateName"].Value()) + "\t";
  }
  address(sheet_, 1, row);
  sheet_.TypeComboBoxList(found->second);
}

// Adds one row below the last region: two regions with a span of 2 end at row 6, so END stands in
// row 7. It then numbers the regions and makes the given cell the active one.
void ScriptGridLayout::finish(long col, long row) {
  const long end = sheet_.MaxRows() + 1;
  sheet_.MaxRows(end);
  sheet_.Col(1);
  sheet_.Row(end);
  sheet_.Col2(sheet_.MaxCols());
  sheet_.Row2(end);
  sheet_.BlockMode(true);
  sheet_.Action(ui::grid::ActionClear);
  sheet_.Lock(false);
  sheet_.BlockMode(false);
  address(sheet_, 6, end);
  sheet_.Text("END");

  // Every row header is blanked first, so that only the first row of each region shows a number.
  for (long r = 1; r <= sheet_.MaxRows(); ++r) {
    address(sheet_, 0, r);
    sheet_.Text(" ");
  }
  for (int k = 1; k <= state_.ScriptRegionCount; ++k) {
    address(sheet_, 0, state_.regions[static_cast<std::size_t>(k)].FirstRow);
    sheet_.Text(std::to_string(k));
  }
  // The marker button in row 2 belongs to region 1 and has to agree with the current region set
  // below.
  address(sheet_, 0, 2);
  sheet_.CellType(ui::grid::CellTypeButton);
  sheet_.TypeButtonColor(kMarkerColour);
  state_.CurrentScriptRegion = 1;

  address(sheet_, 1, 1);
  sheet_.Position(ui::grid::PositionTop);
  sheet_.Action(ui::grid::ActionGotoCell);
  // Must run after all texts are written, since the widths follow the longest text. Column 1 keeps
  // the width from InitScriptGrid.
  for (long c = 2; c <= sheet_.MaxCols(); ++c) sheet_.ColWidth(c, sheet_.MaxTextColWidth(c));
  address(sheet_, col, row);
  sheet_.Action(ui::grid::ActionActiveCell);
}

// Asked for once per button cell, so the message is added only if it is not there yet; a script of
// 50 regions reports a missing picture once. The empty path returned then leaves the button
// without one.
std::string ScriptGridLayout::buttonPicture() {
  const auto picture = cells::buttonPicture();
  if (std::filesystem::exists(picture)) return picture.string();
  const std::string missing = "The template button's picture " + picture.string() + " is missing.";
  if (std::find(problems_.begin(), problems_.end(), missing) == problems_.end()) problems_.push_back(missing);
  return {};
}

}  // namespace vornscript
