// The cell commit of the script object: an edited cell is stored in its line, and the rules of
// its field are applied to the line's cells: templates, function types and the running line.
#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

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
#include "ui/TabStrip.h"
#include "vorncore/ScriptHostPort.h"
#include "ScriptCells.h"
#include "vornscript/VornScript.h"

namespace vornscript {
namespace {

using ui::grid::Sheet;

using namespace cells;
constexpr int kAllSides = 15;
constexpr int kLeftSide = 1;
constexpr const char* kUnreadableTime =
    "Time format can not be converted to seconds.  Please correct input and try again.";

// The caption goes into the row above the function type, the value into the type's own row.
struct InlineOption {
  const char* caption;
  const char* value;
};

struct InlineOptions {
  const char* type;
  std::vector<InlineOption> options;
};

// The function types whose options are fixed here instead of coming from a template. "System" has
// an entry without options: it is still found, so its line is cleared and no templates are
// offered.
const std::vector<InlineOptions>& inlineOptions() {
  static const std::vector<InlineOptions> table = {
      {"ioSystem", {{"Aperture", "None"}, {"XRay", "Operate"}, {"Interlock", "Off"}}},
      {"label", {{"Label   ", ""}}},
      {"BLoop", {{"Destination", ""}, {"Criteria", ""}}},
      {"Neutralizer", {{"Flood  ", "Off"}}},
      {"Etch", {{"Etch   ", "Off"}, {"Rotation", "Off"}}},
      {"Xpause", {{"Label   ", ""}}},
      {"System", {}},
  };
  return table;
}

// The pointer stays valid because the table is static. Null sends changeFunctionType to the
// template branch.
const InlineOptions* inlineOptionsOf(const std::string& type) {
  for (const auto& entry : inlineOptions())
    if (ui::equalNoCase(entry.type, type)) return &entry;
  return nullptr;
}

std::string number(int n) { return std::to_string(n); }

// Works on the cell addressed last, so the caller addresses it first; the style and sides are
// drawn only by the action.
void border(Sheet& sheet, int style, int sides) {
  sheet.CellBorderStyle(style);
  sheet.CellBorderType(sides);
  sheet.Action(ui::grid::ActionSetBorder);
}

// Runs a step whose failure is passed over; false when it failed.
template <class Step>
bool passOver(Step step) {
  // Only std::exception is caught, and whatever the step did before it failed stays done.
  try {
    step();
    return true;
  } catch (const std::exception&) { return false; }
}

// To the nearest whole number, a half to the even neighbour.
double roundEven(double value) {
  // nearbyint follows the current rounding mode, so the mode is set for the call and then put
  // back. 2.5 gives 2 and 3.5 gives 4.
  const int mode = std::fegetround();
  std::fesetround(FE_TONEAREST);
  const double rounded = std::nearbyint(value);
  std::fesetround(mode);
  return rounded;
}

// The whole text must be a number, apart from trailing blanks: "12 " gives 12, while "12a" and an
// empty text give none.
std::optional<double> plainNumber(const std::string& s) {
  const char* begin = s.c_str();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  if (end == begin) return std::nullopt;
  while (*end == ' ') ++end;
  if (*end) return std::nullopt;
  return value;
}

}  // namespace

void VornScript::Xscript(ui::grid::SheetView* grid) {
  // The former sheet must stop calling into this object before another one is bound; null only
  // unbinds.
  if (OXscript) OXscript->sheet().notices = {};
  OXscript = grid;
  if (grid) bindGridNotices(grid->sheet());
}

// Marks the copy changed, moves to the marked region's line, applies the rule of the cell's field
// and then stores the text. A cell without an entry in ScriptCellProps ends the commit early.
void VornScript::CommitScriptCell(long Col, long Row) {
  auto lines = OExpListRS ? OExpListRS->Recordset() : nullptr;
  if (!OXscript || !lines) return;
  bool kept = passOver([&] { markShownCopyChanged(); });
  // Regions count from 1 and record positions from 0, so region 3 is position 2. This step runs
  // even when marking the copy failed, but either failure ends the commit.
  kept = passOver([&] {
           if (lines->AbsolutePosition() != grid_.CurrentScriptRegion - 1)
             lines->AbsolutePosition(grid_.CurrentScriptRegion - 1);
         }) &&
         kept;
  const auto found = grid_.ScriptCellProps.find(cellKey(Row, Col));
  if (!kept || found == grid_.ScriptCellProps.end()) return;
  auto& sheet = OXscript->sheet();
  // A copy, because the rules below erase and add entries in the map that holds it.
  const std::string field = found->second.BndFieldName;
  if (!field.empty()) {
    address(sheet, Col, Row);
    const std::string typed = sheet.Text();
    // Set by a rule that got as far as setting up templates; a failure of the final store is then
    // passed over, otherwise it reaches the caller.
    bool guarded = false;
    if (ui::equalNoCase(field, "funcname") && !typed.empty())
      guarded = applyTemplate(*lines, Col, Row, typed);
    else if (ui::equalNoCase(field, "functype"))
      guarded = changeFunctionType(*lines, Col, Row, field);
    else if (field.size() > 2 && ui::equalNoCase(field.substr(0, 2), "OV") && inscan)
      updateRunningLine(*lines, Col, Row, std::atoi(field.c_str() + 2));
    // The rules address other cells and finish their own edits, so the cell is addressed again and
    // a new edit is begun.
    auto store = [&] {
      for (long c = 2; c <= sheet.MaxCols(); ++c) sheet.ColWidth(c, sheet.MaxTextColWidth(c));
      address(sheet, Col, Row);
      lines->Edit();
      (*lines)[field] = com::Variant(sheet.Text());
      lines->Update();
    };
    if (guarded)
      passOver(store);
    else
      store();
  }
  sheet.EditMode(true);
}

// R is the region's third row, with the template name; the option captions stand in R-2 and the
// values in R-1, option n in column n+1. The option cells are blanked before the lookup, so a name
// without a template returns false with the cells empty and the line's fields unchanged.
bool VornScript::applyTemplate(dao::Recordset& line, long Col, long R, const std::string& name) {
  auto& sheet = OXscript->sheet();
  for (long c = 2; c <= kColumns; ++c)
    for (long row : {R - 1, R - 2}) {
      address(sheet, c, row);
      sheet.Text("");
      border(sheet, ui::grid::BorderStyleBlank, sheet.CellBorderType());
      sheet.Lock(true);
    }
  // The query is kept between commits and taken anew once the project database has changed.
  if (!qrytemplate_ || qrytemplateDb_ != remoteDb_) {
    qrytemplate_ = remoteDb_->QueryDefs("qrytemplate");
    qrytemplateDb_ = remoteDb_;
  }
  qrytemplate_->Parameters("tparm")->Value(com::Variant(name));
  auto chosen = qrytemplate_->OpenRecordset();
  if (chosen->Eof()) return false;
  // This edit stays open while the loop fills the option fields, and ends with the Update after
  // it.
  line.Edit();
  // Entries of the former template's options go, or a commit in such a cell would still find an OV
  // field. Column 1 holds the function type and is kept.
  std::erase_if(grid_.ScriptCellProps, [&](const auto& entry) {
    return (entry.second.Row == R - 1 || entry.second.Row == R - 2) && entry.second.Col > 1;
  });
  int copied = 0;
  for (int n = 1; n <= kMaxOptions; ++n) {
    const auto caption = chosen->Fields().find("o" + number(n));
    if (!caption || text(caption->Value()).empty()) {
      // The first empty caption ends the options, even if later ones are filled. The column after
      // the last option gets a left border: with three options n is 4 here, so that is column 5.
      if (copied > 0)
        for (long row : {R - 2, R - 1}) {
          address(sheet, n + 1, row);
          border(sheet, sheet.CellBorderStyle(), kLeftSide);
        }
      break;
    }
    ++copied;
    const std::string value = text((*chosen)["ov" + number(n)].Value());
    const bool marked = (*chosen)["s" + number(n)].Value().toBool();
    line["ov" + number(n)] = com::Variant(value);
    line["o" + number(n)] = caption->Value();
    address(sheet, n + 1, R - 1);
    sheet.Text(value);
    border(sheet, ui::grid::BorderStyleSolid, kAllSides);
    // The entry binds the cell to its field, so that a later edit of option 2 is stored in OV2.
    grid_.ScriptCellProps[cellKey(R - 1, n + 1)] = {static_cast<int>(R - 1), n + 1, true, marked, "OV" + number(n)};
    sheet.Lock(marked);
    sheet.ForeColor(marked ? vb::vbApplicationWorkspace : kBlack);
    line["P" + number(n)] = com::Variant(marked);
    address(sheet, n + 1, R - 2);
    sheet.Text(text(caption->Value()));
    sheet.BackColor(kWhite);
    border(sheet, ui::grid::BorderStyleSolid, kAllSides);
    sheet.Lock(true);
  }
  passOver([&] {
    address(sheet, Col, R);
    line["funcName"] = com::Variant(sheet.Text());
    line["Rows"] = com::Variant(short{2});
    line["Cols"] = com::Variant(static_cast<short>(copied));
    line.Update();
  });
  std::string defaultName;
  // The function type stands one row above the name, and its templates become the name cell's
  // list.
  passOver([&] {
    address(sheet, 1, R - 1);
    offerTemplates(R, sheet.Text(), defaultName);
  });
  passOver([&] {
    address(sheet, 1, R);
    sheet.Lock(false);
    sheet.CellType(ui::grid::CellTypeComboBox);
    sheet.TypeMaxEditLen(22);
    const auto funcName = line["funcName"].Value();
    sheet.Text(funcName.isNull() ? defaultName : funcName.toString());
    sheet.BackColor(kWhite);
    sheet.CellBorderColor(kBlack);
    border(sheet, ui::grid::BorderStyleSolid, kAllSides);
  });
  passOver([&] {
    address(sheet, 2, R);
    sheet.Lock(false);
    sheet.CellType(ui::grid::CellTypeButton);
    const auto picture = cells::buttonPicture();
    sheet.TypeButtonPicture(std::filesystem::exists(picture) ? picture.string() : std::string());
    sheet.TypeMaxEditLen(4);
    sheet.TypeButtonColor(kButtonGrey);
    sheet.CellBorderColor(kBlack);
    border(sheet, ui::grid::BorderStyleSolid, kAllSides);
  });
  return true;
}

// Each name is followed by a tab, as the combo box list is built. The default is the last row
// flagged so, else the first row: A, B (flagged) and C give B. Without rows both the list and the
// default are empty.
void VornScript::offerTemplates(long R, const std::string& type, std::string& defaultName) {
  auto query = remoteDb_->QueryDefs("qrytemplateSet");
  query->Parameters("tparm")->Value(com::Variant(type));
  std::string list;
  std::string first;
  defaultName.clear();
  for (auto rows = query->OpenRecordset(); !rows->Eof(); rows->MoveNext()) {
    const std::string name = text((*rows)["templateName"].Value());
    if (list.empty()) first = name;
    list += name + "\t";
    if ((*rows)["default"].Value().toBool()) defaultName = name;
  }
  if (defaultName.empty()) defaultName = first;
  auto& sheet = OXscript->sheet();
  address(sheet, 1, R);
  sheet.TypeComboBoxList(list);
}

// R is the region's second row, with the function type. A type of the fixed table gets its options
// written at once; any other type is stored first, then its templates are offered and the default
// one is committed.
bool VornScript::changeFunctionType(dao::Recordset& line, long Col, long R, const std::string& field) {
  auto& sheet = OXscript->sheet();
  address(sheet, 1, R);
  const std::string type = sheet.Text();
  if (const InlineOptions* fixed = inlineOptionsOf(type)) {
    line.Edit();
    sheet.Col(2);
    sheet.Row(R - 1);
    sheet.Col2(sheet.MaxCols());
    sheet.Row2(R);
    // Block mode makes the lock and the clear act on the whole range from column 2 in both option
    // rows; it is switched off before single cells are addressed again.
    sheet.BlockMode(true);
    sheet.Lock(true);
    sheet.Action(ui::grid::ActionClear);
    sheet.BlockMode(false);
    // All twenty pairs become Null, so that no option of the former type remains beyond the new
    // ones.
    for (int n = 1; n <= kMaxOptions; ++n) {
      line["o" + number(n)] = com::Variant();
      line["ov" + number(n)] = com::Variant();
    }
    // The template name and its button have no use for a fixed type, so both cells become locked,
    // empty text cells.
    for (long c : {1, 2}) {
      address(sheet, c, R + 1);
      sheet.Text("");
      sheet.CellType(ui::grid::CellTypeText);
      sheet.CellBorderStyle(ui::grid::BorderStyleSolid);
      sheet.Action(ui::grid::ActionSetBorder);
      sheet.Lock(true);
    }
    address(sheet, Col, R);
    line[field] = com::Variant(sheet.Text());
    line["funcName"] = com::Variant(std::string());
    line.Update();
    std::erase_if(grid_.ScriptCellProps,
                  [&](const auto& entry) { return entry.second.Row == R && entry.second.Col > 1; });
    int n = 0;
    for (const auto& option : fixed->options) {
      ++n;
      PutInlineOption(line, R, n + 1, option.caption, option.value, n);
    }
    return false;
  }
  address(sheet, Col, R);
  if (line.AbsolutePosition() != grid_.CurrentScriptRegion - 1) line.AbsolutePosition(grid_.CurrentScriptRegion - 1);
  line.Edit();
  line[field] = com::Variant(sheet.Text());
  line.Update();
  if (type.empty()) return false;
  std::string defaultName;
  // offerTemplates expects the row of the template name, one below the type.
  offerTemplates(R + 1, type, defaultName);
  // Without this entry the nested commit below would find no field for the name cell and return
  // without storing.
  passOver([&] {
    address(sheet, 1, R + 1);
    const std::string key = cellKey(R + 1, 1);
    if (!grid_.ScriptCellProps.count(key))
      grid_.ScriptCellProps[key] = {static_cast<int>(R + 1), 1, false, sheet.Lock(), "funcname",
                                    line["funcName"].Type(), 1};
  });
  // Committing the name runs applyTemplate, which fills in the options; that path does not come
  // back here, so the nesting ends after one level. A name cell that already shows the default is
  // left alone.
  passOver([&] {
    address(sheet, 1, R + 1);
    if (defaultName == sheet.Text()) return;
    sheet.TypeMaxEditLen(60);
    sheet.Text(defaultName);
    CommitScriptCell(1, R + 1);
  });
  return true;
}

// Here R is the value row and R-1 the caption row. Each call opens and finishes its own edit of
// the line, so the caller must have completed its edit before.
void VornScript::PutInlineOption(dao::Recordset& line, long R, long c, const std::string& caption,
                                 const std::string& value, int n) {
  auto& sheet = OXscript->sheet();
  address(sheet, c, R - 1);
  sheet.Text(caption);
  line.Edit();
  line["o" + number(n)] = com::Variant(caption);
  sheet.BackColor(kWhite);
  sheet.ColWidth(c, sheet.MaxTextColWidth(c));
  border(sheet, ui::grid::BorderStyleSolid, kAllSides);
  sheet.Lock(true);
  address(sheet, c, R);
  border(sheet, ui::grid::BorderStyleSolid, kAllSides);
  sheet.BackColor(kWhite);
  grid_.ScriptCellProps[cellKey(R, c)] = {static_cast<int>(R), static_cast<int>(c), true, false, "OV" + number(n)};
  sheet.CellType(ui::grid::CellTypeText);
  sheet.TypeMaxEditLen(60);
  sheet.Text(value);
  line["ov" + number(n)] = com::Variant(value);
  // Cols only grows, with Null counting as 0: from 1, the second option raises it to 2, while a 5
  // stays 5.
  const auto cols = line["Cols"].Value();
  if ((cols.isNull() ? 0 : cols.toLong()) < n) line["Cols"] = com::Variant(static_cast<short>(n));
  sheet.Lock(false);
  line.Update();
}

// While a run is on, the line of the Last Run copy that is running passes a changed scan count,
// time or etch time to the run engine.
void VornScript::updateRunningLine(dao::Recordset& line, long Col, long Row, int n) {
  // Both the copy and the line number must match; an edit of any other line is stored without
  // reaching the engine.
  const auto lastRun = copies().headId(CopyType::LastRun);
  if (!lastRun || line["experimentlink"].Value().toLong() != *lastRun) return;
  if (line["Sort"].Value().toLong() != host_.ScriptLineNumber()) return;
  auto& sheet = OXscript->sheet();
  address(sheet, Col, Row);
  std::string typed = sheet.Text();
  // A failure here leaves the commit before the store, so an unreadable time is not written to the
  // line. The accepted range is 0 to below 2147483648, after rounding.
  auto seconds = [&] {
    bool error = false;
    std::string message;
    const double value = roundEven(host_.Time_Sec_Convert(typed, error, message));
    if (error) throw std::runtime_error(message.empty() ? kUnreadableTime : message);
    if (value >= 2147483648.0 || value < 0) throw std::runtime_error(kUnreadableTime);
    return value;
  };
  // Field ov2 takes its meaning from the caption in o2, and other captions pass nothing on.
  const std::string caption = text(line["o" + number(n)].Value());
  if (ui::equalNoCase(caption, "Scans/Time")) {
    // A colon marks a time, which is passed in seconds; otherwise a plain number is a scan count,
    // so "12.5" passes 12. Text that is neither changes nothing in the engine but is still stored.
    if (typed.find(':') != std::string::npos) {
      const long total = static_cast<long>(seconds());
      host_.TotalDwell(total);
      if (host_.IsScanned()) {
        host_.nscans(total);
        host_.nscansFncTis(true);
      }
    } else if (const auto count = plainNumber(typed)) {
      const double scans = roundEven(*count);
      if (scans < std::numeric_limits<short>::min() || scans > std::numeric_limits<short>::max())
        throw std::runtime_error(kUnreadableTime);
      host_.nscans(static_cast<long>(scans));
    }
  } else if (ui::equalNoCase(caption, "Etch")) {
    host_.AdjEtchSec(seconds());
  }
}

}  // namespace vornscript
