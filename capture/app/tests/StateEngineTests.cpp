/*
 * Sends action names to StateEngine and checks the state it ends in and the calls it makes. The
 * engine works through five ports, for the script, window, document, viewer and run, which are
 * recording fakes here: they log calls as lines of text and answer with values stored by the test.
 * A typical test sets the state directly, clears the logs, sends an action and compares the logs.
 * Selecting a tab calls back into the engine, so one action can run a second one inside it.
 */
#include <gtest/gtest.h>

#include "StateEngine.h"
#include "chart/Automation.h"
#include "com/Module.h"
#include "fs/MachineRoot.h"
#include "testing/MachineRootTest.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "vorncoretesting/RecordingPorts.h"

namespace vorncap {
namespace {

using Texts = std::vector<std::string>;
using com::Variant;

// A tab selected from code reports itself to the engine, as the tab strip does.
class TabWindow : public vorncore::testing::RecordingMainWindow {
 public:
  // The call is logged before the engine is told, and the engine is entered again while the action
  // that selected the tab is still running. Tab 1 sends NormalBtn, any other number LastRunBtn.
  void ScriptTab(short tab) override {
    RecordingMainWindow::ScriptTab(tab);
    if (engine) engine->StateEng(tab == 1 ? "NormalBtn" : "LastRunBtn");
  }
  using RecordingMainWindow::ScriptTab;
  // Null until the fixture's constructor sets it: the engine is built from the window, so the
  // window has to exist first.
  StateEngine* engine = nullptr;
};

class StateEngineTest : public ::testing::MachineRootTest {
 protected:
  StateEngineTest() {
    // The test framework builds a new fixture for each test, while this flag lasts for the
    // process, so the library is registered once.
    static bool registered = false;
    if (!registered) COM_CHECK(com::registerServerLibrary(SPECTREL_LIBRARY));
    registered = true;
    window.engine = &engine;
    // The quick entry is expected to make its temporary document in this database.
    databases.CurrentProjectDbPath = "/data/current.mdb";
  }

  // The Normal copy of "/data/a.mdb", last scanned into that database's P/E.
  void normalCopy() {
    // A key without a dot answers the call itself; one with a dot supplies a value handed back by
    // that call. These values reappear in the expected logs: P and R in setTreeProject, P and E in
    // loadDoc.
    script.normal = true;
    script.normalProject = "/data/a.mdb";
    script.answers["GetNormalScripDetails.database"] = Variant("/data/a.mdb");
    script.answers["GetNormalScripDetails.category"] = Variant("P");
    script.answers["GetNormalScripDetails.recipe"] = Variant("R");
    script.answers["GetNormalScripDetails.saved"] = Variant("false");
    script.answers["GetLastScanInfo"] = Variant(true);
    script.answers["GetLastScanInfo.database"] = Variant("/data/a.mdb");
    script.answers["GetLastScanInfo.project"] = Variant("P");
    script.answers["GetLastScanInfo.experiment"] = Variant("E");
  }

  // Empties the logs but leaves stored answers and flags in place, so a test may prepare its
  // answers before calling this.
  void clearCalls() {
    script.clearCalls();
    window.clearCalls();
    documents.clearCalls();
    viewer.clearCalls();
    run.clearCalls();
  }

  // Every call of the fakes, each prefixed by the port.
  Texts calls() const {
    // The logs are joined port by port in a fixed order. Order therefore means something within
    // one port, but says nothing about which of two ports was called first.
    Texts all;
    const std::pair<const char*, const vorncore::testing::CallLog*> logs[] = {
        {"script", &script}, {"window", &window}, {"doc", &documents}, {"viewer", &viewer}, {"run", &run}};
    for (const auto& [name, log] : logs)
      for (const auto& call : log->calls()) all.push_back(std::string(name) + ": " + call);
    return all;
  }

  // Compares whole entries, so a different argument or a lost trailing blank makes no match.
  static bool contains(const Texts& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }

  // A document of `count` spectra, each temporary and visible.
  com::ComPtr<IEDoc> document(int count) {
    // A count of zero gives a document whose Datasets collection is empty, the case in which
    // ScanComplete has no spectrum to select.
    auto doc = com::createObject<IEDoc>("Spectrel.EDoc");
    auto datasets = com::ComPtr<IDispatch>(com::getProperty(doc.get(), "Datasets").pdispVal);
    for (int i = 0; i < count; ++i) {
      auto dataset = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
      com::putProperty(dataset.get(), "IsTemp", Variant(true));
      com::putProperty(dataset.get(), "Visible", Variant(true));
      com::callMethod(datasets.get(), "Add", {Variant(dataset.get())});
    }
    return doc;
  }

  vorncore::testing::RecordingScript script;
  TabWindow window;
  vorncore::testing::RecordingDocumentControl documents;
  vorncore::testing::RecordingViewerControl viewer;
  vorncore::testing::RecordingRunEngine run;
  vorncore::ProgramDatabases databases;
  // Declared last, so it is built after the ports it is given and destroyed before them.
  StateEngine engine{{script, window, documents, viewer, run, databases}};
};

TEST_F(StateEngineTest, InitWithoutANormalCopyRestsInNoScriptWithTheControlsHidden) {
  // Four missing values stand for optional arguments that a caller left out. An empty action is
  // handled as Init.
  engine.StateEng("", StateEngine::Values(4, Variant::missing()));
  EXPECT_EQ(engine.MainWindowState(), "NoScript");
  // The joined logs are compared whole, so this also shows that the window, document, viewer and
  // run ports are not called.
  EXPECT_EQ(calls(), (Texts{"script: ScriptState false", "script: ScriptState false", "script: setScanning false"}));
}

TEST_F(StateEngineTest, InitWithANormalCopyLoadsItsProjectCopyTreeAndDocument) {
  normalCopy();
  engine.StateEng("");
  EXPECT_EQ(engine.MainWindowState(), "ScriptEditing");
  // The tree gets saved, category and recipe from the copy, while the document comes from the last
  // scan, hence P E. The blank after E is part of the logged text.
  EXPECT_EQ(calls(),
            (Texts{"script: ScriptState false", "script: loadLast", "script: GetNormalScripDetails",
                   "script: GetLastScanInfo Normal", "script: EditingControl true", "script: ScanControls false",
                   "script: LaunchControls true", "window: LoadProject /data/a.mdb", "window: setTreeProject false P R",
                   "doc: loadDoc /data/a.mdb P E "}));
}

TEST_F(StateEngineTest, AScanWithoutNamesGetsANewDocumentOnlyWhenNoneExists) {
  normalCopy();
  // With the scan's project name empty there is no document to load by name, so the outcome turns
  // on docExist: 0 leads to a new document under default names, 1 does not.
  script.answers["GetLastScanInfo.project"] = Variant("");
  for (long exists : {0L, 1L}) {
    documents.docExistAnswer = exists;
    documents.clearCalls();
    engine.StateEng("Init");
    const bool made = contains(documents.calls(), "newDoc /data/a.mdb NewProject NewExperiment New Comment");
    EXPECT_EQ(made, exists == 0) << exists;
  }
}

TEST_F(StateEngineTest, WithoutADatabaseTheNormalEntryHidesTheGrid) {
  // A copy exists but no database is stored for it, so the state is entered with the editing
  // control off and the window is given neither project nor tree.
  script.normal = true;
  engine.StateEng("Init");
  EXPECT_EQ(engine.MainWindowState(), "ScriptEditing");
  EXPECT_TRUE(contains(script.calls(), "EditingControl false"));
  EXPECT_TRUE(window.calls().empty());
}

// One row holds the state set beforehand, the action sent and the state expected afterwards in its
// standard spelling.
struct Transition {
  const char* state;
  const char* action;
  const char* after;
};

// Names in other letter case are the same names; actions a state does not list change nothing.
TEST_F(StateEngineTest, TransitionTable) {
  // From NoScript, NormalBtn enters ScriptEditing even though the fake holds no copy, while init
  // looks for one and ends in NoScript. An unknown state leads to NoScript too. UnloadScript has
  // an effect in ScriptEditing but not in QuickMode or LastRunMode.
  const Transition table[] = {
      {"noscript", "NORMALBTN", "ScriptEditing"},
      {"NoScript", "loadscript", "ScriptEditing"},
      {"NoScript", "LastRunBtn", "LastRunMode"},
      {"NoScript", "QuickBtn", "QuickMode"},
      {"NoScript", "Run", "NoScript"},
      {"NoScript", "ScanComplete", "NoScript"},
      {"ScriptEditing", "UnloadScript", "NoScript"},
      {"SCRIPTEDITING", "lastrunbtn", "LastRunMode"},
      {"ScriptEditing", "QuickBtn", "QuickMode"},
      {"ScriptEditing", "NormalBtn", "ScriptEditing"},
      {"ScriptEditing", "Bogus", "ScriptEditing"},
      {"QuickMode", "NormalBtn", "ScriptEditing"},
      {"QuickMode", "LastRunBtn", "LastRunMode"},
      {"QuickMode", "QuickBtn", "QuickMode"},
      {"QuickMode", "UnloadScript", "QuickMode"},
      {"LASTRUNMODE", "normalbtn", "ScriptEditing"},
      {"LastRunMode", "QuickBtn", "QuickMode"},
      {"LastRunMode", "LastRunBtn", "LastRunMode"},
      {"LastRunMode", "UnloadScript", "LastRunMode"},
      {"Unknown", "NormalBtn", "NoScript"},
      {"ScriptEditing", "init", "NoScript"},
  };
  for (const auto& row : table) {
    // Set directly for each row, so the starting state does not depend on how the row before it
    // ended.
    engine.MainWindowState(row.state);
    engine.StateEng(row.action);
    EXPECT_EQ(engine.MainWindowState(), row.after) << row.state << " " << row.action;
  }
}

TEST_F(StateEngineTest, ActionsWithoutAStepLeaveEverythingAlone) {
  for (const char* state : {"ScriptEditing", "QuickMode", "LastRunMode"}) {
    engine.MainWindowState(state);
    clearCalls();
    // ScriptEditing gets the button of the mode it already shows, the other two an unknown name.
    // The logs were cleared after the state was set, so a call made by setting it would not count.
    engine.StateEng(std::string(state) == "ScriptEditing" ? "NormalBtn" : "Bogus");
    EXPECT_EQ(calls(), Texts{}) << state;
  }
}

TEST_F(StateEngineTest, RunGoesToTheRunEngineWithItsMode) {
  for (const char* state : {"ScriptEditing", "QuickMode", "LastRunMode"}) {
    engine.MainWindowState(state);
    run.clearCalls();
    // The argument is passed on unchanged: a short of 2 is logged as Run 2 in each of the three
    // states.
    engine.StateEng("run", {Variant(short{2})});
    EXPECT_EQ(run.calls(), Texts{"Run 2"}) << state;
  }
}

TEST_F(StateEngineTest, LoadNewScriptFromNoScriptLoadsWithoutTheNormalEntry) {
  normalCopy();
  engine.MainWindowState("NoScript");
  engine.StateEng("LoadNewScript", {Variant("/data/b.mdb"), Variant("Cat"), Variant("Rec"), Variant(false)});
  EXPECT_EQ(engine.MainWindowState(), "ScriptEditing");
  const Texts all = calls();
  // Unsaved changes must be asked about before any other document call, or the load could replace
  // a changed document unasked.
  EXPECT_EQ(documents.calls().front(), "isDirty");
  EXPECT_TRUE(contains(all, "script: loadScriptType /data/b.mdb Cat Rec Normal false"));
  // The normal entry would call loadLast, so its absence shows that the state changed without it.
  // The document loaded below still belongs to a.mdb because the fake's stored answers do not
  // follow the load of b.mdb.
  EXPECT_FALSE(contains(all, "script: loadLast"));
  EXPECT_TRUE(contains(all, "window: fillList"));
  EXPECT_TRUE(contains(all, "doc: loadDoc /data/a.mdb P E "));
}

TEST_F(StateEngineTest, LoadingFromARunModeSelectsTheNormalTabOnce) {
  normalCopy();
  engine.MainWindowState("LastRunMode");
  engine.StateEng("LoadNewScript", {Variant("/data/b.mdb"), Variant("Cat"), Variant("Rec"), Variant(true)});
  EXPECT_EQ(engine.MainWindowState(), "ScriptEditing");
  const Texts log = script.calls();
  // Selecting tab 1 makes TabWindow send NormalBtn, and that nested action does the normal entry
  // with its loadLast. A count of 2 would mean that the engine had entered the mode a second time
  // by itself.
  EXPECT_EQ(std::count(log.begin(), log.end(), "loadLast"), 1);
  EXPECT_TRUE(contains(log, "loadScriptType /data/b.mdb Cat Rec Normal true"));
  EXPECT_TRUE(contains(window.calls(), "ScriptTab 1"));
}

// project names the changed document and answer is the button pressed at the save question. The
// three flags tell what must follow: the rename message, a save, and the load of the new recipe.
struct SaveCase {
  const char* project;
  ui::MsgBoxResult answer;
  bool renameMessage;
  bool saved;
  bool loaded;
};

TEST_F(StateEngineTest, AChangedDocumentIsOfferedForSavingFirst) {
  // Cancel stops the load. Yes saves and then loads, unless the project still has its default
  // name: " newproject " matches NewProject despite blanks and letter case, so the rename message
  // appears and nothing is saved or loaded. No loads without saving.
  const SaveCase cases[] = {
      {"Proj", ui::vbCancel, false, false, false},
      {" newproject ", ui::vbYes, true, false, false},
      {"Proj", ui::vbYes, false, true, true},
      {"Proj", ui::vbNo, false, false, true},
  };
  for (const auto& c : cases) {
    engine.MainWindowState("ScriptEditing");
    clearCalls();
    documents.answers["isDirty"] = Variant(true);
    documents.project = c.project;
    ui::ScriptedDialogs dialogs;
    dialogs.expectMsgBox("The current experiment doc has been changed.  Would you like to save it first?", c.answer);
    if (c.renameMessage)
      dialogs.expectMsgBox("Please rename the document before attempting to save the experiment.", ui::vbOK);
    // The fourth value is left out here and is logged as false.
    engine.StateEng("LoadNewScript", {Variant("/data/b.mdb"), Variant("Cat"), Variant("Rec")});
    EXPECT_EQ(dialogs.pending(), 0u) << c.project;
    EXPECT_EQ(contains(documents.calls(), "saveCurrentDoc"), c.saved) << c.project;
    EXPECT_EQ(contains(script.calls(), "loadScriptType /data/b.mdb Cat Rec Normal false"), c.loaded) << c.project;
  }
  EXPECT_EQ(documents.project, "Proj");
}

TEST_F(StateEngineTest, DuringARunLoadingARecipeLeavesTheDocumentAlone) {
  normalCopy();
  script.scanning = true;
  // A changed document would normally bring up the save question. While scanning, the document
  // port is not even asked whether it is dirty, as the empty log below shows.
  documents.answers["isDirty"] = Variant(true);
  engine.MainWindowState("ScriptEditing");
  engine.StateEng("LoadNewScript", {Variant("/data/b.mdb"), Variant("Cat"), Variant("Rec")});
  EXPECT_TRUE(contains(script.calls(), "loadScriptType /data/b.mdb Cat Rec Normal false"));
  EXPECT_TRUE(contains(window.calls(), "setTreeProject false P R"));
  EXPECT_EQ(documents.calls(), Texts{});
  // The reverse of the normal entry without a scan, where the scan controls are off and the launch
  // controls on.
  EXPECT_TRUE(contains(script.calls(), "ScanControls true"));
  EXPECT_TRUE(contains(script.calls(), "LaunchControls false"));
}

TEST_F(StateEngineTest, DuringARunTheNormalAndLastRunEntriesOnlyShowTheCopy) {
  normalCopy();
  script.scanning = true;
  script.runProject = "/data/a.mdb";
  script.answers["GetLastRunScripDetails.database"] = Variant("/data/a.mdb");
  for (const char* button : {"NormalBtn", "LastRunBtn"}) {
    // The starting state differs from the button's own mode, so the button causes a real entry.
    // Building a std::string makes this compare the text and not two pointers.
    engine.MainWindowState(button == std::string("NormalBtn") ? "LastRunMode" : "ScriptEditing");
    clearCalls();
    engine.StateEng(button);
    EXPECT_FALSE(contains(window.calls(), "LoadProject /data/a.mdb")) << button;
    EXPECT_EQ(documents.calls(), Texts{}) << button;
  }
}

TEST_F(StateEngineTest, TheLastRunEntryShowsTheRunCopyWithItsControls) {
  script.runProject = "/data/r.mdb";
  script.answers["GetLastRunScripDetails.database"] = Variant("/data/r.mdb");
  script.answers["GetLastRunScripDetails.saved"] = Variant("true");
  script.answers["GetLastRunScripDetails.category"] = Variant("C");
  script.answers["GetLastRunScripDetails.recipe"] = Variant("R");
  engine.MainWindowState("ScriptEditing");
  engine.StateEng("LastRunBtn");
  // The tree is set before the project is loaded, the other way round from the normal entry. The
  // stored saved answer, the text "true", becomes the first argument.
  EXPECT_EQ(window.calls(), (Texts{"setTreeProject true C R", "LoadProject /data/r.mdb"}));
  EXPECT_EQ(script.calls(), (Texts{"loadLastRun", "GetLastRunScripDetails", "EditingControl true",
                                   "LaunchControls true", "ScanControls false"}));
}

TEST_F(StateEngineTest, TheQuickEntryMakesATemporaryDocumentInTheCurrentDatabase) {
  script.quickProject = "/data/q.mdb";
  engine.MainWindowState("NoScript");
  engine.StateEng("QuickBtn");
  EXPECT_EQ(engine.MainWindowState(), "QuickMode");
  const Texts log = script.calls();
  ASSERT_FALSE(log.empty());
  // The log joins arguments with blanks. The recipe is read from aquick.mdb in the program folder,
  // and the last argument is the current project database, in which the new document is made as
  // well.
  EXPECT_EQ(log.front(), "loadScriptType " + (fs::programFolder() / "aquick.mdb").string() +
                             " a quickie A Temp Quick false /data/current.mdb");
  EXPECT_EQ(documents.calls(), (Texts{"closeDoc", "newDoc /data/current.mdb A Quickie A Temp Temporary Experiment"}));
  EXPECT_EQ(window.calls(), (Texts{"LoadProject /data/q.mdb", "fillList"}));
}

TEST_F(StateEngineTest, AFailedQuickLoadStopsTheEntry) {
  // The fake now reports failure from its load, and the entry has to stop before it closes the
  // open document or loads a project into the window.
  script.answer = false;
  engine.MainWindowState("NoScript");
  engine.StateEng("QuickBtn");
  EXPECT_EQ(documents.calls(), Texts{});
  EXPECT_EQ(window.calls(), Texts{});
}

TEST_F(StateEngineTest, NameChangesRenameTheShownCopy) {
  // The state decides which copy is renamed: its type, Normal or Last Run, is logged in front of
  // the two values sent with the action.
  const std::pair<const char*, const char*> modes[] = {{"ScriptEditing", "Normal"}, {"LastRunMode", "Last Run"}};
  for (const auto& [state, type] : modes) {
    engine.MainWindowState(state);
    clearCalls();
    engine.StateEng("NameChange", {Variant("Exp"), Variant("New name")});
    EXPECT_EQ(script.calls().front(), std::string("changeScriptName ") + type + " Exp New name") << state;
    EXPECT_TRUE(contains(window.calls(), "fillList")) << state;
  }
}

// The first form also empties the chart down to its two inactive placeholder series; an empty
// document gets no current spectrum and the rest of the tidy-up.
TEST_F(StateEngineTest, ScanCompleteInLastRunModeTidiesTheViewer) {
  for (int count : {3, 0}) {
    SCOPED_TRACE(count);
    auto chart = std::make_shared<chart::Chart>();
    // Four series, an active run and no current spectrum are set up, so the changes checked below
    // have to come from ScanComplete.
    for (int i = 0; i < 4; ++i) chart->addSeries(chart::scFastLine);
    viewer.answers["miGSControl"] = Variant(chart::chartAutomation(chart).get());
    viewer.document = document(count);
    viewer.spectrum = nullptr;
    run.active = true;
    engine.MainWindowState("LastRunMode");
    clearCalls();
    engine.StateEng("ScanComplete");
    // Asserted because the loop below indexes both remaining series.
    ASSERT_EQ(chart->seriesCount(), 2u);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_FALSE(chart->series(i).style.get().active);
    auto datasets = com::getProperty(viewer.document.get(), "Datasets");
    // The collection counts its items from 1; with an empty document the loop does not run.
    for (long i = 1; i <= count; ++i)
      EXPECT_FALSE(
          com::getProperty(com::getProperty(datasets.pdispVal, "Item", {Variant(i)}).pdispVal, "IsTemp").toBool());
    EXPECT_FALSE(run.active);
    // The scan must be aborted before the acquisition flag is cleared.
    EXPECT_EQ(run.calls(), (Texts{"AbortScan", "AcquisitionActive false"}));
    EXPECT_TRUE(contains(window.calls(), "setStatusText 3 "));
    // An empty document offers nothing to make current, so the pointer stays null while the rest
    // of the tidy-up still happens.
    EXPECT_EQ(viewer.spectrum != nullptr, count > 0);
    EXPECT_EQ(engine.MainWindowState(), "LastRunMode");
  }
}

TEST_F(StateEngineTest, ScanCompleteInTheOtherModesHidesTheSpectra) {
  for (const char* state : {"ScriptEditing", "QuickMode"}) {
    for (int count : {0, 2}) {
      // A new document is needed for each round, because the action clears the flags that
      // document() sets.
      viewer.document = document(count);
      viewer.spectrum = nullptr;
      engine.MainWindowState(state);
      clearCalls();
      engine.StateEng("ScanComplete");
      EXPECT_EQ(viewer.spectrum != nullptr, count > 0) << state << count;
      auto datasets = com::getProperty(viewer.document.get(), "Datasets");
      for (long i = 1; i <= count; ++i) {
        auto dataset = com::getProperty(datasets.pdispVal, "Item", {Variant(i)});
        // Both flags started as true, so false shows that the action reached this spectrum.
        EXPECT_FALSE(com::getProperty(dataset.pdispVal, "Visible").toBool());
        EXPECT_FALSE(com::getProperty(dataset.pdispVal, "IsTemp").toBool());
      }
      // The scanning flag has to drop before any other script call. The etch timer is switched off
      // too, and the mode itself stays as it was.
      EXPECT_EQ(script.calls().front(), "setScanning false");
      EXPECT_TRUE(contains(window.calls(), "EtchTimer false"));
      EXPECT_EQ(engine.MainWindowState(), state);
    }
  }
}

}  // namespace
}  // namespace vorncap
