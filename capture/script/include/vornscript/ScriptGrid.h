#pragma once
// The script grid: every line of the shown script is a region of three grid rows, laid out from
// the stored layout entries and the line's own options, with the region numbers in the header
// column, a yellow marker on the current region and an end line with "END" in column 6.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vb/Colours.h"

namespace dao {
class Database;
class Recordset;
}  // namespace dao

namespace ui::grid {
class Sheet;
}

namespace vornscript {

// One row of qryGetOrderInsert: where a cell of every region goes and what it shows.
struct ScriptGridLayoutEntry {
  long id = 0;
  std::string fname;
  int row = 0;
  int col = 0;
  std::string bndField;
  std::string caption;
  int capRow = 0;
  int capCol = 0;
  int capBorder = 0;
  vb::Colour capColor = 0;
  vb::Colour fieldColor = 0;
  int fieldBorder = 0;
  int fieldEnabled = 0;
  int fieldType = 0;
  int wr = 0;
  int rowCnt = 0;
  std::string ddList;
};

struct ScriptRegionEntry {
  long ID = 0;
  int FirstRow = 0;
  int LastCol = 0;
  int RowSpan = 0;
  int FirstOptionCol = 0;
  int OptionColBound = 0;
  // Left 0 by the layout.
  std::array<std::int16_t, 201> CellMap{};
};

// What a laid-out cell shows.
struct Fprop {
  int Row = 0;
  int Col = 0;
  bool Enabled = false;
  bool Locked = false;
  std::string BndFieldName;
  int RSFtype = 0;
  int XFtype = 0;
  int LineNum = 0;
  long RSCntID = 0;
};

constexpr int kMaxLayoutEntries = 21;
constexpr int kMaxRegions = 256;
constexpr int kMaxOptions = 20;
constexpr int kColumns = 25;
constexpr vb::Colour kMarkerColour = 0x00FFFF;
constexpr vb::Colour kFormerMarkerColour = 0xC0C0C0;

// "R{row}C{col}".
std::string cellKey(long row, long col);

// The grid's state, replaced by each layout; the layout entries are read once.
struct ScriptGridState {
  std::vector<ScriptGridLayoutEntry> layout;
  int ScriptGridLayoutCount() const { return static_cast<int>(layout.size()); }
  std::array<ScriptRegionEntry, kMaxRegions + 1> regions{};
  int ScriptRegionCount = 0;
  int CurrentScriptRegion = 0;
  std::string LaidOutExperimentLink;
  std::map<std::string, Fprop> ScriptCellProps;
};

class ScriptGridLayout {
 public:
  ScriptGridLayout(ui::grid::Sheet& sheet, ScriptGridState& state);

  // Lays the grid out for `lines` (read through a clone; may be null), the template lists
  // from `templates` (may be null: no templates). The entries are read from `programDb` the
  // first time. A script beyond the grid's bounds is told through the dialog service and shown
  // as far as it fits.
  void layOut(dao::Database& programDb, dao::Recordset* lines, dao::Database* templates);

 private:
  void LoadScriptGridLayout(dao::Database& programDb);
  void InitScriptGrid();
  void layOutRegion(dao::Recordset& line, int k, dao::Database* templates);
  // Lays out the entry's cell; false when the region's third row is left out.
  void layOutEntry(const ScriptGridLayoutEntry& entry, dao::Recordset& line, int k, int first, dao::Database* templates,
                   bool& withoutTemplates);
  void layOutOptions(dao::Recordset& line, int k, int first);
  void setBorder(long col, long row, int sides, vb::Colour back);
  void setTemplateList(long row, dao::Database* templates);
  void finish(long col, long row);
  std::string buttonPicture();

  ui::grid::Sheet& sheet_;
  ScriptGridState& state_;
  std::vector<std::string> problems_;
  std::map<std::string, std::string> templateLists_;
};

}  // namespace vornscript
