/*
 * Tests the walk through a position list such as "1,3-5" and the PT M script row that uses it. For
 * each position listed, the row looks up its place in the table, moves the stage, opens a document
 * named after the position and runs the recipe stored there; afterwards the outer script goes on
 * with its next row. The fixture builds the tables in a copied project database and connects the
 * row type to PositionTableRun through the runners' hooks. Tests call places() and ptmScript()
 * before run(), then compare the recorded acquisitions, document calls, message boxes and stage
 * readings.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <optional>

#include "RunFixture.h"
#include "dao/Parameter.h"
#include "dao/QueryDef.h"
#include "ui/Form.h"
#include "ui/Forms.h"
#include "vb/Conversions.h"
#include "vornrun/PositionListWalk.h"
#include "vornrun/PositionTableRun.h"

namespace vornrun::test {
namespace {

// Start of the box that reports a failed row. The tests append the error's description, and where
// the error has none the box is expected to hold this text alone.
constexpr const char* kFailed = "An error occured while trying to execute the current script.  The error was ";

// `positions` holds what the walk gave out up to its end or its failure, so a failing list can
// still have some.
struct ListCase {
  const char* list;
  std::vector<long> positions;
  bool fails;
};

// The walk gives entries one at a time, so "1,,2" yields 1 before it throws at the gap, while a
// comma at the very end is no gap. A falling range such as "5-3" is an entry that holds no
// position. Halves round to the even number, 2.5 to 2 and 3.5 to 4; text without a number reads as
// 0; and a third number in a range is ignored, so "3-6-8" is 3 to 6.
TEST(PositionListWalkTest, EntriesRunInTheOrderWrittenUntilAnEmptyEntry) {
  const ListCase cases[] = {
      {"1,3-5", {1, 3, 4, 5}, false},
      {"3-5,1", {3, 4, 5, 1}, false},
      {"2,2", {2, 2}, false},
      {"5-3", {}, false},
      {"1,2,", {1, 2}, false},
      {",1", {}, true},
      {"1,,2", {1}, true},
      {"ab", {0}, false},
      {"2.5,3.5", {2, 4}, false},
      {" 4 - 6 ", {4, 5, 6}, false},
      {"3-6-8", {3, 4, 5, 6}, false},
  };
  for (const auto& c : cases) {
    PositionListWalk walk(c.list);
    std::vector<long> positions;
    bool failed = false;
    try {
      while (auto entry = walk.next())
        for (long n = entry->first; n <= entry->last; ++n) positions.push_back(n);
    } catch (const std::invalid_argument&) { failed = true; }
    EXPECT_EQ(positions, c.positions) << c.list;
    EXPECT_EQ(failed, c.fails) << c.list;
  }
}

// The flag has to be right while the entry is being handed out, before the walk is asked again.
// With "1,2," the 2 is therefore already the last, although a comma follows it.
TEST(PositionListWalkTest, TheEntryBeforeTheEndOrATrailingCommaIsTheLast) {
  for (const char* list : {"1,2", "1,2,"}) {
    PositionListWalk walk(list);
    EXPECT_FALSE(walk.next()->lastEntry) << list;
    EXPECT_TRUE(walk.next()->lastEntry) << list;
    EXPECT_FALSE(walk.next()) << list;
  }
}

// A script object whose Last Run load replaces the Last Run copy of the program database.
class LastRunLoader : public vorncore::testing::RecordingScript {
 public:
  bool loadScriptType(const std::string& source, const std::string& project, const std::string& recipe,
                      const std::string& type, bool fromSaved, const std::string& ownerLocation) override {
    // The old mark goes first, so just one Last Run row is left, and it names the recipe being
    // loaded. This is what lets a test see the outer script's copy being displaced.
    programDb->Execute("DELETE FROM tblExperiment WHERE islast = True");
    auto heads = programDb->OpenRecordset("tblExperiment", dao::dbOpenDynaset);
    heads->AddNew();
    (*heads)["project name"].Value(com::Variant(project));
    (*heads)["experiment name"].Value(com::Variant(recipe));
    (*heads)["islast"].Value(com::Variant(true));
    heads->Update();
    return RecordingScript::loadScriptType(source, project, recipe, type, fromSaved, ownerLocation);
  }
  // Must be set before the first load; the fixture's constructor does it.
  std::shared_ptr<dao::Database> programDb;
};

// One row of the position table. A coordinate without a value is not written, so its field stays
// as a new record has it.
struct Place {
  long sort;
  const char* recipe;
  std::optional<double> x, y, z, r;
};

class PositionTableTest : public RunTest {
 protected:
  // Works on a copy of the template database, so the tables a test fills or empties are its own.
  // The default setting is one recipe, "Demo:C 1s", and a header in MM and DEG; a test that needs
  // other units calls header() again.
  PositionTableTest() {
    const auto project = machineRootPath() / "project.mdb";
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", project);
    databases.CurrentProjectDb = dbEngine.OpenDatabase(project.string());
    document.project = "Surface";
    // The trailing space is deliberate input: the documents are expected as "Oxide:POS1", so the
    // name must be trimmed before the suffix is added.
    document.experiment = "Oxide ";
    document.dataDir = databases.CurrentProjectDbPath;
    loader.programDb = databases.ProgramDb;
    // Both hooks reach members through `this`, and `positions` and `acquired` are used when a
    // script runs, long after construction.
    runners.onPositionTable = [this](auto& row, auto& captions, auto& values) {
      return positions.positionTable(row, captions, values);
    };
    // Notes the document's name at the moment of acquiring, which shows where the data of that row
    // would go.
    runners.onAcquire = [this](const std::string& type) { acquired.push_back(type + " " + document.experiment); };
    recipe("Demo", "C 1s");
    header("MM");
    // The motor control outlives a test: it connects to this test's stage.
    COM_CHECK(
        com::createObject<IIPMotorController>("TarnexMotorControlLib.TarnexMotorControl")->Reinitialize(VARIANT_TRUE));
  }

  // The form registry is shared between tests, so a notice left open would be found by the next
  // one.
  ~PositionTableTest() override {
    for (const char* name : {"frmWaitRes", "frmMotorLimit"})
      if (ui::forms().isLoaded(name)) ui::forms().unload(name);
  }

  // Adds a recipe that holds a single Scanned row, so one run of the recipe shows up as one
  // acquisition.
  void recipe(const char* project, const char* name) {
    auto& db = *databases.CurrentProjectDb;
    auto heads = db.OpenRecordset("tblExperiment", dao::dbOpenDynaset);
    heads->AddNew();
    (*heads)["project name"].Value(com::Variant(project));
    (*heads)["experiment name"].Value(com::Variant(name));
    // Read between AddNew and Update, while the new record is the current one. After Update the
    // recordset no longer stands on it, and the list row below would be linked to another recipe.
    const long id = (*heads)["ID"].Value().toLong();
    heads->Update();
    auto list = db.OpenRecordset("tblExpList", dao::dbOpenDynaset);
    list->AddNew();
    (*list)["experimentlink"].Value(com::Variant(id));
    (*list)["Sort"].Value(com::Variant(1));
    (*list)["funcType"].Value(com::Variant("Scanned"));
    list->Update();
  }

  // Replaces the PT M header, so a second call changes the units and does not leave two headers
  // for table Wafer.
  void header(const char* xyzSystem, const char* rSystem = "DEG") {
    auto& db = *databases.CurrentProjectDb;
    db.Execute("DELETE FROM tblTemplate WHERE TemplateType = 'PT M'");
    auto heads = db.OpenRecordset("tblTemplate", dao::dbOpenDynaset);
    heads->AddNew();
    (*heads)["TemplateType"].Value(com::Variant("PT M"));
    (*heads)["templateName"].Value(com::Variant("Wafer"));
    for (const char* field : {"Xms", "Yms", "Zms"}) (*heads)[field].Value(com::Variant(xyzSystem));
    (*heads)["RMS"].Value(com::Variant(rSystem));
    heads->Update();
  }

  // Adds to the rows already there. A test that calls it repeatedly must empty the table itself.
  void places(std::initializer_list<Place> rows) {
    auto table = databases.CurrentProjectDb->OpenRecordset("tblPositionTabls", dao::dbOpenDynaset);
    for (const auto& p : rows) {
      table->AddNew();
      (*table)["TableName"].Value(com::Variant("Wafer"));
      (*table)["Sort"].Value(com::Variant(p.sort));
      (*table)["position"].Value(com::Variant("spot " + std::to_string(p.sort)));
      (*table)["Recipe"].Value(com::Variant(p.recipe));
      const std::pair<const char*, std::optional<double>> targets[] = {{"x", p.x}, {"y", p.y}, {"Z", p.z}, {"r", p.r}};
      for (const auto& [field, value] : targets)
        if (value) (*table)[field].Value(com::Variant(*value));
      table->Update();
    }
  }

  // Script "Run": a "PT M" row over table Wafer with the list, then a Scanned row.
  void ptmScript(const std::string& list) {
    // Removes the script of an earlier call, so that a test can run several lists in turn under
    // the same name.
    databases.ProgramDb->Execute("DELETE FROM tblExperiment WHERE [experiment name] = 'Run'");
    script("Run", {{{"PT M"}}, {{"Scanned"}}});
    // The captions o1 and o2 tell the row which values are the recipe and the positions. The list
    // goes in as a query parameter, so its text needs no quoting.
    auto update = databases.ProgramDb->CreateQueryDef(
        "",
        "UPDATE tblExpList SET funcName = 'Wafer', o1 = 'Recipe', o2 = 'Positions', ov2 = [list] "
        "WHERE funcType = 'PT M'");
    update->Parameters("list")->Value(com::Variant(list));
    update->Execute();
  }

  // A run that ended on a failure leaves the stop request set, and it would carry over into the
  // next run of the same test.
  void run() {
    runSetUp.state().StopRunRequested = false;
    withClockRunning([&] { runScript("Run"); }, 20);
  }

  com::ComPtr<ITarnexMotorControl> motors() {
    return com::createObject<ITarnexMotorControl>("TarnexMotorControlLib.TarnexMotorControl");
  }
  // Takes the getter as a member pointer, so one helper serves X and R, and throws on a failed
  // read instead of returning 0.
  double reading(HRESULT (ITarnexMotorControl::*get)(double*)) {
    double value = 0;
    COM_CHECK((motors().get()->*get)(&value));
    return value;
  }
  // Matches by the start of the call, so the member's name is enough and its arguments can be
  // compared afterwards.
  std::vector<std::string> documentCalls(const std::string& member) const {
    std::vector<std::string> out;
    for (const auto& call : document.calls())
      if (call.rfind(member, 0) == 0) out.push_back(call);
    return out;
  }

  // Declared before `positions`, which is handed a reference to it; members are constructed in the
  // order they are declared.
  LastRunLoader loader;
  PositionTableRun positions{session, {window, viewer, document, loader, databases}, runners};
  std::vector<std::string> acquired;
};

// List "1,3-4" over sorts 1, 2 and 4: position 3 raises the box and is skipped, 1 and 4 run. That
// makes two recipe loads but three acquisitions, since the Scanned row after the PT M row follows
// in the document of the last position, POS4.
TEST_F(PositionTableTest, ListedPositionsRunTheirRecipesInTheirOwnDocuments) {
  places({{1, "Demo:C 1s", 0, 0, 0, 0}, {2, "Demo:C 1s", 0, 0, 0, 0}, {4, "Demo:C 1s", 0, 0, 0, 0}});
  ptmScript("1,3-4");
  boxes.expectMsgBox("Line number 3 does not exist in position table Wafer.  This line will be skipped.", ui::vbOK);
  run();
  EXPECT_EQ(boxes.pending(), 0u);
  EXPECT_EQ(acquired, (std::vector<std::string>{"Scanned Oxide:POS1", "Scanned Oxide:POS4", "Scanned Oxide:POS4"}))
      << "the Scanned row after the PT M row runs too";
  EXPECT_EQ(positions.PositionLabel, "POS4");
  EXPECT_EQ(positions.PositionNumber, 4);
  EXPECT_TRUE(session.state().LastPositionEntry);
  const auto& calls = loader.calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(),
                       "loadScriptType " + databases.CurrentProjectDbPath + " Demo C 1s Last Run false"),
            2);
  EXPECT_EQ(window.count("stateEngine ScanComplete"), 1);
  auto* notice = ui::forms().find("frmWaitRes");
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->findChild<QLabel*>("Label1")->text().toStdString(), "Moving to next position");
  const ui::Placement placed = notice->placement();
  const int expected[] = {10000, 5350, 5200, 3400};
  const int got[] = {placed.left, placed.top, placed.width, placed.height};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], expected[i], 15) << i;
}

// With appendchk at 1 the position's document is deleted and made anew; with 0 it is loaded, and
// nothing is deleted or created when the load succeeds.
TEST_F(PositionTableTest, OverWriteReplacesEachDocumentAndAppendLoadsIt) {
  places({{1, "Demo:C 1s", 0, 0, 0, 0}, {2, "Demo:C 1s", 0, 0, 0, 0}});
  ptmScript("1-2");
  window.appendchk = 1;
  run();
  const std::string path = databases.CurrentProjectDbPath;
  EXPECT_EQ(documentCalls("killAnExperiment"),
            (std::vector<std::string>{"killAnExperiment " + path + " Surface Oxide:POS1",
                                      "killAnExperiment " + path + " Surface Oxide:POS2"}));
  EXPECT_EQ(documentCalls("newDoc").size(), 2u);
  EXPECT_TRUE(documentCalls("loadDoc").empty());

  document.clearCalls();
  // The first run left the document named after its last position, so the base name is put back
  // before the second.
  document.experiment = "Oxide";
  document.loadDocAnswer = true;
  window.appendchk = 0;
  run();
  EXPECT_EQ(documentCalls("loadDoc"), (std::vector<std::string>{"loadDoc " + path + " Surface Oxide:POS1 spot 1",
                                                                "loadDoc " + path + " Surface Oxide:POS2 spot 2"}));
  EXPECT_TRUE(documentCalls("killAnExperiment").empty());
  EXPECT_TRUE(documentCalls("newDoc").empty());
}

// A load that answers false is no error: a new document is made under the same name and
// description.
TEST_F(PositionTableTest, AppendStartsADocumentForAPositionThatHasNone) {
  places({{1, "Demo:C 1s", 0, 0, 0, 0}});
  ptmScript("1");
  window.appendchk = 0;
  document.loadDocAnswer = false;
  run();
  EXPECT_EQ(documentCalls("newDoc"),
            (std::vector<std::string>{"newDoc " + databases.CurrentProjectDbPath + " Surface Oxide:POS1 spot 1"}));
  EXPECT_EQ(document.experiment, "Oxide:POS1");
  EXPECT_EQ(document.description, "spot 1");
}

// Both "all" and a blank list take the sorts the table really holds, 1, 2 and 4, so the gap at 3
// raises no box. POS4 comes twice because the outer Scanned row runs in it.
TEST_F(PositionTableTest, AllRunsEverySortOfTheTable) {
  places({{1, "Demo:C 1s", 0, 0, 0, 0}, {2, "Demo:C 1s", 0, 0, 0, 0}, {4, "Demo:C 1s", 0, 0, 0, 0}});
  for (const char* list : {"all", " "}) {
    acquired.clear();
    document.experiment = "Oxide";
    ptmScript(list);
    run();
    EXPECT_EQ(acquired, (std::vector<std::string>{"Scanned Oxide:POS1", "Scanned Oxide:POS2", "Scanned Oxide:POS4",
                                                  "Scanned Oxide:POS4"}))
        << list;
  }
  EXPECT_EQ(boxes.pending(), 0u);
}

// It is the difference that is rounded, not the target: from 1, the target 1.5 is 0.5 away, which
// rounds to 0, and the stage stays; 2.5 is 1.5 away, which rounds to 2, and it moves.
TEST_F(PositionTableTest, MovesFollowTheRoundedDifference) {
  // The stage reads whole units. From 0: 0.4 and 0.5 stay, 0.6 moves (to 1); from 1, 1.5 stays
  // and 2.5 (1.5 away) moves.
  places({{1, "Demo:C 1s", 0.4, 0, 0, 0},
          {2, "Demo:C 1s", 0.5, 0, 0, 0},
          {3, "Demo:C 1s", 0.6, 0, 0, 0},
          {4, "Demo:C 1s", 1.5, 0, 0, 0},
          {5, "Demo:C 1s", 2.5, 0, 0, 0}});
  std::vector<double> xs;
  runners.onAcquire = [&](const std::string&) { xs.push_back(reading(&ITarnexMotorControl::get_X)); };
  ptmScript("1-5");
  run();
  // Five positions and the Scanned row after them.
  ASSERT_EQ(xs.size(), 6u);
  EXPECT_EQ(std::vector<double>(xs.begin(), xs.begin() + 4), (std::vector<double>{0, 0, 1, 1}));
  EXPECT_GE(xs[4], 2) << "moved";
}

// R stands at 12.34, which to one decimal equals the target 12.3, so the first position must not
// move it. The exact 12.34 read back proves that, since a move would have ended near 12.3.
TEST_F(PositionTableTest, RIsComparedToOneDecimal) {
  auto m = motors();
  m->put_MotorRMS(MMS_DEG);
  LONG estimate = 0;
  m->MoveR(12.34, DirShortest, &estimate);
  withClockRunning([&] {
    // Starts at the value the loop repeats on, so the wait is called at least once and goes on
    // until the motors report another result.
    LONG result = 258;
    while (result == 258) m->WaitForAllMotors(200, &result);
  });
  places({{1, "Demo:C 1s", 0, 0, 0, 12.3}, {2, "Demo:C 1s", 0, 0, 0, 20.5}});
  std::vector<double> rs;
  runners.onAcquire = [&](const std::string&) { rs.push_back(vb::Round(reading(&ITarnexMotorControl::get_R), 2)); };
  ptmScript("1-2");
  run();
  ASSERT_EQ(rs.size(), 3u);
  EXPECT_EQ(rs[0], 12.34) << "12.3 is where R stands";
  EXPECT_NEAR(rs[1], 20.5, 0.05) << "moved";
}

// The position itself exists; just its header is gone. The script ends as a whole, so not even the
// Scanned row after the PT M row may acquire.
TEST_F(PositionTableTest, MissingHeaderEndsTheScript) {
  places({{1, "Demo:C 1s", 0, 0, 0, 0}});
  databases.CurrentProjectDb->Execute("DELETE FROM tblTemplate");
  ptmScript("1");
  boxes.expectMsgBox("Template with name Wafer could not be found.  This script will terminate.", ui::vbOK);
  run();
  EXPECT_EQ(boxes.pending(), 0u);
  EXPECT_TRUE(acquired.empty());
  EXPECT_TRUE(session.state().StopRunRequested);
  EXPECT_FALSE(session.state().ScriptRunning);
}

// Three ways for the row to fail: an empty entry in the list, a recipe without its project, and a
// row whose captions include no "Recipe". All must come out through the run's own error box, with
// nothing acquired.
TEST_F(PositionTableTest, RowFailuresEndTheRunThroughTheErrorPath) {
  struct Case {
    const char* list;
    const char* recipe;
    const char* captionRecipe;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {",1", "Demo:C 1s", "Recipe", {kFailed + std::string("The position list \",1\" has an empty entry.")}},
      {"1",
       "C 1s",
       "Recipe",
       {kFailed + std::string("The recipe \"C 1s\" of position 1 names no project (project:recipe).")}},
      {"1",
       "Demo:C 1s",
       "Other",
       {kFailed + std::string("PT M, Could not find Recipe Key in Position table header.  Action aborted.")}},
  };
  for (const auto& c : cases) {
    // places() only adds, so the row of the case before has to go first.
    databases.CurrentProjectDb->Execute("DELETE FROM tblPositionTabls");
    places({{1, c.recipe, 0, 0, 0, 0}});
    ptmScript(c.list);
    databases.ProgramDb->Execute(std::string("UPDATE tblExpList SET o1 = '") + c.captionRecipe + "'");
    for (const auto& text : c.boxes) boxes.expectMsgBox(text, ui::vbOK);
    acquired.clear();
    run();
    EXPECT_EQ(boxes.pending(), 0u) << c.list << c.recipe;
    EXPECT_TRUE(acquired.empty()) << c.list << c.recipe;
  }
}

TEST_F(PositionTableTest, WithoutMotionTheRowFails) {
  places({{1, "Demo:C 1s", 0, 0, 0, 0}});
  ptmScript("1");
  // Two boxes follow in this order: the motor check explains itself, then the run reports the
  // failed row without a description.
  window.motionInstalled = false;
  boxes
      .expectMsgBox(
          "Motors are not enabled.  Use Motion Control Panel to Enable Motors.\r\n"
          "Motion Control Panel may be closed if it is closed with the\r\n"
          "Motor Enable button Green.  The Joystick Enable may be set to\r\n"
          "Red which will eliminate accidental movements of the stage.",
          ui::vbOK)
      .expectMsgBox(kFailed, ui::vbOK);
  run();
  EXPECT_EQ(boxes.pending(), 0u);
  EXPECT_TRUE(acquired.empty());
}

// Loading a position's recipe takes over the Last Run mark, so during the position the copy is "C
// 1s". The outer script's copy must be back before its next row acquires, must be the single one
// left at the end, and must be the one saved.
TEST_F(PositionTableTest, TheOuterLastRunCopySurvivesThePositionsAndIsSaved) {
  places({{1, "Demo:C 1s", 0, 0, 0, 0}});
  ptmScript("1");
  std::vector<std::string> lastDuring;
  // Called twice, first for the position's recipe and then for the outer row; the size of
  // `lastDuring` tells which.
  runners.onAcquire = [&](const std::string&) {
    // The outer row's document has no script copy yet.
    if (lastDuring.size() == 1) document.copyId = -1;
    auto last = databases.ProgramDb->OpenRecordset("qryGetLastRun", dao::dbOpenSnapshot);
    lastDuring.push_back(last->Eof() ? "" : (*last)["experiment name"].Value().toString());
  };
  run();
  EXPECT_EQ(lastDuring, (std::vector<std::string>{"C 1s", "Run"}));
  auto last = databases.ProgramDb->OpenRecordset("qryGetLastRun", dao::dbOpenSnapshot);
  ASSERT_FALSE(last->Eof());
  EXPECT_EQ((*last)["experiment name"].Value().toString(), "Run");
  last->MoveNext();
  EXPECT_TRUE(last->Eof()) << "the position's copy is deleted";
  const auto& calls = scriptObject.calls();
  EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const std::string& call) {
    return call.rfind("AddScriptcopy", 0) == 0 && call.find(" P Run ") != std::string::npos;
  })) << "the outer script copy is saved";
}

}  // namespace
}  // namespace vornrun::test

namespace vornrun::test {
namespace {

// X and Z stop at 5000 raw units. Position 2 asks for X 10000 and is reported with X; position 4
// asks for too much on both axes and is reported with XZ. A limit does not skip the recipe: xs
// shows acquisitions at 5000, then at 0 for position 5 and the outer row. Position 3 is not in the
// list and so not in the report.
TEST_F(PositionTableTest, LimitHitsAreReportedPerPosition) {
  header("RAW");
  sim->setTravelLimits(0, -2000000000, 5000);
  sim->setTravelLimits(2, -2000000000, 5000);
  places({{1, "Demo:C 1s", 0, 0, 0, 0},
          {2, "Demo:C 1s", 10000, 0, 0, 0},
          {3, "Demo:C 1s", 20000, 0, 0, 0},
          {4, "Demo:C 1s", 20000, 0, 10000, 0},
          {5, "Demo:C 1s", 0, 0, 0, 0}});
  std::vector<double> xs;
  runners.onAcquire = [&](const std::string&) { xs.push_back(reading(&ITarnexMotorControl::get_X)); };
  ptmScript("1,2,4,5");
  run();
  EXPECT_EQ(positions.LimitReport, "POS2    X\r\nPOS4    XZ\r\n");
  ASSERT_TRUE(ui::forms().isLoaded("frmMotorLimit"));
  auto* limit = ui::forms().find("frmMotorLimit");
  EXPECT_EQ(limit->findChild<QLabel*>("Label1")->text().toStdString(),
            "The following limits were reached during the experiment.  Check the data for these positions.  Use the "
            "Joystick to move the stage away from all limits before attempting to use the Motion control panel or PT "
            "M table.\r\n\r\nPOS2    X\r\nPOS4    XZ\r\n");
  EXPECT_TRUE(limit->findChild<QPushButton*>("cmdCont")->isVisible());
  EXPECT_EQ(xs, (std::vector<double>{0, 5000, 5000, 0, 0}));
}

// The stall on the first move also spoils the second, as the axis stays in error, so each position
// gets its own box and neither recipe runs. The script still goes on, and its Scanned row acquires
// in POS2, which shows that the document changes even when the recipe is skipped.
TEST_F(PositionTableTest, AStalledAxisSkipsThatPositionsRecipe) {
  header("RAW");
  places({{1, "Demo:C 1s", 100000, 0, 0, 0}, {2, "Demo:C 1s", 0, 0, 0, 0}});
  ptmScript("1-2");
  ui::Timer stall;
  stall.setInterval(300);
  stall.onTimer = [&] {
    // Switched off before the fault is injected, so that it fires once.
    stall.setEnabled(false);
    sim->injectAxisFault(0, motion::AxisFault::Stall);
  };
  boxes
      .expectMsgBox(
          "The stage could not be moved to position 1: The X motor stopped on an error (a stall or a drive fault).  "
          "Its "
          "recipe is skipped.",
          ui::vbOK)
      .expectMsgBox(
          "The stage could not be moved to position 2: Move failed due to problem with axis 1  Its recipe is "
          "skipped.",
          ui::vbOK);
  run();
  EXPECT_EQ(boxes.pending(), 0u);
  EXPECT_EQ(acquired, (std::vector<std::string>{"Scanned Oxide:POS2"})) << "only the row after the PT M row";
  EXPECT_FALSE(runSetUp.instrument().glb_Motors) << "released";
}

// With no Z axis the run must still end without a box: one acquisition for the position and one
// for the outer row.
TEST_F(PositionTableTest, OnlyInstalledAxesAreQueriedForLimits) {
  window.axisZInstalled = false;
  places({{1, "Demo:C 1s", 0, 0, 0, 0}});
  ptmScript("1");
  run();
  EXPECT_EQ(acquired.size(), 2u);
}

}  // namespace
}  // namespace vornrun::test
