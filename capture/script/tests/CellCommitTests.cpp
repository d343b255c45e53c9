#include <gtest/gtest.h>

#include <QMetaObject>

#include "QtApplication.h"
#include "vornscripttesting/ScriptDatabases.h"
#include "dao/Field.h"
#include "ui/Form.h"
#include "ui/Forms.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "ui/Twips.h"
#include "vornscript/TemplateEditorForm.h"
#include "vorncoretesting/RecordingPorts.h"
#include "vornscript/VornScript.h"
#include "vornscripttesting/ScriptForm.h"

namespace vornscript {
namespace {

using test::Line;
using Texts = std::vector<std::string>;

// A row for tblTemplate. The marks go to s1…, and once the template is applied they turn up as P1…
// in the recipe line and as locked cells.
struct Template {
  std::string type;
  std::string name;
  std::vector<std::string> captions;  // o1…; "" left empty
  std::vector<std::string> values;
  std::vector<bool> marked = {};
  bool isDefault = false;
};

void addTemplate(dao::Database& db, const Template& t) {
  auto rs = db.OpenRecordset("tblTemplate");
  rs->AddNew();
  (*rs)["TemplateType"] = com::Variant(t.type);
  (*rs)["templateName"] = com::Variant(t.name);
  // An empty caption is skipped, so its field keeps what a new row has; values are written even
  // when empty.
  for (std::size_t i = 0; i < t.captions.size(); ++i)
    if (!t.captions[i].empty()) (*rs)["o" + std::to_string(i + 1)] = com::Variant(t.captions[i]);
  for (std::size_t i = 0; i < t.values.size(); ++i) (*rs)["ov" + std::to_string(i + 1)] = com::Variant(t.values[i]);
  for (std::size_t i = 0; i < t.marked.size(); ++i) (*rs)["s" + std::to_string(i + 1)] = com::Variant(t.marked[i]);
  (*rs)["default"] = com::Variant(t.isDefault);
  rs->Update();
}

// A two-line recipe in the Normal copy on the form; the project database has templates of
// "Survey" (default "Wide") and "HiSen" (no default).
class CellCommitTest : public test::ScriptDatabasesTest, private test::WithApplication {
 protected:
  CellCommitTest() {
    // The script needs its controls and both databases before load, and the recipe must already be
    // in the project database, because load looks it up there by name.
    form.bind(script, programDb);
    script.RemoteDB(projectDb);
    for (const Template& t :
         {Template{
              "Survey", "Three", {"Scans", "Pass", "Region", "", "Late"}, {"5", "20", "C 1s", "", "x"}, {false, true}},
          Template{"Survey", "Wide", {"Scans"}, {"1"}, {}, true}, Template{"HiSen", "Hi A", {"Sweeps"}, {"9"}},
          Template{"HiSen", "Hi B", {"Other"}, {"1"}}})
      addTemplate(*projectDb, t);
    addRecipe(*projectDb, "Steel", "Depth",
              {{"Survey", "Wide", {"Scans/Time", "Etch", "Pass"}, {"1", "10", "20"}, {}, 6},
               {"Etch", "", {"Etch   ", "Rotation"}, {"Off", "Off"}}});
    load();
  }

  // A fatal assertion returns from its function, which GoogleTest does not allow in a constructor,
  // hence this separate void method.
  void load() {
    ASSERT_TRUE(script.LoadScriptType(projectPath.string(), "Steel", "Depth", true, std::nullopt, "Normal"));
  }
  // The operator types into a cell of line k (0: function type, 1: template name, n ≥ 2: value of option n − 1).
  bool type(int k, long col, long rowInRegion, const std::string& text) {
    script.moverecord(k);
    return form.sheet.typeText(col, 3 * k - 2 + rowInRegion, text);
  }
  // Reads the stored line, not the grid, from whichever copy the form shows. The recordset starts
  // on its first row, so moving by k − 1 reaches line k.
  std::string field(int k, const std::string& name) {
    auto lines = programDb->OpenRecordset(
        "SELECT * FROM tblExpList WHERE experimentlink = " + std::to_string(shownHead()) + " ORDER BY Sort");
    lines->Move(k - 1);
    const auto value = (*lines)[name].Value();
    return value.isNull() ? "Null" : value.toString();
  }
  long shownHead() const { return form.ExperimentRS.Recordset()->Fields("ID")->Value().toLong(); }
  // Texts of columns 2…last of a grid row.
  Texts rowTexts(long row, long last) {
    Texts texts;
    for (long c = 2; c <= last; ++c) texts.push_back(form.sheet.textAt(c, row));
    return texts;
  }
  bool dirty() { return WorkingCopies(programDb).headField(CopyType::Normal, "IsDirty")->toBool(); }

  // Must be declared before script, which is constructed from it.
  vorncore::testing::RecordingScriptHost host;
  VornScript script{host};
  testing::ScriptForm form;
};

TEST_F(CellCommitTest, ATemplateFillsTheLineUpToItsFirstEmptyCaption) {
  ASSERT_TRUE(type(1, 1, 2, "Three"));
  // The fourth caption of "Three" is empty, so the line ends after three options: "Late" and its
  // value, though present in the template, do not appear, and Cols becomes 3.
  EXPECT_EQ(rowTexts(1, 6), (Texts{"Scans", "Pass", "Region", "", ""}));
  EXPECT_EQ(rowTexts(2, 6), (Texts{"5", "20", "C 1s", "", ""}));
  EXPECT_FALSE(form.sheet.styleAt(2, 2).lock);
  EXPECT_TRUE(form.sheet.styleAt(3, 2).lock) << "a marked option is locked";
  EXPECT_EQ(form.sheet.styleAt(3, 2).fore, vb::vbApplicationWorkspace);
  EXPECT_EQ(form.sheet.styleAt(2, 2).fore, 0u);
  // The three options fill columns 2 to 4; column 5 is the first one beyond them, and its left
  // border closes the region.
  EXPECT_EQ(form.sheet.styleAt(5, 1).border.sides, ui::grid::BorderLeft) << "the closing edge";
  EXPECT_EQ(form.sheet.styleAt(5, 2).border.sides, ui::grid::BorderLeft);
  EXPECT_EQ(form.sheet.styleAt(4, 2).border.sides, 15);
  for (const auto& [name, want] : std::vector<std::pair<std::string, std::string>>{{"funcName", "Three"},
                                                                                   {"Rows", "2"},
                                                                                   {"Cols", "3"},
                                                                                   {"o1", "Scans"},
                                                                                   {"ov3", "C 1s"},
                                                                                   {"P1", "False"},
                                                                                   {"P2", "True"},
                                                                                   {"o5", "Null"}})
    EXPECT_EQ(field(1, name), want) << name;
  const auto& props = script.gridState().ScriptCellProps;
  // cellKey takes the row first, while styleAt and textAt take the column first: this is row 2,
  // column 3, the cell of the second option.
  EXPECT_EQ(props.at(cellKey(2, 3)).BndFieldName, "OV2");
  EXPECT_TRUE(props.at(cellKey(2, 3)).Locked);
  EXPECT_FALSE(props.count(cellKey(2, 5))) << "the option cells beyond the template have no properties";
  EXPECT_EQ(form.sheet.styleAt(1, 3).comboList, (std::vector<std::string>{"Three", "Wide"}));
  EXPECT_EQ(field(2, "funcType"), "Etch") << "the other line is untouched";
  EXPECT_TRUE(dirty());
}

TEST_F(CellCommitTest, AnUnknownTemplateEmptiesTheCellsAndKeepsTheLinesOptions) {
  ASSERT_TRUE(type(1, 1, 2, "Nothing"));
  EXPECT_EQ(rowTexts(1, 4), (Texts{"", "", ""}));
  EXPECT_EQ(rowTexts(2, 4), (Texts{"", "", ""}));
  EXPECT_TRUE(form.sheet.styleAt(2, 2).lock);
  EXPECT_EQ(field(1, "funcName"), "Nothing");
  // Only the name has been stored. Captions and Cols still come from the recipe, although the grid
  // now shows empty cells.
  EXPECT_EQ(field(1, "o1"), "Scans/Time");
  EXPECT_EQ(field(1, "Cols"), "6");
}

TEST_F(CellCommitTest, ChangingTheFunctionTypeReformsTheLine) {
  struct Case {
    const char* type;
    Texts captions;  // columns 2…4 of the caption row
    Texts values;
    const char* funcName;
    const char* cols;
    const char* o1;
  };
  // Types are recognised whatever their case but stored as typed, as "iosystem" shows. Fixed types
  // bring their own captions and leave Cols at the recipe's 6. HiSen takes its options from a
  // template; as none is marked default, the first, "Hi A", is used and Cols becomes 1.
  const Case cases[] = {
      {"Etch", {"Etch   ", "Rotation", ""}, {"Off", "Off", ""}, "", "6", "Etch   "},
      {"System", {"", "", ""}, {"", "", ""}, "", "6", "Null"},
      {"iosystem", {"Aperture", "XRay", "Interlock"}, {"None", "Operate", "Off"}, "", "6", "Aperture"},
      {"LABEL", {"Label   ", "", ""}, {"", "", ""}, "", "6", "Label   "},
      {"Neutralizer", {"Flood  ", "", ""}, {"Off", "", ""}, "", "6", "Flood  "},
      {"bloop", {"Destination", "Criteria", ""}, {"", "", ""}, "", "6", "Destination"},
      {"Xpause", {"Label   ", "", ""}, {"", "", ""}, "", "6", "Label   "},
      {"HiSen", {"Sweeps", "", ""}, {"9", "", ""}, "Hi A", "1", "Sweeps"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    ASSERT_TRUE(type(1, 1, 1, c.type));
    EXPECT_EQ(rowTexts(1, 4), c.captions);
    EXPECT_EQ(rowTexts(2, 4), c.values);
    EXPECT_EQ(field(1, "funcType"), c.type);
    EXPECT_EQ(field(1, "funcName"), c.funcName);
    EXPECT_EQ(field(1, "Cols"), c.cols);
    EXPECT_EQ(field(1, "o1"), c.o1);
    EXPECT_EQ(form.sheet.textAt(1, 3), c.funcName);
    // Back to the recipe as loaded.
    ASSERT_TRUE(script.LoadScriptType(projectPath.string(), "Steel", "Depth", true, std::nullopt, "Normal"));
  }
}

TEST_F(CellCommitTest, TheDefaultTemplateIsAppliedOnlyWhenItDiffers) {
  // Typing the same type again must not reapply the template, or the line's own captions would be
  // lost.
  ASSERT_TRUE(type(1, 1, 1, "Survey"));
  EXPECT_EQ(field(1, "o1"), "Scans/Time") << "the line already had the default Wide";
  EXPECT_EQ(rowTexts(1, 3), (Texts{"Scans/Time", "Etch"}));
  EXPECT_EQ(form.sheet.styleAt(1, 3).comboList, (std::vector<std::string>{"Three", "Wide"}));

  ASSERT_TRUE(type(2, 1, 1, "Survey"));
  EXPECT_EQ(field(2, "funcName"), "Wide");
  EXPECT_EQ(field(2, "o1"), "Scans");
  EXPECT_EQ(form.sheet.textAt(1, 6), "Wide");
  EXPECT_EQ(form.sheet.textAt(2, 4), "Scans");
  EXPECT_EQ(script.gridState().ScriptCellProps.at(cellKey(6, 1)).BndFieldName, "funcname")
      << "made for the nested commit";
  EXPECT_FALSE(form.sheet.styleAt(1, 6).lock);
}

TEST_F(CellCommitTest, ACellWithoutPropertiesOnlyMarksTheCopyChanged) {
  // The sheet's last row lies below the six rows of the two lines, so no line's cell is hit.
  const long end = form.sheet.MaxRows();
  ASSERT_TRUE(form.sheet.typeText(3, end, "x"));
  EXPECT_TRUE(dirty());
  EXPECT_EQ(field(1, "ov1"), "1");
  EXPECT_EQ(field(2, "ov1"), "Off");
}

TEST_F(CellCommitTest, ACellBoundToNoFieldTurnsTheEditModeOnAndStoresNothing) {
  ASSERT_EQ(script.gridState().ScriptCellProps.at(cellKey(3, 3)).BndFieldName, "");
  // Edit mode is turned off first, so that finding it on afterwards proves that the commit did it.
  form.sheet.EditMode(false);
  form.sheet.notices.change(3, 3);
  EXPECT_TRUE(form.sheet.EditMode());
  EXPECT_TRUE(dirty());
  EXPECT_EQ(field(1, "funcName"), "Wide");
}

TEST_F(CellCommitTest, AnOptionValueIsStored) {
  ASSERT_TRUE(type(2, 3, 1, "On"));
  EXPECT_EQ(field(2, "ov2"), "On");
  EXPECT_EQ(field(1, "ov2"), "10");
}

TEST_F(CellCommitTest, TheKeptTemplateQueryFollowsTheProjectDatabase) {
  ASSERT_TRUE(type(1, 1, 2, "Three"));
  const auto otherPath = machineRootPath() / "other.mdb";
  std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", otherPath);
  auto other = dao::DBEngine::instance().OpenDatabase(otherPath.string());
  addTemplate(*other, {"Survey", "Three", {"Elsewhere"}, {"7"}});
  // From here on the template must come from the other database, although the commit above has
  // already used the first one.
  script.RemoteDB(other);
  // With the trailing space the cell no longer holds "Three", so typing "Three" next is a real
  // change of its text.
  ASSERT_TRUE(type(1, 1, 2, "Three "));
  ASSERT_TRUE(type(1, 1, 2, "Three"));
  EXPECT_EQ(field(1, "o1"), "Elsewhere");
  EXPECT_EQ(form.sheet.textAt(2, 1), "Elsewhere");
  // The fixture's destructor closes only its own two databases, so this one is closed here.
  other->Close();
}

using Cell = std::pair<long, long>;

class GridKeys : public CellCommitTest {
 protected:
  // Col and Row only choose a cell; the Action call then makes it the active one.
  void activate(long col, long row) {
    form.sheet.Col(col);
    form.sheet.Row(row);
    form.sheet.Action(ui::grid::ActionActiveCell);
  }
  Cell active() const { return {form.sheet.ActiveCol(), form.sheet.ActiveRow()}; }
  Texts popupEntries() const {
    Texts entries;
    for (int i = 0; i < form.Pop2.count(); ++i) entries.push_back(form.Pop2.item(i)->text().toStdString());
    return entries;
  }
};

TEST_F(GridKeys, CtrlUpAndDownJumpToTheEndsOnlyWithCtrlAlone) {
  struct Case {
    int key;
    int shift;
    Cell to;
    bool editing;
  };
  // With Ctrl alone (2), key 38 goes to the function type cell of the first line, row 2, and key
  // 40 to that of the last, row 5. With the other shift values the active cell stays at (3, 4) and
  // edit mode stays off.
  const Case cases[] = {
      {38, 2, {1, 2}, true},  {40, 2, {1, 5}, true},  {38, 3, {3, 4}, false},
      {38, 4, {3, 4}, false}, {40, 0, {3, 4}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.key) + " shift " + std::to_string(c.shift));
    activate(3, 4);
    form.sheet.EditMode(false);
    EXPECT_EQ(form.sheet.keyDown(c.key, c.shift), c.key) << "the key code is never changed";
    EXPECT_EQ(active(), c.to);
    EXPECT_EQ(form.sheet.EditMode(), c.editing);
  }
}

TEST_F(GridKeys, F1ShowsTheOptionsHintOrValidValues) {
  form.sheet.Col(4);
  form.sheet.Row(1);
  form.sheet.Text(" Res# ");
  struct Case {
    Cell cell;
    Texts entries;
  };
  // Where there is no hint, as on a caption, a function type or an option without a list, the
  // popup still opens, with a single empty entry.
  const Case cases[] = {
      {{2, 2}, {"A time Value"}},
      {{3, 5}, {"Off", "On", "Continous"}},
      {{4, 2}, {"1", "2", "3", "4"}},
      {{2, 1}, {""}},
      {{1, 2}, {""}},
      {{2, 5}, {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cell.first) + "," + std::to_string(c.cell.second));
    activate(c.cell.first, c.cell.second);
    form.sheet.keyDown(112, 0);
    EXPECT_EQ(popupEntries(), c.entries);
    EXPECT_TRUE(form.Pop2.isVisible());
    form.Pop2.hide();
  }
}

TEST_F(GridKeys, TheRowHeaderSelectsItsLineAndNothingBelowTheLast) {
  form.sheet.clickCell(0, 5);
  EXPECT_EQ(script.gridState().CurrentScriptRegion, 2);
  EXPECT_EQ(form.ExpListRS.Recordset()->AbsolutePosition(), 1);
  EXPECT_EQ(active(), (Cell{1, 5}));
  form.sheet.clickCell(0, form.sheet.MaxRows());
  EXPECT_EQ(script.gridState().CurrentScriptRegion, 2);
  EXPECT_EQ(active(), (Cell{1, 5}));
}

TEST_F(GridKeys, EnteringTheFunctionTypeCellMarksItsLineThenRefreshesTheTemplateList) {
  form.sheet.Col(1);
  form.sheet.Row(5);
  form.sheet.Text("HiSen");
  ASSERT_TRUE(form.sheet.moveActiveCell(1, 5));
  EXPECT_EQ(script.gridState().CurrentScriptRegion, 2);
  EXPECT_TRUE(form.sheet.styleAt(1, 6).comboList.empty()) << "the list follows the line marked before";
  ASSERT_TRUE(form.sheet.moveActiveCell(2, 5));
  ASSERT_TRUE(form.sheet.moveActiveCell(1, 5));
  EXPECT_EQ(form.sheet.styleAt(1, 6).comboList, (std::vector<std::string>{"Hi A", "Hi B"}));
  ASSERT_TRUE(form.sheet.moveActiveCell(2, 1));
  EXPECT_EQ(script.gridState().CurrentScriptRegion, 1);
}

TEST_F(GridKeys, LeavingTheCellsAltogetherOnlyEndsTheEditMode) {
  form.sheet.EditMode(true);
  bool cancel = false;
  form.sheet.notices.leaveCell(2, 5, -1, -1, cancel);
  EXPECT_FALSE(form.sheet.EditMode());
  EXPECT_EQ(script.gridState().CurrentScriptRegion, 1);
  EXPECT_FALSE(cancel);
}

TEST_F(GridKeys, PickingAFunctionTypeOfAnotherLineMarksAndReformsIt) {
  const auto& types = form.sheet.styleAt(1, 5).comboList;
  const auto survey = std::find(types.begin(), types.end(), "Survey");
  ASSERT_NE(survey, types.end());
  ASSERT_TRUE(form.sheet.pickEntry(1, 5, static_cast<int>(survey - types.begin())));
  EXPECT_EQ(script.gridState().CurrentScriptRegion, 2);
  EXPECT_EQ(field(2, "funcType"), "Survey");
  EXPECT_EQ(field(2, "funcName"), "Wide");
  EXPECT_EQ(field(1, "funcType"), "Survey");
  EXPECT_EQ(field(1, "o1"), "Scans/Time");
}

// What the window was told last.
bool treeEnabled(const vorncore::testing::RecordingMainWindow& window) {
  // A window never told anything counts as having its tree enabled and, in focusAvoided, as not
  // avoiding focus: the state to which the script must return.
  const auto set = window.answers.find("TreeView1Enabled");
  return set == window.answers.end() || set->second.toBool();
}
bool focusAvoided(const vorncore::testing::RecordingMainWindow& window) {
  const auto set = window.answers.find("avoidsetfocus");
  return set != window.answers.end() && set->second.toBool();
}

// A template editor standing in: on each hand-over it queues what the operator then does, by
// default pasting its template and closing.
class StandInEditor : public ui::Form, public TemplateEditorForm {
 public:
  using Action = std::function<void(StandInEditor&)>;
  StandInEditor(std::string name, std::vector<Action>& actions, std::vector<std::string>& seen,
                vorncore::testing::RecordingMainWindow& window)
      : ui::Form(std::move(name)), actions_(actions), seen_(seen), window_(window) {}

  void Ccontrol(ui::grid::Sheet* grid) override {
    // Throws before the grid is kept, so a test can follow the script's way through a failing
    // hand-over.
    if (failing) throw std::runtime_error("The editor cannot take the grid");
    grid_ = grid;
  }
  void CRow(long row) override {
    row_ = row;
    seen_.push_back(name() + " row " + std::to_string(row));
    if (actions_.empty()) return;
    // Taken off the list at once, so that a second hand-over to the same window gets the next
    // action. With none left, the window just stays open.
    auto action = actions_.front();
    actions_.erase(actions_.begin());
    // Queued, so that it runs from the event loop; run directly, it would paste and close the
    // window while the script was still handing over the cell.
    QMetaObject::invokeMethod(
        this, [this, action] { action(*this); }, Qt::QueuedConnection);
  }
  void cCol(long col) override { col_ = col; }

  // Needs the grid, row and column from the three calls above; until Ccontrol has run, grid_ is
  // null. The list holds the combo box entries, each ended by a tab.
  void paste(const std::string& name, const std::string& list) {
    grid_->Col(col_);
    grid_->Row(row_);
    grid_->Text(name);
    grid_->TypeComboBoxList(list);
    unload();
  }

  // Static because the windows are made by the form factory, so a test has no editor at hand on
  // which to set or read this. TemplateCells resets failing for each test.
  static bool failing;
  static QPoint placed;

 protected:
  void showEvent(QShowEvent* event) override {
    ui::Form::showEvent(event);
    // Goes into the same log as the row hand-over, so the order of entries shows which came first
    // and what the window had been told by then.
    seen_.push_back(std::string("shown, tree ") + (treeEnabled(window_) ? "enabled" : "disabled") +
                    (focusAvoided(window_) ? ", focus avoided" : ""));
  }

 private:
  std::vector<Action>& actions_;
  std::vector<std::string>& seen_;
  vorncore::testing::RecordingMainWindow& window_;
  ui::grid::Sheet* grid_ = nullptr;
  long row_ = 0;
  long col_ = 0;
};

bool StandInEditor::failing = false;
QPoint StandInEditor::placed;

class TemplateCells : public CellCommitTest {
 protected:
  TemplateCells() {
    script.MainWindow(&window);
    StandInEditor::failing = false;
    for (const char* name : {"Survey", "Netralizer", "IOControl", "TblPosM", "HiSenDlg"})
      ui::forms().define(name, [this, name] { return new StandInEditor(name, actions, seen, window); });
  }
  ~TemplateCells() override {
    for (const char* name : {"Survey", "Netralizer", "IOControl", "TblPosM", "HiSenDlg", "frmMotion"})
      ui::forms().unload(name);
  }
  // Sets the text in the grid directly, not as typing: the stored line keeps its type, and only
  // the template button sees the new one.
  void setType(int k, const std::string& type) {
    form.sheet.Col(1);
    form.sheet.Row(3 * k - 1);
    form.sheet.Text(type);
  }
  // The operator presses the template button of line k.
  void pressTemplateButton(int k) {
    // The button sits in column 2 of the line's third row, beside the template name.
    script.moverecord(k);
    form.sheet.clickButton(2, 3 * k);
  }
  static StandInEditor::Action pasting(std::string name) {
    return [name](StandInEditor& editor) { editor.paste(name, "Three\tWide\t"); };
  }

  vorncore::testing::RecordingMainWindow window;
  std::vector<StandInEditor::Action> actions;
  std::vector<std::string> seen;
};

TEST_F(TemplateCells, ThePastedTemplateIsCommittedAndTheWindowRestored) {
  // The press returns only after the editor has closed, so what the operator will do has to be
  // lined up beforehand.
  actions = {pasting("Three")};
  pressTemplateButton(1);
  EXPECT_EQ(seen, (Texts{"Survey row 3", "shown, tree disabled, focus avoided"}));
  EXPECT_EQ(field(1, "funcName"), "Three");
  EXPECT_EQ(field(1, "o3"), "Region");
  EXPECT_EQ(form.sheet.textAt(4, 1), "Region");
  // The focus flag encloses everything: it is set first and cleared last, with the tree disabled
  // only in between.
  EXPECT_EQ(window.calls(),
            (Texts{"avoidsetfocus true", "TreeView1Enabled false", "TreeView1Enabled true", "avoidsetfocus false"}));
  EXPECT_FALSE(ui::isFormLoaded("Survey"));
}

TEST_F(TemplateCells, TheFunctionTypeChoosesTheWindowAndTheOrderOfItsSteps) {
  const std::string shown = "shown, tree disabled, focus avoided";
  struct Case {
    const char* type;
    Texts seen;
  };
  // IOControl is shown before it gets its row, the other windows after. An unknown type opens
  // nothing but still sets and clears the focus flag, while an empty one does not even do that.
  const Case cases[] = {
      {"SURVEY", {"Survey row 3", shown}},
      {"Neutralizer", {"Netralizer row 3", shown}},
      {"iosystem", {shown, "IOControl row 3"}},
      {"IOcontrol", {shown, "IOControl row 3"}},
      {"hisen", {"HiSenDlg row 3", shown}},
      {"Unknown", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    seen.clear();
    window.clearCalls();
    setType(1, c.type);
    // Assigned anew in each round, so that an action left over from a type that opens no window
    // does not reach the next one.
    actions = {pasting("Wide")};
    pressTemplateButton(1);
    EXPECT_EQ(seen, c.seen);
    EXPECT_FALSE(focusAvoided(window));
    EXPECT_TRUE(treeEnabled(window));
    EXPECT_EQ(window.calls().empty(), *c.type == 0) << "an empty type leaves the focus flag alone";
  }
}

TEST_F(TemplateCells, TheEditorIsPlacedOverTheCellBeforeItShows) {
  form.show();
  actions = {[](StandInEditor& editor) {
    StandInEditor::placed = QPoint(editor.left(), editor.top());
    editor.paste("Wide", "");
  }};
  pressTemplateButton(1);
  // cellRect counts in pixels of the view; mapToGlobal makes these screen pixels, and the
  // conversion gives the twips in which a form states its position.
  const QPoint cell = form.Xscript.mapToGlobal(form.Xscript.cellRect(1, 3).topLeft());
  EXPECT_EQ(StandInEditor::placed, QPoint(ui::pixelsToTwips(cell.x()), ui::pixelsToTwips(cell.y())));
}

TEST_F(TemplateCells, ThePositionTableAsksDuringAScanAndNeedsTheMotors) {
  struct Case {
    const char* what;
    bool inscan;
    ui::MsgBoxResult answer;
    const char* tag;
    bool opens;
    Texts calls;
  };
  // The cases stop one step later each time: a refusal ends before the motion panel is shown,
  // motors off ends after the tag is read, and only the third disables the tree and opens the
  // table. That one must come last, as it changes the stored template name from "Wide", which the
  // others expect.
  const Case cases[] = {
      {"refused during a scan", true, ui::vbNo, "On", false, {"avoidsetfocus true", "avoidsetfocus false"}},
      {"motors off",
       false,
       ui::vbOK,
       "Off",
       false,
       {"avoidsetfocus true", "showMotionControlPanel true", "motorsEnableTag", "avoidsetfocus false"}},
      {"accepted during a scan",
       true,
       ui::vbYes,
       "On",
       true,
       {"avoidsetfocus true", "showMotionControlPanel true", "motorsEnableTag", "TreeView1Enabled false",
        "TreeView1Enabled true", "avoidsetfocus false"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    seen.clear();
    window.clearCalls();
    // The window's reply when asked for the state of the motor button; "Off" must bring up the
    // message and stop the opening.
    window.answers["motorsEnableTag"] = com::Variant(std::string(c.tag));
    script.inscan = c.inscan;
    setType(1, "PT M");
    actions = {pasting("Table 2")};
    ui::ScriptedDialogs dialogs;
    if (c.inscan)
      dialogs.expectMsgBox("You have requested to enter the position table dialog while a scan is running.", c.answer);
    if (std::string(c.tag) == "Off")
      dialogs.expectMsgBox("The Motor Enable button MUST be green before this table can be opened.", ui::vbOK);
    pressTemplateButton(1);
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_EQ(!seen.empty(), c.opens);
    EXPECT_EQ(window.calls(), c.calls);
    EXPECT_EQ(field(1, "funcName"), c.opens ? "Table 2" : "Wide");
  }
}

TEST_F(TemplateCells, AFailingEditorRestoresTheTreeAndTheFocusFlag) {
  setType(1, "IOsystem");
  StandInEditor::failing = true;
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox("The editor cannot take the grid", ui::vbOK);
  pressTemplateButton(1);
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_TRUE(treeEnabled(window));
  EXPECT_FALSE(focusAvoided(window));
  // The same calls in the same order as after a successful paste: the restoring steps may not
  // depend on the editor's success.
  EXPECT_EQ(window.calls(),
            (Texts{"avoidsetfocus true", "TreeView1Enabled false", "TreeView1Enabled true", "avoidsetfocus false"}));
}

TEST_F(TemplateCells, ASecondActivationHandsTheOpenWindowTheNewCell) {
  ASSERT_TRUE(type(2, 1, 1, "Survey"));
  ASSERT_EQ(field(2, "funcName"), "Wide");
  actions = {[this](StandInEditor&) { pressTemplateButton(2); }, pasting("Three")};
  pressTemplateButton(1);
  EXPECT_EQ(seen, (Texts{"Survey row 3", "shown, tree disabled, focus avoided", "Survey row 6"}));
  EXPECT_EQ(field(2, "funcName"), "Three");
  EXPECT_EQ(field(1, "funcName"), "Wide");
  EXPECT_TRUE(treeEnabled(window));
  EXPECT_FALSE(focusAvoided(window));
}

// The running line: line 1 of the shown copy, captions "Scans/Time", "Etch", "Pass"; line 2 an
// etch line with "Etch   ".
class RunningLine : public CellCommitTest {
 protected:
  RunningLine() {
    // The Last Run copy is made from the Normal one and then shown, since typed values reach the
    // run engine only from there. Failures are reported without stopping, as a constructor allows
    // no fatal assertion.
    EXPECT_TRUE(script.Runcopy("Normal"));
    EXPECT_TRUE(script.LoadLastRun());
  }
};

TEST_F(RunningLine, ChangedValuesReachTheRunEngine) {
  struct Case {
    const char* what;
    bool inscan;
    bool lastRunShown;
    short runningSort;
    bool scanned;
    int line;
    long col;
    const char* typed;
    Texts calls;
  };
  // A value with colons is a time: "0:01:30" and "1:30" both give a dwell of 90 seconds, and once
  // scanned also 90 scans. A plain number is a scan count, rounded half to even, so "2.5" gives 2.
  // Nothing is sent unless a scan runs, the Last Run copy is shown and the typed line is the
  // running one.
  const Case cases[] = {
      {"time", true, true, 1, false, 1, 2, "0:01:30", {"TotalDwell 90"}},
      {"time, scanned", true, true, 1, true, 1, 2, "1:30", {"TotalDwell 90", "nscans 90", "nscansFncTis true"}},
      {"scan count", true, true, 1, true, 1, 2, "25", {"nscans 25"}},
      {"half to even", true, true, 1, false, 1, 2, "2.5", {"nscans 2"}},
      {"letters", true, true, 1, false, 1, 2, "abc", {}},
      {"etch time", true, true, 1, false, 1, 3, "45", {"AdjEtchSec 45.000000"}},
      {"other caption", true, true, 1, false, 1, 4, "45", {}},
      {"not running", false, true, 1, false, 1, 2, "25", {}},
      {"another line runs", true, true, 2, false, 1, 2, "25", {}},
      {"the Normal copy shown", true, false, 1, false, 1, 2, "25", {}},
      {"etch line's caption", true, true, 2, false, 2, 2, "45", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Loaded in every round, as the cases differ in which copy is on show.
    ASSERT_TRUE(c.lastRunShown ? script.LoadLastRun() : script.LoadLast());
    script.inscan = c.inscan;
    host.scriptLine = c.runningSort;
    host.scanned = c.scanned;
    // Cleared after the load and right before typing, so that only calls caused by this commit are
    // compared.
    host.clearCalls();
    ASSERT_TRUE(type(c.line, c.col, 1, c.typed));
    EXPECT_EQ(host.calls(), c.calls);
    EXPECT_EQ(field(c.line, "ov" + std::to_string(c.col - 1)), c.typed) << "the text is stored";
  }
}

TEST_F(RunningLine, AnUnreadableValueIsRefusedNotWrittenAsZero) {
  script.inscan = true;
  host.scriptLine = 1;
  // Neither a broken time nor a number as large as 40000 is accepted as a scan count, and "x" is
  // refused as an etch time, whereas the letters typed as a scan count in the test above are
  // stored without a message.
  for (const auto& [col, typed] : std::vector<std::pair<long, std::string>>{{2, "1:x"}, {2, "40000"}, {3, "x"}}) {
    SCOPED_TRACE(typed);
    ui::ScriptedDialogs dialogs;
    dialogs.expectMsgBox("Time format can not be converted to seconds.", ui::vbOK);
    host.clearCalls();
    // The result is left unchecked; what counts is that the message appears, the engine hears
    // nothing and the typed text is not stored.
    type(1, col, 1, typed);
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_TRUE(host.calls().empty());
    EXPECT_NE(field(1, "ov" + std::to_string(col - 1)), typed);
  }
}

}  // namespace
}  // namespace vornscript
