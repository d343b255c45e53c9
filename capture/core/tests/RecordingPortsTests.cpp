// The recording fakes record each call through the port and answer what a test set.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "vorncoretesting/RecordingPorts.h"

namespace vorncore {
namespace {

// Pairs one call through the port with the text line that it should leave in the fake's record.
// The run function takes the port type, so a case reaches only what the port declares and not the
// fake's own helpers.
template <typename Port>
struct Case {
  std::string call;  // the line the fake records
  std::function<void(Port&)> run;
};

// Runs each case against the same fake and compares the one line it leaves. The fake must convert
// to the port type, because run takes the port while clearCalls and calls are reached on the fake.
// Callers name both template arguments, since Port can't be deduced from a braced list.
template <typename Fake, typename Port>
void expectRecorded(Fake& fake, const std::vector<Case<Port>>& cases) {
  for (const auto& each : cases) {
    // Drops what earlier steps or the previous case recorded, so the count below covers this call
    // alone.
    fake.clearCalls();
    each.run(fake);
    // A fatal check, so that front() is not read from an empty list. It leaves this helper and
    // skips the remaining cases, but the calling test goes on.
    ASSERT_EQ(fake.calls().size(), 1u) << each.call;
    EXPECT_EQ(fake.calls().front(), each.call);
  }
}

TEST(RecordingPorts, MainWindowRecordsCallsAndAnswersWhatIsSet) {
  testing::RecordingMainWindow window;
  // Answers are keyed by member name. A dotted key such as frmSaveRecipe.recipe answers an
  // argument that the call fills in, while the plain key answers the return value.
  window.answers = {{"CurrentProject", "c:\\data\\a.mdb"},
                    {"Appendchk", 1},
                    {"Left", 120L},
                    {"Pop2Count", short(3)},
                    {"UserTxt", "ann"},
                    {"frmSaveRecipe", short(2)},
                    {"frmSaveRecipe.recipe", "Survey B"}};
  window.tree = {{"Pfe", "fe", 0, 1, false}, {"E7", "Survey", 1, 1, false}};
  window.pop2Entries = {"Copy", "Paste"};
  // Answers are set on the fake, but the calls go through the port type, as a caller of the port
  // would make them.
  MainWindowPort& port = window;

  EXPECT_EQ(port.CurrentProject(), "c:\\data\\a.mdb");
  EXPECT_EQ(port.Appendchk(), 1);
  EXPECT_EQ(port.Left(), 120);
  // The count comes from the answer set under its own name and not from pop2Entries, which holds
  // two texts here.
  EXPECT_EQ(port.Pop2Count(), 3);
  EXPECT_EQ(port.Pop2Text(1), "Paste");
  // Entries count from 0, so 1 is Paste. An index past the end gives empty text and not a failure.
  EXPECT_EQ(port.Pop2Text(5), "");
  EXPECT_EQ(port.UserTxt(), "ann");
  EXPECT_EQ(port.Top(), 0) << "an answer not set is empty";
  RecipeFields fields{"c:\\data\\a.mdb", "fe", "Survey", "first"};
  // One call uses both kinds of key: it returns 2 from frmSaveRecipe and writes Survey B into
  // fields.recipe from the dotted key. The struct is therefore both input and output.
  EXPECT_EQ(port.frmSaveRecipe("The recipe defined below has changed", fields), 2);
  EXPECT_EQ(fields.recipe, "Survey B");
  EXPECT_EQ(fields.category, "fe") << "a field without an answer stays as it was";

  // The selection counts nodes from 1, while the returned list is indexed from 0, so 2 selects
  // element 1.
  port.TreeView1Selected(2);
  EXPECT_TRUE(port.TreeView1()[1].selected);
  EXPECT_FALSE(port.TreeView1()[0].selected);

  // A put is read back by its get.
  port.MotionInterfaceType("6K4");
  port.AxisRInstalled(true);
  port.RAxisResolution(25000.0);
  port.EtchTimerTag(4200);
  port.CurrentRunKind("MRS");
  port.avoidsetfocus(true);
  port.ScriptTab(2);
  port.RecipeView(1);
  EXPECT_EQ(port.MotionInterfaceType(), "6K4");
  EXPECT_TRUE(port.AxisRInstalled());
  // X was not put, so it still reads false after R was set to true: the two axes do not share one
  // stored value.
  EXPECT_FALSE(port.AxisXInstalled());
  EXPECT_DOUBLE_EQ(port.RAxisResolution(), 25000.0);
  EXPECT_EQ(port.EtchTimerTag(), 4200);
  EXPECT_EQ(port.CurrentRunKind(), "MRS");
  EXPECT_TRUE(port.avoidsetfocus());
  EXPECT_EQ(port.ScriptTab(), 2);
  EXPECT_EQ(port.RecipeView(), 1);

  expectRecorded<testing::RecordingMainWindow, MainWindowPort>(
      window, {
                  {"ActiveBar1_Click mnuMotionPnl", [](auto& p) { p.ActiveBar1_Click("mnuMotionPnl"); }},
                  {"STrack 284.5 1200 true", [](auto& p) { p.STrack(284.5, 1200, true); }},
                  {"frmHelpInfo lblJoyStick=none lblSoftTitle=Vorn",
                   [](auto& p) {
                     // The pairs go in with lblSoftTitle first, yet the expected line has
                     // lblJoyStick first, so the record does not follow the order written here.
                     p.frmHelpInfo({{"lblSoftTitle", "Vorn"}, {"lblJoyStick", "none"}});
                   }},
                  {"MotionInstalled false", [](auto& p) { p.MotionInstalled(false); }},
                  {"EtchTimer true", [](auto& p) { p.EtchTimer(true); }},
                  {"UnScannedtimer false", [](auto& p) { p.UnScannedtimer(false); }},
                  {"TreeView1Enabled false", [](auto& p) { p.TreeView1Enabled(false); }},
                  {"ExperimentRS none", [](auto& p) { p.ExperimentRS(nullptr); }},
                  {"BigDisplay Etching", [](auto& p) { p.BigDisplay("Etching"); }},
                  {"Pop2Show 30 40", [](auto& p) { p.Pop2Show(30, 40); }},
                  {"Experimentname", [](auto& p) { p.Experimentname(); }},
              });
}

TEST(RecordingPorts, DocumentControlRecordsTheScanListKey) {
  testing::RecordingDocumentControl documents;
  DocumentControlPort& port = documents;
  short key = 38;
  short shift = 1;
  port.Scanlist_KeyDown(key, shift);
  // Compares the whole list, so a second recorded call would fail as well as a wrong one. The key
  // comes before the shift value in the line.
  EXPECT_EQ(documents.calls(), std::vector<std::string>{"Scanlist_KeyDown 38 1"});
}

TEST(RecordingPorts, ViewerControlRecordsCallsAndAnswersWhatIsSet) {
  testing::RecordingViewerControl viewer;
  viewer.answers = {{"GetNextGrpNum", 2003L}, {"UpData", 1.0}, {"Doctop", 600L}, {"Scounter", "17"}};
  ViewerControlPort& port = viewer;

  // The answer is looked up by name alone, so the argument 3 does not choose it.
  EXPECT_EQ(port.GetNextGrpNum(3), 2003);
  EXPECT_DOUBLE_EQ(port.UpData({1, 2, 3}, 0, 3), 1.0);
  EXPECT_EQ(port.Doctop(), 600);
  EXPECT_EQ(port.Scounter(), "17");

  port.LowBE(280.0);
  port.Method("Scanned");
  port.Hlin(true);
  port.dbPath("c:\\data\\a.mdb");
  port.scriptLineNumber(4);
  // These gets return variants, which is why each one is converted before it is compared. The path
  // and the line number further down compare directly.
  EXPECT_DOUBLE_EQ(port.LowBE().toDouble(), 280.0);
  EXPECT_EQ(port.Method().toString(), "Scanned");
  EXPECT_TRUE(port.Hlin().toBool());
  // Nothing was put here, so the get gives an empty variant and not a zero or an empty text.
  EXPECT_TRUE(port.XRayType().isEmpty());
  EXPECT_EQ(port.dbPath(), "c:\\data\\a.mdb");
  EXPECT_EQ(port.scriptLineNumber(), 4);

  // Null arguments have no single spelling in the record: AddPKExt writes false, CurrentPeak
  // writes none and a null variant writes Null. The flag of saveCDocInPlace appears as the word
  // appendOnly when it is true, and nothing follows the name when it is not given.
  expectRecorded<testing::RecordingViewerControl, ViewerControlPort>(
      viewer, {
                  {"NewSpectrum", [](auto& p) { p.NewSpectrum(); }},
                  {"noHeader true", [](auto& p) { p.noHeader(true); }},
                  {"npts 401", [](auto& p) { p.npts(401L); }},
                  {"ScanVisible false", [](auto& p) { p.ScanVisible(false); }},
                  {"MarkerLine 532.5", [](auto& p) { p.MarkerLine(532.5); }},
                  {"ShowChart 1", [](auto& p) { p.ShowChart(1); }},
                  {"saveCDocInPlace appendOnly", [](auto& p) { p.saveCDocInPlace(true); }},
                  {"saveCDocInPlace", [](auto& p) { p.saveCDocInPlace(); }},
                  {"AddPKExt false", [](auto& p) { p.AddPKExt(nullptr); }},
                  {"BeShift 0.5", [](auto& p) { p.BeShift(0.5); }},
                  {"GShoIt true", [](auto& p) { p.GShoIt(true); }},
                  {"ActiveBar1_Click mnuZoom", [](auto& p) { p.ActiveBar1_Click("mnuZoom"); }},
                  {"miParent Null", [](auto& p) { p.miParent(com::Variant::null()); }},
                  {"CurrentPeak none", [](auto& p) { p.CurrentPeak(nullptr); }},
                  {"Extrescale", [](auto& p) { p.Extrescale(); }},
              });
}

TEST(RecordingPorts, ScriptRecordsCallsAndAnswersWhatIsSet) {
  testing::RecordingScript script;
  script.answers = {{"GetLastScanInfo", true},
                    {"GetLastScanInfo.project", "fe"},
                    {"GetLastScanInfo.experiment", "run 3"},
                    {"ShowMeFuncType", "Survey"},
                    {"ShowMeFuncType.templateName", "Survey 1"},
                    {"AddScriptcopy", 12L},
                    {"GetNormalScripDetails.database", "c:\\data\\a.mdb"}};
  ScriptPort& port = script;

  // The texts that start as "kept" have no dotted answer, so they show whether the fake leaves
  // such arguments alone. The empty ones are to be filled from their keys.
  std::string database = "kept", project, experiment, description = "kept";
  EXPECT_TRUE(port.GetLastScanInfo("Normal", database, project, experiment, description));
  EXPECT_EQ(project, "fe");
  EXPECT_EQ(experiment, "run 3");
  EXPECT_EQ(database, "kept");
  std::string positions = "1-3", templateName, recipe;
  EXPECT_EQ(port.ShowMeFuncType(positions, templateName, recipe), "Survey");
  EXPECT_EQ(templateName, "Survey 1");
  // No answer is set for positions, so the text passed in must come back unchanged.
  EXPECT_EQ(positions, "1-3");
  EXPECT_EQ(port.AddScriptcopy("p.mdb", "fe", "run", "d.mdb", "fe", "run 3", ""), 12);
  std::string category, name, saved;
  // The text still holds "kept" from the first call. Clearing it means that the path checked below
  // can only come from this call's answer.
  database.clear();
  port.GetNormalScripDetails(database, category, name, saved);
  EXPECT_EQ(database, "c:\\data\\a.mdb");
  EXPECT_FALSE(port.SetLastScanInfo("Quick", "d.mdb", "fe", "run", "")) << "no answer set";

  // A variant is written by its state, so a null one gives Null and a default one gives Empty.
  // Arguments are joined by single blanks without quotes: "a quickie" and "Quick spectrum" run
  // into their neighbours, so a line can be compared as a whole but not split back into arguments.
  expectRecorded<testing::RecordingScript, ScriptPort>(
      script, {
                  {"ORecipeView Null", [](auto& p) { p.ORecipeView(com::Variant::null()); }},
                  {"MyParent Empty", [](auto& p) { p.MyParent(com::Variant()); }},
                  {"ScriptState false", [](auto& p) { p.ScriptState(false); }},
                  {"LaunchControls true", [](auto& p) { p.LaunchControls(true); }},
                  {"LoadScript q.mdb a quickie Quick spectrum true p.mdb",
                   [](auto& p) { p.LoadScript("q.mdb", "a quickie", "Quick spectrum", true, "p.mdb"); }},
                  {"SaveSciptTypeAs Normal", [](auto& p) { p.SaveSciptTypeAs("Normal"); }},
                  {"RefreshType Normal", [](auto& p) { p.RefreshType("Normal"); }},
                  {"OpenTemplateEditorForCell 4", [](auto& p) { p.OpenTemplateEditorForCell(4); }},
                  {"CommitScriptCell 3 4", [](auto& p) { p.CommitScriptCell(3, 4); }},
                  {"entercell 4 3", [](auto& p) { p.entercell(4, 3); }},
              });
}

}  // namespace
}  // namespace vorncore
