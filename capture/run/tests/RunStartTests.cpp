/*
 * Covers the way from pressing Run to the script walk: the guards on mode and names, the question
 * about old results, their deletion, and the hand-over to the Last Run copy. Each test prepares
 * the fake document and script object, calls start.Run() with a mode and reads what happened from
 * their call logs. Guards come before the question, and the question before any deletion, so a
 * refusal at any point must leave both logs without a kill or a run. The last tests enter through
 * RunEngineService and RunEngineHost instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "RunFixture.h"
#include "vornrun/RunEngineHost.h"
#include "vornrun/RunEngineService.h"
#include "vornrun/RunStart.h"

namespace vornrun::test {
namespace {

class RunStartTest : public RunTest {
 protected:
  RunStartTest() {
    const auto project = machineRootPath() / "project.mdb";
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", project);
    databases.CurrentProjectDb = dbEngine.OpenDatabase(project.string());
    // Three rows make Wafer a table with positions 1 to 3. A table name without rows here is
    // refused, as PositionRowsNeedATableWithRowsAnEmptyRecipeAndAShortName shows.
    dao::runDdl(*databases.CurrentProjectDb,
                "INSERT INTO tblPositionTabls (TableName, Sort) VALUES ('Wafer', 1);\n"
                "INSERT INTO tblPositionTabls (TableName, Sort) VALUES ('Wafer', 2);\n"
                "INSERT INTO tblPositionTabls (TableName, Sort) VALUES ('Wafer', 3);");
    document.project = "Metals";
    document.experiment = "Au";
    document.description = "foil";
    // Labels acquire nothing, so the walk runs through to its end at once and the tests see only
    // the start and the finish around it.
    script("Last Run", {{{"Label", "L"}}, {{"Label", "M"}}, {{"Label", "N"}}});
    // An ordinary row by default; positionRow() turns it into a PT M row.
    scriptObject.answers["ShowMeFuncType"] = com::Variant("Survey");
  }

  // "inScan true" is logged during the hand-over, after the guards and deletions, so finding it
  // means that nothing refused the run. The log grows from call to call: clear it first when
  // asking about one particular start.
  bool ran() const {
    const auto& calls = scriptObject.calls();
    return std::find(calls.begin(), calls.end(), "inScan true") != calls.end();
  }
  // Matches on the opening of the entry, which goes on with the database path, the project and the
  // experiment. The order of the log is kept.
  std::vector<std::string> kills() const {
    std::vector<std::string> out;
    for (const auto& call : document.calls())
      if (call.rfind("killAnExperiment", 0) == 0) out.push_back(call);
    return out;
  }
  // The answers stay in place until they are set again, so a later start in the same test still
  // sees a position row.
  void positionRow(const std::string& list, const std::string& table = "Wafer") {
    scriptObject.answers["ShowMeFuncType"] = com::Variant("PT M");
    scriptObject.answers["ShowMeFuncType.positionList"] = com::Variant(list);
    scriptObject.answers["ShowMeFuncType.templateName"] = com::Variant(table);
  }

  // Filled by the callback handed to start below, as "project/experiment". Declared ahead of start
  // so that it outlives the object that holds the callback.
  std::vector<std::string> deletedCopies;
  RunStart start{{scriptObject, document, viewer, window, databases,
                  [this](const std::string& p, const std::string& e) { deletedCopies.push_back(p + "/" + e); }},
                 session};
};

struct GuardCase {
  const char* state;
  const char* project;
  const char* experiment;
  bool inScan;
  const char* message;  // empty: the run starts
};

TEST_F(RunStartTest, TheGuardsRefuseBeforeAnythingIsDeleted) {
  // A project of blanks counts as empty, and NEWPROJECT is refused as a name still to be changed.
  // Colons, semicolons and quotes are ruled out along with commas, but QuickMode takes "Au,1". The
  // last case must stay last: the check after the loop reads the trimmed name it leaves in the
  // document.
  const GuardCase cases[] = {
      {"ScriptEditing", "Metals", "Au", true, "You already have a scan in process.  Action aborted"},
      {"QuickMode", "Metals", "Au", true, "You already have a scan in process.  Action aborted"},
      {"ScriptEditing", "NEWPROJECT", "Au", false, "You must change the names in the capture document"},
      {"LastRunMode", "   ", "Au", false, "You must enter a project and experiment name before continuing."},
      {"QuickMode", "Metals", "", false, "You must enter a project and experiment name before continuing."},
      {"ScriptEditing", "Metals", "Au;1", false, "You may not use : ; , or \" in you Experiment names."},
      {"LastRunMode", "Metals", "Au \"1\"", false, "You may not use : ; , or \" in you Experiment names."},
      {"QuickMode", "Metals", "Au,1", false, ""},
      {"ScriptEditing", "Metals", " Au ", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.state) + " " + c.project + " " + c.experiment);
    document.clearCalls();
    scriptObject.clearCalls();
    document.project = c.project;
    document.experiment = c.experiment;
    scriptObject.scanning = c.inScan;
    if (*c.message) boxes.expectMsgBox(c.message, ui::vbOK);
    start.Run(c.state, 0);
    EXPECT_EQ(boxes.pending(), 0u);
    EXPECT_EQ(ran(), *c.message == '\0');
    // A start that passes the guards is expected to delete as well, since these cases run in Over
    // Write with no verdict set against them.
    EXPECT_EQ(kills().empty(), *c.message != '\0');
  }
  EXPECT_EQ(document.experiment, "Au") << "trimmed";
}

// A negative verdict refuses outright, a positive one asks first, and zero deletes without asking.
// Only the positive one uses the answer.
struct VerdictCase {
  long verdict;
  ui::MsgBoxResult answer;  // vbOK: no question
  bool replaced;
};

TEST_F(RunStartTest, OverWriteAsksBeforeDeletingAndRefusesWhenReducedDataWouldBeLost) {
  const VerdictCase cases[] = {{-1, ui::vbOK, false}, {1, ui::vbNo, false}, {1, ui::vbYes, true}, {0, ui::vbOK, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.verdict);
    document.clearCalls();
    scriptObject.clearCalls();
    deletedCopies.clear();
    document.verdicts["Au"] = c.verdict;
    if (c.verdict < 0)
      boxes.expectMsgBox("Unable to proceed. Reduced data for the for this experiment would be compromised.", ui::vbOK);
    if (c.verdict > 0)
      boxes.expectMsgBox("You are about to delete capture results.  Do you want to continue?", c.answer);
    start.Run("ScriptEditing", 0);
    EXPECT_EQ(boxes.pending(), 0u);
    EXPECT_EQ(ran(), c.replaced);
    EXPECT_EQ(kills().size(), c.replaced ? 1u : 0u);
    // The refused cases have nothing more to check; the new document and the deleted copy belong
    // to a replacement only.
    if (!c.replaced) continue;
    const auto& calls = document.calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "newDoc " + databases.CurrentProjectDbPath + " Metals Au foil"),
              calls.end())
        << "the new document in the current project database";
    EXPECT_EQ(deletedCopies, std::vector<std::string>{"Metals/Au"});
  }
}

TEST_F(RunStartTest, AppendRunsWithoutAQuestion) {
  // Under Over Write this verdict would bring up the question. With Append selected it must not
  // matter.
  document.verdicts["Au"] = 1;
  window.appendchk = 0;
  start.Run("ScriptEditing", 0);
  EXPECT_TRUE(ran());
  EXPECT_TRUE(kills().empty());
}

TEST_F(RunStartTest, AFailedDeletionStopsTheRun) {
  document.failingKill = "Au";
  boxes.expectMsgBox("The experiment is in use.", ui::vbOK);
  start.Run("ScriptEditing", 0);
  EXPECT_EQ(boxes.pending(), 0u);
  EXPECT_FALSE(ran());
  // The copy is deleted only after the experiment itself, so a failed kill leaves it in place.
  EXPECT_TRUE(deletedCopies.empty());
}

TEST_F(RunStartTest, OnlyThePositionsWithResultsAreListedAndReplaced) {
  positionRow("1,3");
  // Position 1 has no verdict, so only position 3 is named in the question and killed, although
  // the list asks for both.
  document.verdicts["Au:Pos3"] = 1;
  boxes.expectMsgBox("You are about to delete capture results for positions  3.  Do you want to continue?", ui::vbYes);
  start.Run("ScriptEditing", 0);
  EXPECT_EQ(boxes.pending(), 0u);
  EXPECT_EQ(kills(),
            std::vector<std::string>{"killAnExperiment " + databases.CurrentProjectDbPath + " Metals Au:Pos3"});
  EXPECT_EQ(document.experiment, "Au");
  EXPECT_TRUE(deletedCopies.empty());
  EXPECT_TRUE(ran());
  EXPECT_EQ(session.state().CurrentRunKind, "PT M");

  document.clearCalls();
  // Results under the plain name are now listed too, marked [nontable], but the single kill is
  // still that of a position.
  document.verdicts["Au"] = 1;
  boxes.expectMsgBox("for positions Au [nontable] 3.  Do you want", ui::vbYes);
  start.Run("ScriptEditing", 0);
  EXPECT_EQ(kills().size(), 1u) << "the base experiment stays";

  document.clearCalls();
  // One position that may not be lost refuses the whole set: position 3 could have been replaced
  // after a question, yet it is kept too. The verdicts set earlier still hold, which is why the
  // box lists all three.
  document.verdicts["Au:Pos1"] = -1;
  boxes.expectMsgBox("would be compromised.\r\nAu [nontable] 1 3\r\nPlease change experiment name.", ui::vbOK);
  start.Run("ScriptEditing", 0);
  EXPECT_EQ(boxes.pending(), 0u);
  EXPECT_TRUE(kills().empty());
}

TEST_F(RunStartTest, PositionRowsNeedATableWithRowsAnEmptyRecipeAndAShortName) {
  positionRow("1", "Nothing");
  boxes.expectMsgBox("The Position list is not correctly defined.  Please correct and retry.", ui::vbOK);
  start.Run("ScriptEditing", 0);
  // Each step mends the fault of the one before, so the next box can only come from the next
  // guard. Here the table is good again and the recipe is the only thing wrong.
  positionRow("1");
  scriptObject.answers["ShowMeFuncType.recipe"] = com::Variant("x");
  boxes.expectMsgBox("The [Recipe] cell is for furture use.", ui::vbOK);
  start.Run("ScriptEditing", 0);
  scriptObject.answers["ShowMeFuncType.recipe"] = com::Variant("");
  // 36 characters are over the limit for a position row in ScriptEditing. The same name passes in
  // LastRunMode at the end of the test.
  document.experiment = std::string(36, 'e');
  boxes.expectMsgBox("Please shorten the length of the Experiment name to less than 35 characters.", ui::vbOK);
  start.Run("ScriptEditing", 0);
  EXPECT_EQ(boxes.pending(), 0u);
  EXPECT_FALSE(ran());
  EXPECT_TRUE(kills().empty());
  start.Run("LastRunMode", 0);
  EXPECT_TRUE(ran()) << "a long name in the Last Run copy";
}

TEST_F(RunStartTest, QuickModeOverWritesThePos1DocumentAndShowsTheBaseNameAgain) {
  // Quick mode looks for old results under the name with :POS1 added, in capitals, unlike the Pos3
  // of a position list.
  document.verdicts["Au:POS1"] = 1;
  boxes.expectMsgBox("You are about to delete capture results.", ui::vbNo);
  start.Run("QuickMode", 0);
  // The base name must come back even when the answer is No, or the next start would build on the
  // longer name.
  EXPECT_EQ(document.experiment, "Au");
  EXPECT_FALSE(ran());
  boxes.expectMsgBox("You are about to delete capture results.", ui::vbYes);
  start.Run("QuickMode", 0);
  EXPECT_EQ(kills(),
            std::vector<std::string>{"killAnExperiment " + databases.CurrentProjectDbPath + " Metals Au:POS1"});
  EXPECT_EQ(document.experiment, "Au");
  EXPECT_TRUE(deletedCopies.empty());
  EXPECT_TRUE(ran());
}

TEST_F(RunStartTest, TheHandOverMakesTheLastRunCopyKeepsTheRowAndRunsIt) {
  window.gridRow = 2;
  start.Run("ScriptEditing", 1);
  // The order matters: the script is saved as Last Run before the copy is run, scanning is set
  // before the scan begins, and the controls change back only after inScan is false.
  const std::vector<std::string> expected{"savedirtyScript Last Run",
                                          "SetLastScanInfo Normal  Metals Au foil",
                                          "runCopy Normal",
                                          "setScanning true",
                                          "inScan true",
                                          "recordLastExp Metals Au foil",
                                          "inScan false",
                                          "ScanControls false",
                                          "LaunchControls true"};
  auto calls = scriptObject.calls();
  // These two calls are left out so that the comparison covers the hand-over steps alone. The
  // erase works on a copy, and the log itself stays whole.
  calls.erase(std::remove_if(calls.begin(), calls.end(),
                             [](const std::string& c) {
                               return c.rfind("ShowMeFuncType", 0) == 0 || c.rfind("AddScriptcopy", 0) == 0;
                             }),
              calls.end());
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(window.count("showGridRow 2"), 1);
  EXPECT_EQ(window.count("fillList"), 2) << "before the run and at its end";
  EXPECT_EQ(window.count("ScriptTab 2"), 1);
  EXPECT_EQ(session.state().CurrentRunKind, "MRS");
}

TEST_F(RunStartTest, TheStateEnginesRunArrivesWithTheWindowsStateAndTheMode) {
  // The mode is asked for through the callback, as the state engine's Run carries only a variant
  // argument.
  RunEngineService service(session, start, [] { return std::string("QuickMode"); });
  document.experiment = "Au,1";
  window.gridRow = 1;
  service.Run({com::Variant(short{2})});
  EXPECT_TRUE(ran()) << "a comma is taken in the Quick copy";
  EXPECT_EQ(std::count(scriptObject.calls().begin(), scriptObject.calls().end(), "runCopy Quick"), 1);
  // The row counts from zero: row 1 skips label L and leaves M and N, hence two label statuses.
  EXPECT_EQ(window.count("status 2 label"), 2) << "from the grid's row to the end";
  service.AcquisitionActive(true);
  EXPECT_TRUE(session.state().AcquisitionActive);
}

// Calls that arrive before the window is attached are dropped, not kept for later: the flag still
// reads false after being set to true, and AbortScan has to cope without a session.
TEST(RunEngineHost, StartsNothingUntilTheWindowIsAttached) {
  RunEngineHost host;
  host.Run({com::Variant(short{0})});
  host.AcquisitionActive(true);
  EXPECT_FALSE(host.AcquisitionActive());
  host.AbortScan();
  EXPECT_EQ(host.session(), nullptr);
}

}  // namespace
}  // namespace vornrun::test
