/*
 * Lays out recipe lines in a Sheet and checks the cells' text, type, lock and list together with
 * the state that the layout fills. layOut() stores the lines as a new recipe, opens them through a
 * parameter query into shown and hands that recordset to ScriptGridLayout; layOutAgain() repeats
 * only the last step. The sheet and the state live through a whole test, so a second layout meets
 * what the first left behind, and several tests depend on that. Only the last test draws the sheet
 * in a view.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <set>

#include "QtApplication.h"
#include "vornscripttesting/ScriptDatabases.h"
#include "grid/Sheet.h"
#include "grid/SheetView.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "vornscript/ScriptGrid.h"

namespace vornscript {
namespace {

using test::Line;
using ui::grid::Sheet;

// Tabs part the entries; the expected lists add one more, since the sheet's combo list also ends
// in a tab.
constexpr char kFunctionTypes[] =
    "IOcontrol\tUnscanned\tScanned\tSurvey\tResHi\tDepth Profile\tHiSen\tiosystem\tEtch\tNeutralizer\tLabel\t"
    "XPause\tPT M\tBLoop";

// The lines of the recipe "Steel"/"Depth" of the project database, as the data control holds them.
class ScriptGridLayoutTest : public test::ScriptDatabasesTest {
 protected:
  // The Survey names are stored out of alphabetical order and Etch has a template too, so the
  // expected list of narrow and wide shows both the sorting and the choice by type.
  ScriptGridLayoutTest() {
    for (const char* name : {"wide", "narrow"}) addTemplate("Survey", name);
    addTemplate("Etch", "slow");
  }

  void addTemplate(const char* type, const char* name) {
    auto templates = projectDb->OpenRecordset("tblTemplate");
    templates->AddNew();
    (*templates)["TemplateType"] = com::Variant(type);
    (*templates)["templateName"] = com::Variant(name);
    templates->Update();
  }

  void layOut(const std::vector<Line>& lines) {
    const long head = addRecipe(*programDb, "Steel", "Depth " + std::to_string(++recipes), lines);
    auto query = programDb->QueryDefs("qryExplistByExperiment");
    // The parameter picks the head whose lines are shown, so it must be set before the query is
    // opened.
    query->Parameters("eparm")->Value(com::Variant(head));
    shown = query->OpenRecordset();
    layOutAgain();
  }
  void layOutAgain() { ScriptGridLayout(sheet, state).layOut(*programDb, shown.get(), projectDb.get()); }

  // Cells are named column first here and in the Sheet, but row first in cellKey: column 3, row 8
  // is R8C3.
  const std::string& textAt(long col, long row) const { return sheet.textAt(col, row); }
  const ui::grid::CellStyle& styleAt(long col, long row) const { return sheet.styleAt(col, row); }
  std::set<std::string> keys() const {
    std::set<std::string> found;
    for (const auto& [key, prop] : state.ScriptCellProps) found.insert(key);
    return found;
  }
  // Every cell's text and style.
  std::vector<std::pair<std::string, ui::grid::CellStyle>> cells() const {
    std::vector<std::pair<std::string, ui::grid::CellStyle>> all;
    for (long row = 0; row <= sheet.MaxRows(); ++row)
      for (long col = 0; col <= sheet.MaxCols(); ++col) all.emplace_back(textAt(col, row), styleAt(col, row));
    return all;
  }

  Sheet sheet;
  ScriptGridState state;
  std::shared_ptr<dao::Recordset> shown;
  int recipes = 0;
};

// Scans in the first line is marked, the second line has an empty function name, and in the third
// the value "lost" stands under a null caption, so neither may appear in the grid.
const std::vector<Line> kThreeLines = {
    {"Survey", "wide", {"Scans", "Step"}, {"2", "1.0"}, {true, false}},
    {"IOSystem", "", {"Aperture"}, {"1"}},
    {"ResHi", "C 1s", {std::nullopt, "Pass"}, {"lost", "20"}},
};

TEST_F(ScriptGridLayoutTest, ThreeLinesGiveThreeRegionsTheEndLineAndTheMarker) {
  layOut(kThreeLines);
  EXPECT_EQ(sheet.MaxCols(), 25);
  EXPECT_EQ(sheet.MaxRows(), 10);
  EXPECT_EQ(state.ScriptRegionCount, 3);
  EXPECT_EQ(state.CurrentScriptRegion, 1);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(state.regions[k].FirstRow, 3 * k - 2);
  EXPECT_EQ(state.regions[4].FirstRow, 0);
  EXPECT_EQ(state.LaidOutExperimentLink, shown->Fields("experimentlink")->Value().toString());

  // Row headers: the region numbers, one space elsewhere; the marker on row 2.
  for (long row = 1; row <= 10; ++row)
    EXPECT_EQ(textAt(0, row), row == 1 ? "1" : row == 4 ? "2" : row == 7 ? "3" : " ") << row;
  EXPECT_EQ(styleAt(0, 2).type, ui::grid::CellTypeButton);
  EXPECT_EQ(styleAt(0, 2).buttonColour, kMarkerColour);
  EXPECT_EQ(textAt(6, 10), "END");
  EXPECT_FALSE(styleAt(1, 10).lock);
  EXPECT_EQ(sheet.ActiveCol(), 1);
  EXPECT_EQ(sheet.ActiveRow(), 2);

  struct Cell {
    long col, row;
    std::string text;
    ui::grid::CellType type;
    bool lock;
    std::string list;
  };
  // A region's three rows hold the captions, the values, and the function name with its template
  // button. The marked option at column 2, row 2 is locked while its neighbour is not. IOSystem
  // has a locked blank in row 6 instead of a list, and ResHi's list is empty, as the fixture adds
  // no template of that type.
  const Cell golden[] = {
      {1, 1, "Function", ui::grid::CellTypeText, true, ""},
      {1, 2, "Survey", ui::grid::CellTypeComboBox, false, kFunctionTypes + std::string("\t")},
      {1, 3, "wide", ui::grid::CellTypeComboBox, false, "narrow\twide\t"},
      {2, 3, "", ui::grid::CellTypeButton, false, ""},
      {5, 3, "", ui::grid::CellTypeText, true, ""},
      {2, 1, "Scans", ui::grid::CellTypeText, true, ""},
      {2, 2, "2", ui::grid::CellTypeText, true, ""},
      {3, 2, "1.0", ui::grid::CellTypeText, false, ""},
      {1, 5, "IOSystem", ui::grid::CellTypeComboBox, false, kFunctionTypes + std::string("\t")},
      {2, 5, "1", ui::grid::CellTypeText, false, ""},
      {1, 6, "", ui::grid::CellTypeText, true, ""},
      {2, 6, "", ui::grid::CellTypeText, true, ""},
      {2, 7, "", ui::grid::CellTypeText, true, ""},
      {2, 8, "", ui::grid::CellTypeText, true, ""},
      {3, 8, "20", ui::grid::CellTypeText, false, ""},
      {1, 9, "C 1s", ui::grid::CellTypeComboBox, false, ""},
  };
  for (const auto& c : golden) {
    SCOPED_TRACE(cellKey(c.row, c.col));
    EXPECT_EQ(textAt(c.col, c.row), c.text);
    EXPECT_EQ(styleAt(c.col, c.row).type, c.type);
    EXPECT_EQ(styleAt(c.col, c.row).lock, c.lock);
    // TypeComboBoxList reads the cell that Col and Row point at, so both are set first.
    sheet.Col(c.col);
    sheet.Row(c.row);
    EXPECT_EQ(sheet.TypeComboBoxList(), c.list);
  }
  EXPECT_EQ(styleAt(2, 2).fore, vb::vbApplicationWorkspace) << "a marked option";
  EXPECT_EQ(styleAt(3, 2).fore, 0);
  EXPECT_EQ(styleAt(2, 3).buttonPicture, (fs::programFolder() / "pencil.BMP").string());

  std::set<std::string> expected;
  // The regions starting at rows 1 and 7 have properties for columns 1 to 19 of their third row;
  // the IOSystem region at row 4 has none there. R8C2 is absent as well, because its caption is
  // null.
  for (int first : {1, 7}) {
    expected.insert({cellKey(first, 1), cellKey(first + 1, 1)});
    for (int col = 1; col <= 19; ++col) expected.insert(cellKey(first + 2, col));
  }
  expected.insert({cellKey(4, 1), cellKey(5, 1), cellKey(2, 2), cellKey(2, 3), cellKey(5, 2), cellKey(8, 3)});
  EXPECT_EQ(keys(), expected);
  const Fprop& marked = state.ScriptCellProps.at("R2C2");
  EXPECT_EQ(marked.BndFieldName, "OV1");
  EXPECT_FALSE(marked.Locked) << "the cell is locked, its property is not";
  EXPECT_EQ(marked.LineNum, 1);
  // Option n is in column n+1, and the null caption of option 1 does not shift option 2, which
  // stays bound to OV2.
  EXPECT_EQ(state.ScriptCellProps.at("R8C3").BndFieldName, "OV2");
  EXPECT_EQ(state.ScriptCellProps.at("R5C1").BndFieldName, "funcType");
  EXPECT_EQ(state.ScriptCellProps.at("R5C1").XFtype, 1);
}

TEST_F(ScriptGridLayoutTest, EachRegionEntryHoldsItsLineAndItsOptionColumns) {
  std::vector<Line> lines = kThreeLines;
  // This line has one caption but Cols 4, so its bound is 4+3 = 7, where counting captions would
  // give 4.
  lines.push_back({"Survey", "narrow", {"Scans"}, {"3"}, {}, 4});
  layOut(lines);
  ASSERT_EQ(state.ScriptRegionCount, 4);
  int lastCol = 0;
  for (const auto& entry : state.layout) lastCol = std::max(lastCol, entry.col);
  // A clone has its own position, so walking it leaves shown where it was.
  auto line = shown->Clone();
  line->MoveFirst();
  for (int k = 1; k <= 4; ++k, line->MoveNext()) {
    const ScriptRegionEntry& region = state.regions[k];
    EXPECT_EQ(region.ID, line->Fields("ID")->Value().toLong()) << k;
    EXPECT_EQ(region.FirstRow, 3 * k - 2) << k;
    EXPECT_EQ(region.RowSpan, 2) << k;
    EXPECT_EQ(region.LastCol, lastCol) << k;
    EXPECT_EQ(region.FirstOptionCol, 2) << k;
    EXPECT_EQ(region.OptionColBound, line->Fields("Cols")->Value().toLong() + 3) << k;
    EXPECT_EQ(region.CellMap, decltype(region.CellMap){}) << k;
  }
  EXPECT_EQ(state.regions[4].OptionColBound, 7) << "Cols, not the number of captions";

  // With one line after four, entries 2 to 4 must be cleared, or they would still point at rows
  // that are gone.
  layOut({lines[0]});
  EXPECT_EQ(state.ScriptRegionCount, 1);
  for (int k = 2; k <= 4; ++k) {
    EXPECT_EQ(state.regions[k].ID, 0) << k;
    EXPECT_EQ(state.regions[k].FirstRow, 0) << k;
    EXPECT_EQ(state.regions[k].OptionColBound, 0) << k;
  }
}

// The second layout runs over a filled sheet and state, so cells or keys that it added instead of
// replacing would show up as a difference.
TEST_F(ScriptGridLayoutTest, LayingOutTwiceGivesTheSameGrid) {
  layOut(kThreeLines);
  const auto first = cells();
  const auto firstKeys = keys();
  layOutAgain();
  EXPECT_EQ(cells(), first);
  EXPECT_EQ(keys(), firstKeys);
}

// No lines means no end line either: MaxRows is 0, not 3*0+1 = 1. The link keeps the earlier
// script's value, and ReDraw must be on at the end so that the sheet goes on painting.
TEST_F(ScriptGridLayoutTest, AnEmptyScriptLeavesTheResetGridAndTheEarlierLink) {
  layOut(kThreeLines);
  const auto link = state.LaidOutExperimentLink;
  layOut({});
  EXPECT_EQ(sheet.MaxRows(), 0);
  EXPECT_EQ(state.ScriptRegionCount, 0);
  EXPECT_TRUE(state.ScriptCellProps.empty());
  EXPECT_EQ(state.LaidOutExperimentLink, link);
  EXPECT_TRUE(sheet.ReDraw());
}

TEST_F(ScriptGridLayoutTest, BeyondTheGridsBoundsTheScriptIsShownAsFarAsItFitsAndSaidSo) {
  struct Case {
    const char* what;
    int lines;
    int cols;
    std::vector<std::string> told;
    long rows;
  };
  // 256 regions take 3*256+1 = 769 rows, and a 257th line brings a message but no further row.
  const Case cases[] = {
      {"256 lines", 256, 1, {}, 769},
      {"257 lines", 257, 1, {"The script has more than 256 regions; the first 256 are shown."}, 769},
      {"21 options", 1, 21, {"Region 1 has 21 options; the first 20 are shown."}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Line line{"Survey", "wide", {}, {}};
    line.cols = c.cols;
    // Captions and values stop at kMaxOptions while cols keeps the full 21, so the number in the
    // message comes from cols.
    for (int n = 1; n <= std::min(c.cols, kMaxOptions); ++n) {
      line.captions.push_back("o" + std::to_string(n));
      line.values.push_back(std::to_string(n));
    }
    ui::ScriptedDialogs dialogs;
    for (const auto& text : c.told) dialogs.expectMsgBox(text, ui::vbOK);
    layOut(std::vector<Line>(static_cast<std::size_t>(c.lines), line));
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(sheet.MaxRows(), c.rows);
    EXPECT_EQ(textAt(6, c.rows), "END");
    // Option 20 is in column 21, so column 22 stays blank even with 21 options.
    EXPECT_EQ(textAt(21, 2), c.cols >= 20 ? "20" : "");
    EXPECT_EQ(textAt(22, 2), "");
  }
}

TEST_F(ScriptGridLayoutTest, AMissingPictureIsSaidAndTheButtonsLaidOutWithoutIt) {
  std::filesystem::remove(fs::programFolder() / "pencil.BMP");
  ui::ScriptedDialogs dialogs;
  // Rows 3 and 9 both have a template button, yet the message is expected once.
  dialogs.expectMsgBox(
      "The template button's picture " + (fs::programFolder() / "pencil.BMP").string() + " is missing.", ui::vbOK);
  layOut(kThreeLines);
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(styleAt(2, 9).type, ui::grid::CellTypeButton);
  EXPECT_EQ(textAt(6, 10), "END");
}

TEST_F(ScriptGridLayoutTest, TheViewShowsTheLayout) {
  // Qt needs the application object before a widget is made.
  test::application();
  layOut(kThreeLines);
  ui::grid::SheetView view(sheet);
  view.resize(900, 400);
  view.show();
  QApplication::processEvents();
  const QImage image = view.grab().toImage();
  // Three pixels in from the bottom right corner, the sample falls on the cell's background and
  // not on its border.
  auto inside = [&](long col, long row) { return view.cellRect(col, row).bottomRight() - QPoint(3, 3); };
  EXPECT_EQ(image.pixelColor(inside(5, 3)), QColor(192, 192, 192)) << "the grey band";
  EXPECT_EQ(image.pixelColor(inside(1, 2)), QColor(255, 255, 255)) << "the function type";
  EXPECT_EQ(image.pixelColor(inside(3, 2)), QColor(255, 255, 255)) << "an option value";
}

}  // namespace
}  // namespace vornscript
