/*
 * Drives the document control by its automation names against a copy of a template Jet database,
 * and checks what the control shows as well as which rows end up in the file. The fixture ties
 * three parties together: a stub host that answers by name, the viewer that takes the acquired
 * counts, and the control that names, saves and loads documents. A typical test creates a
 * document, acquires into the viewer, saves, and loads the result back as a unit found through a
 * fresh index. Dialogs are queued before the call that raises them, since that call does not
 * return until they are answered.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "DocCtlTest.h"
#include "DocNameForms.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/QueryDef.h"
#include "dao/Recordset.h"
#include "dao/JetDdl.h"
#include "fs/MachineRoot.h"
#include "serializetesting/LegacyDatabase.h"
#include "testing/PeerProcess.h"
#include "trace/Trace.h"
#include "ui/NoCase.h"
#include "viewer/RecoveryFile.h"

namespace viewer::test {
namespace {

// The host's window as the control reaches it, by name: its project database and its viewer.
class HostWindow : public com::Object<IDispatch> {
 public:
  // No type information is offered, so callers have to go through GetIDsOfNames and Invoke.
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Resolves the first name alone. An unknown name sets DISPID_UNKNOWN and also returns
  // DISP_E_UNKNOWNNAME, so a caller can go by either.
  HRESULT GetIDsOfNames(REFIID, OLECHAR** names, UINT, LCID, DISPID* ids) override {
    const std::string name = names[0];
    ids[0] = ui::equalNoCase(name, "CurrentProject") ? kCurrentProject
             : ui::equalNoCase(name, "ViewCtl1")     ? kViewCtl1
                                                     : DISPID_UNKNOWN;
    return ids[0] == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
  }
  // Answers property reads that supply a result and refuses everything else. Every id other than
  // kCurrentProject yields the viewer, so ids must come from GetIDsOfNames. Detach hands the
  // string or interface reference over to the caller, who has to clear it; the temporary no longer
  // frees it.
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    if (!(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
    *result = (id == kCurrentProject ? Variant(currentProject) : Variant(viewCtl1.get())).Detach();
    return S_OK;
  }

  std::string currentProject;
  // A counted reference: a test that wants the viewer to end has to reset this one as well as the
  // fixture's own.
  com::ComPtr<IDispatch> viewCtl1;

 private:
  static constexpr DISPID kCurrentProject = 1, kViewCtl1 = 2;
};

// Each test works on its own host and on the database file at path. Checks on stored data go
// through count, which opens the file anew, while checks on shown state ask the control, the
// viewer or the window.
class DocPersistenceTest : public DocCtlTest {
 protected:
  // The host's fields are filled before the control receives it as miParent, so whatever the
  // control asks of its parent is already there. The folder has to exist before the copy into it.
  DocPersistenceTest() {
    EXPECT_EQ(com::registerServerLibrary(SERIALIZE_LIBRARY), S_OK);
    std::filesystem::create_directories(fs::programFolder());
    path = (fs::programFolder() / "project.mdb").string();
    // Without copy options this throws when the target exists, so every test needs a program
    // folder that holds no project.mdb yet.
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", path);
    host->currentProject = path;
    host->viewCtl1 = viewer.get();
    com::invokeByName(control.get(), "miParent", DISPATCH_PROPERTYPUTREF, {Variant(host.get())});
  }

  // NewDoc as a host calls it, by reference.
  void newDoc(std::string project, std::string experiment) {
    // These locals have to outlive the call, because the by-reference variants point into them.
    // The fixed text "comment" is read back later as the ccomment of a copied script.
    Variant db(path), p(project), e(experiment), c("comment");
    callMethod(control.get(), "NewDoc",
               {Variant::byRef(&db), Variant::byRef(&p), Variant::byRef(&e), Variant::byRef(&c)});
  }
  // A spectrum acquired into the viewer as the acquisition program pushes it.
  void acquire(std::vector<LONG> counts = {3, 4, 5}) {
    callMethod(viewer.get(), "NewSpectrum");
    // The spectrum first gets zeros at its full length, and UpData then fills them in. For {3, 4,
    // 5} that is {0, 0, 0}, followed by a push with start 0 and count 3. Calling acquire again on
    // the same document adds a second spectrum.
    putProperty(objectOf(viewer.get(), "CSpectrum").get(), "Data", countsOf(std::vector<LONG>(counts.size(), 0)));
    putProperty(viewer.get(), "IsScanned", Variant(true));
    Variant data = countsOf(counts), start(0L), count(static_cast<LONG>(counts.size()));
    callMethod(viewer.get(), "UpData", {Variant::byRef(&data), Variant::byRef(&start), Variant::byRef(&count)});
  }
  // The raw data of a new document saved in place.
  void storeRaw(std::string project, std::string experiment) {
    newDoc(project, experiment);
    // The mode stays "Raw" after this helper returns; a test that needs another mode has to set it
    // itself.
    putProperty(control.get(), "DocMode", Variant("Raw"));
    acquire();
    callMethod(viewer.get(), "SaveCDocINPlace");
  }
  // Reads the first column of the first row, so the query must return a row, as SELECT COUNT(*)
  // does even when nothing matches.
  long count(const std::string& sql) {
    auto rows = dao::DBEngine::instance().OpenDatabase(path)->OpenRecordset(sql);
    return rows->Fields(0L)->Value().toLong();
  }
  // Scans the file with a new index on every call, so the unit shows what is stored at that
  // moment; tests call it again after each save. The scan covers all experiments, so one damaged
  // row anywhere makes it throw.
  com::ComPtr<IDispatch> rawUnit(const std::string& project, const std::string& experiment) {
    auto index = com::createObject<IDispatch>("Serdalon.MdbIndex");
    callMethod(index.get(), "ScanFile", {Variant(path)});
    return objectOf(index.get(), "LookupRawDatasetUnitByProjExp", {Variant(project), Variant(experiment)});
  }
  // Children are counted from 1, so n = 1 is the first analysis of the raw unit.
  com::ComPtr<IDispatch> analysisOf(IDispatch* raw, long n) {
    return objectOf(objectOf(raw, "Children").get(), "Item", {Variant(n)});
  }
  // The unit load as the analysis program calls it.
  bool load(IDispatch* unit, bool replace) {
    // The flag goes in by reference and its value after the call is returned, so a test can see
    // whether the control changed it.
    Variant db(static_cast<IDispatch*>(dao::automationOf(dao::DBEngine::instance().OpenDatabase(path)).get()));
    Variant replacing(replace);
    callMethod(control.get(), "JustForTestingShouldGoAway",
               {Variant::byRef(&db), Variant(unit), Variant::byRef(&replacing)});
    return replacing.toBool();
  }
  // Queues the answer to a name form that a later call will raise. The name is captured by value
  // because the handler runs after this function has returned.
  void nameTheAnalysis(const std::string& name) {
    dialogs.expectForm("frmGetEdocName", [name](ui::ModalDialog& shown) {
      auto& form = dynamic_cast<GetEdocNameForm&>(shown);
      form.nameBox().setText(QString::fromStdString(name));
      form.okButton().click();
    });
  }
  // A positive result means the analysis was stored. The name is queued first because the form
  // opens inside the call.
  LONG saveAs(const std::string& name) {
    nameTheAnalysis(name);
    return callMethod(control.get(), "ToviSaveCurrentDocAs").toLong();
  }
  // The text in the window, which can differ from the document's own name: after a raw load the
  // box reads "Raw data" while docName already gives a proposal such as "DR1".
  std::string analysisBox() { return window().AnalysisNameTxt->text().toStdString(); }
  std::string docName() { return getProperty(doc().get(), "DocName").toString(); }
  // Writes one head row and the given number of list rows that point to it through experimentlink,
  // with Sort running from 1 to lines. Returns the id of the head, which the tests use as a
  // ScriptCopyID.
  long addSavedCopy(const std::string& project, const std::string& experiment, int lines) {
    auto db = dao::DBEngine::instance().OpenDatabase(path);
    auto head = db->OpenRecordset("tblSavedExperiment");
    head->AddNew();
    (*head)["cproject name"] = Variant(project);
    (*head)["cexperiment name"] = Variant(experiment);
    (*head)["experiment name"] = Variant("recipe");
    // The id has to be read between AddNew and Update: Jet assigns the counter at AddNew, and
    // after Update the new row is no longer the current one.
    const long id = (*head)["ID"].Value().toLong();
    head->Update();
    auto list = db->OpenRecordset("tblSavedExpList");
    for (int line = 1; line <= lines; ++line) {
      list->AddNew();
      (*list)["experimentlink"] = Variant(id);
      (*list)["Sort"] = Variant(static_cast<SHORT>(line));
      (*list)["funcType"] = Variant("Survey");
      list->Update();
    }
    return id;
  }

  // A new raw document acquired as "Steel"/"Run 1" whose script copy was saved under other names.
  long acquiredWithTheCopyOfAnotherRun() {
    // The copy's names differ from the document's, which is what makes SaveCurrentDoc create a new
    // copy instead of reusing this one. The spectrum is acquired but not saved, so RawDataSets is
    // still empty on return.
    const long source = addSavedCopy("Old", "Old run", 3);
    newDoc("Steel", "Run 1");
    putProperty(control.get(), "DocMode", Variant("Raw"));
    acquire();
    putProperty(control.get(), "ScriptCopyID", Variant(source));
    return source;
  }

  // Counts the datasets of the document in memory, not the rows in the file.
  long datasetCount() { return getProperty(objectOf(doc().get(), "Datasets").get(), "Count").toLong(); }

  std::string path;
  com::ComPtr<HostWindow> host = com::make<HostWindow>();
};

TEST_F(DocPersistenceTest, NewDocLinksTheHostsViewerAndFillsTheBoxes) {
  // This second control is given a parent but no viewer, so the viewer that miPlotwise returns
  // after NewDoc must have come from the host's ViewCtl1.
  auto alone = com::createObject<_DocCtl>("VornViewer.DocCtl");
  com::invokeByName(alone.get(), "miParent", DISPATCH_PROPERTYPUTREF, {Variant(host.get())});
  Variant db(path), p("Steel"), e("Run 1"), c("first");
  callMethod(alone.get(), "NewDoc", {Variant::byRef(&db), Variant::byRef(&p), Variant::byRef(&e), Variant::byRef(&c)});
  EXPECT_EQ(objectOf(alone.get(), "miPlotwise").get(), static_cast<IDispatch*>(viewer.get()));
  EXPECT_EQ(getProperty(alone.get(), "ProjectName").toString(), "Steel");
  EXPECT_EQ(getProperty(alone.get(), "Expname").toString(), "Run 1");
  EXPECT_EQ(getProperty(alone.get(), "ExpDesc").toString(), "first");
  EXPECT_FALSE(getProperty(alone.get(), "LastRunDateTxt").toString().empty());
  EXPECT_EQ(getProperty(doc().get(), "DocPath").toString(), path);
}

// Three answers are told apart: 0 with no document or one not yet stored, 1 once its raw data is
// stored, and -1 once it has been saved as an analysis.
TEST_F(DocPersistenceTest, CurDocExistTellsWhatIsStored) {
  EXPECT_EQ(callMethod(control.get(), "CurDocExist").toLong(), 0) << "no document";
  newDoc("Steel", "Run 1");
  EXPECT_EQ(callMethod(control.get(), "CurDocExist").toLong(), 0);
  putProperty(control.get(), "DocMode", Variant("Raw"));
  acquire();
  callMethod(viewer.get(), "SaveCDocINPlace");
  EXPECT_EQ(callMethod(control.get(), "CurDocExist").toLong(), 1);
  load(rawUnit("Steel", "Run 1").get(), true);
  EXPECT_GT(saveAs("Fit"), 0);
  EXPECT_EQ(callMethod(control.get(), "CurDocExist").toLong(), -1);
}

TEST_F(DocPersistenceTest, NextAnalysisNameTakesTheFirstFreeName) {
  struct Case {
    std::vector<std::string> analyses;
    std::string proposed;
  };
  // With DR1 and DR3 taken the proposal is DR4, so the gap at DR2 is not filled.
  const std::vector<Case> cases{{{}, "DR1"}, {{"DR1", "DR3"}, "DR4"}, {{"dr3", "DR4"}, "DR5"}};
  int run = 0;
  for (const Case& c : cases) {
    // Each case gets an experiment of its own, "Run 1" to "Run 3", so the analyses of one case do
    // not influence the next proposal.
    const std::string experiment = "Run " + std::to_string(++run);
    storeRaw("Steel", experiment);
    for (const std::string& name : c.analyses) {
      // The raw data is loaded again before each save, so every analysis starts from the raw unit
      // and not from the analysis saved just before.
      load(rawUnit("Steel", experiment).get(), true);
      EXPECT_GT(saveAs(name), 0) << name;
    }
    load(rawUnit("Steel", experiment).get(), true);
    EXPECT_EQ(docName(), c.proposed) << experiment;
    EXPECT_EQ(analysisBox(), "Raw data");
  }
}

// Runs four kinds of unit, each with and without replacing. A spectrum takes the box text of the
// unit it belongs to, but only the analysis itself leaves a "DataUnit" entry among the document's
// properties.
TEST_F(DocPersistenceTest, UnitLoads) {
  storeRaw("Steel", "Run 1");
  load(rawUnit("Steel", "Run 1").get(), true);
  ASSERT_GT(saveAs("Fit"), 0);
  auto raw = rawUnit("Steel", "Run 1");
  auto analysis = analysisOf(raw.get(), 1);
  auto rawSpectrum = objectOf(objectOf(raw.get(), "Spectra").get(), "Item", {Variant(LONG{1})});
  auto reducedSpectrum = objectOf(objectOf(analysis.get(), "Spectra").get(), "Item", {Variant(LONG{1})});
  struct Case {
    com::ComPtr<IDispatch> unit;
    std::string box;
    bool dataUnit;
  };
  const std::vector<Case> cases{{raw, "Raw data", false},
                                {analysis, "Fit", true},
                                {rawSpectrum, "Raw data", false},
                                {reducedSpectrum, "Fit", false}};
  for (const Case& c : cases) {
    for (bool replace : {true, false}) {
      // Closing the document and writing "before" gives every round the same start, so a leftover
      // from the previous unit cannot pass for a result.
      callMethod(control.get(), "CloseDoc");
      window().AnalysisNameTxt->setText("before");
      // Without replacing, a document is put in place first, so that there is something the load
      // must leave alone.
      if (!replace) document({{0, "shown"}});
      const bool replaced = load(c.unit.get(), replace);
      EXPECT_EQ(replaced, replace);
      EXPECT_EQ(analysisBox(), replace ? c.box : "before") << c.box;
      if (replace) {
        EXPECT_EQ(getProperty(control.get(), "ProjectName").toString(), "Steel");
        Variant entry;
        EXPECT_EQ(getProperty(doc().get(), "Properties").pdispVal != nullptr, true);
        // get_Item is called on the interface directly because a missing entry shows up as a
        // failure code, which is the very thing tested here.
        const bool hasDataUnit = SUCCEEDED(com::ComPtr<IDispatch>(objectOf(doc().get(), "Properties"))
                                               .query<IPropertyList>()
                                               ->get_Item(Variant("DataUnit"), &entry));
        EXPECT_EQ(hasDataUnit, c.dataUnit) << c.box;
        EXPECT_FALSE(getProperty(viewer.get(), "DocDirty").toBool());
      }
    }
  }
}

TEST_F(DocPersistenceTest, ASaveUnderAnExistingNameAsksAndDecliningFailsWith6667) {
  storeRaw("Steel", "Run 1");
  load(rawUnit("Steel", "Run 1").get(), true);
  ASSERT_GT(saveAs("Fit"), 0);
  // Loading the raw unit again detaches the document from "Fit". The next save therefore asks for
  // a name, and giving "Fit" once more leads to the replace question.
  load(rawUnit("Steel", "Run 1").get(), true);
  nameTheAnalysis("Fit");
  dialogs.expectMsgBox("Replace existing analysis Fit?", ui::vbCancel);
  try {
    callMethod(control.get(), "ToviSaveCurrentDoc");
    ADD_FAILURE() << "no error";
  } catch (const com::ComError& error) {
    EXPECT_EQ(error.vbNumber(), 6667);
    EXPECT_NE(std::string(error.what()).find("This analysis already exists"), std::string::npos) << error.what();
  }
  // Save As asks the same and fails the same way.
  nameTheAnalysis("Fit");
  dialogs.expectMsgBox("Replace existing analysis Fit?", ui::vbCancel);
  try {
    callMethod(control.get(), "ToviSaveCurrentDocAs");
    ADD_FAILURE() << "no error";
  } catch (const com::ComError& error) { EXPECT_EQ(error.vbNumber(), 6667); }
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(DocPersistenceTest, ALoadedAnalysisSavesUnderItsNameUntilSavedAsAnother) {
  storeRaw("Steel", "Run 1");
  load(rawUnit("Steel", "Run 1").get(), true);
  ASSERT_GT(saveAs("Fit"), 0);
  load(analysisOf(rawUnit("Steel", "Run 1").get(), 1).get(), true);
  EXPECT_EQ(analysisBox(), "Fit");
  // No name form is queued here: a loaded analysis already has its name, so the plain save goes
  // straight to the replace question.
  dialogs.expectMsgBox("Replace existing analysis Fit?", ui::vbOK);
  EXPECT_GT(callMethod(control.get(), "ToviSaveCurrentDoc").toLong(), 0);
  EXPECT_GT(saveAs("Fit 2"), 0);
  EXPECT_EQ(analysisBox(), "Fit 2");
  // The document no longer stands for "Fit": a plain save asks for a name.
  nameTheAnalysis("Fit 3");
  EXPECT_GT(callMethod(control.get(), "ToviSaveCurrentDoc").toLong(), 0);
  EXPECT_EQ(dialogs.pending(), 0u);
  // Three documents: "Fit", replaced and not doubled by the second save, then "Fit 2" and "Fit 3".
  EXPECT_EQ(count("SELECT COUNT(*) FROM tblDoc"), 3);
}

TEST_F(DocPersistenceTest, TheViewersExitQuestionSavesTheAnalysisThroughTheControl) {
  storeRaw("Steel", "Run 1");
  // storeRaw left the mode at "Raw"; it is cleared because the save expected at exit is that of an
  // analysis.
  putProperty(control.get(), "DocMode", Variant(""));
  load(rawUnit("Steel", "Run 1").get(), true);
  putProperty(doc().get(), "IsDirty", Variant(true));
  // The control holds the viewer last; letting it go ends the viewer, which asks.
  host->viewCtl1.reset();
  viewer.reset();
  dialogs.expectMsgBox("Would you like to save it before exiting?", ui::vbYes);
  nameTheAnalysis("At exit");
  // Both dialogs appear during this call, so they had to be queued before it. Afterwards the
  // viewer is gone, and the result can be checked in the file alone.
  com::invokeByName(control.get(), "miPlotwise", DISPATCH_PROPERTYPUTREF, {Variant(static_cast<IDispatch*>(nullptr))});
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM tblDoc WHERE DocName = 'At exit'"), 1);
}

// A cancelled name form makes the save return 0 without an error, and the document stays dirty, so
// the unsaved work still counts as unsaved.
TEST_F(DocPersistenceTest, CancellingTheNameSavesNothing) {
  storeRaw("Steel", "Run 1");
  load(rawUnit("Steel", "Run 1").get(), true);
  putProperty(viewer.get(), "DocDirty", Variant(true));
  dialogs.expectForm("frmGetEdocName",
                     [](ui::ModalDialog& shown) { dynamic_cast<GetEdocNameForm&>(shown).cancelButton().click(); });
  EXPECT_EQ(callMethod(control.get(), "ToviSaveCurrentDoc").toLong(), 0);
  EXPECT_EQ(analysisBox(), "DR1");
  EXPECT_TRUE(getProperty(viewer.get(), "DocDirty").toBool());
}

TEST_F(DocPersistenceTest, LoadDocFindsTheRawUnitByExactNames) {
  storeRaw("Steel", "Run 1");
  callMethod(control.get(), "CloseDoc");
  // "steel" against the stored "Steel" must fail, although Jet itself compares text without regard
  // to case. The failure is a plain False with no message box.
  Variant db(path), p("steel"), e("Run 1"), d("");
  EXPECT_FALSE(callMethod(control.get(), "loadDoc",
                          {Variant::byRef(&db), Variant::byRef(&p), Variant::byRef(&e), Variant::byRef(&d)})
                   .toBool());
  // The by-reference variants are built anew from p, so assigning it is enough to change the
  // project for the second call.
  p = Variant("Steel");
  EXPECT_TRUE(callMethod(control.get(), "loadDoc",
                         {Variant::byRef(&db), Variant::byRef(&p), Variant::byRef(&e), Variant::byRef(&d)})
                  .toBool());
  EXPECT_EQ(getProperty(control.get(), "Expname").toString(), "Run 1");
}

// The load reads only the experiment asked for: a damaged row of another experiment, which a
// scan of the whole file stops at, does not stand in its way.
TEST_F(DocPersistenceTest, LoadDocReadsOnlyTheExperimentAskedFor) {
  storeRaw("Steel", "Run 1");
  storeRaw("Steel", "Run 2");
  callMethod(control.get(), "CloseDoc");
  // A Null npts in the rows of "Run 2" is the damage. The throwing rawUnit call that follows
  // proves that a full scan really stops at it.
  dao::DBEngine::instance().OpenDatabase(path)->Execute(
      "UPDATE RawDataSets SET npts = Null WHERE DocID IN (SELECT DocID FROM RawtblDoc WHERE Experiment = 'Run 2');");
  EXPECT_THROW(rawUnit("Steel", "Run 2"), com::ComError);
  Variant db(path), p("Steel"), e("Run 1"), d("");
  // Capturing starts after the full scan above, so that scan's own trace line is not counted and
  // the expected 0 for the whole file holds.
  trace::CaptureSink captured;
  EXPECT_TRUE(callMethod(control.get(), "loadDoc",
                         {Variant::byRef(&db), Variant::byRef(&p), Variant::byRef(&e), Variant::byRef(&d)})
                  .toBool());
  const auto lines = captured.lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "MdbIndex: one experiment of " + path), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "MdbIndex: the whole of " + path), 0);
  EXPECT_EQ(window().ExpNameTxt->text().toStdString(), "Run 1");
  EXPECT_EQ(datasetCount(), 1);
}

// A database that cannot be opened is reported in a message box naming the file, and loadDoc still
// returns False instead of raising an error.
TEST_F(DocPersistenceTest, LoadDocShowsAFailureOtherThanNotFound) {
  Variant db((fs::programFolder() / "missing.mdb").string()), p("Steel"), e("Run 1"), d("");
  dialogs.expectMsgBox("missing.mdb", ui::vbOK);
  EXPECT_FALSE(callMethod(control.get(), "loadDoc",
                          {Variant::byRef(&db), Variant::byRef(&p), Variant::byRef(&e), Variant::byRef(&d)})
                   .toBool());
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(DocPersistenceTest, LoadDocAsksBeforeAnOldDatabaseIsUpgraded) {
  const std::string old = (fs::programFolder() / "old.mdb").string();
  {
    // The inner scope releases the database before the file's content is read for the comparison.
    auto db = dao::DBEngine::instance().CreateDatabase(old);
    dao::runDdl(*db, serialize::test::legacyDatabaseDdl());
  }
  const std::string before = fileText(old);
  Variant db(old), p("P1"), e("E1"), d("");
  // Cancelling the question must leave the file's content exactly as it was and make loadDoc
  // return False.
  dialogs.expectMsgBox("' is about to be updated. Fields will be added and spectra marked obsolete will be deleted.",
                       ui::vbCancel);
  EXPECT_FALSE(callMethod(control.get(), "loadDoc",
                          {Variant::byRef(&db), Variant::byRef(&p), Variant::byRef(&e), Variant::byRef(&d)})
                   .toBool());
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(fileText(old), before) << "nothing upgraded, nothing loaded";
}

TEST_F(DocPersistenceTest, AUnitLoadWhileTheViewerAcquiresChangesNoName) {
  storeRaw("Steel", "Run 1");
  window().AnalysisNameTxt->setText("live");
  putProperty(control.get(), "ProjectName", Variant("Live"));
  // The document object, its name and its number of spectra are recorded before the load, because
  // a load refused during a scan must leave all of them unchanged. IsScanning is on for the load
  // alone.
  const auto live = doc();
  const long spectra = datasetCount();
  putProperty(viewer.get(), "IsScanning", Variant(true));
  load(rawUnit("Steel", "Run 1").get(), true);
  putProperty(viewer.get(), "IsScanning", Variant(false));
  EXPECT_EQ(analysisBox(), "live");
  EXPECT_EQ(getProperty(control.get(), "ProjectName").toString(), "Live");
  EXPECT_EQ(docName(), "");
  EXPECT_EQ(doc(), live) << "the viewer keeps its live document";
  EXPECT_EQ(datasetCount(), spectra);
}

TEST_F(DocPersistenceTest, KillCurrentDocPassesTheRefusalToTheHost) {
  storeRaw("Steel", "Run 1");
  load(rawUnit("Steel", "Run 1").get(), true);
  ASSERT_GT(saveAs("Fit"), 0);
  const long stored = count("SELECT COUNT(*) FROM RawDataSets");
  // Clearing the box first makes the second setText a real change even if "Steel" was already
  // shown. The box ends with the right name but counts as edited, and a refused deletion has to
  // keep that mark.
  window().ProjNameTxt->setText("");
  window().ProjNameTxt->setText("Steel");
  try {
    callMethod(control.get(), "KillCurrentDoc");
    ADD_FAILURE() << "an experiment with an analysis was deleted";
  } catch (const com::ComError& error) {
    // The host receives number 6666 and the description as they are, and the row count must equal
    // the one taken before the attempt.
    EXPECT_EQ(error.vbNumber(), 6666);
    EXPECT_EQ(error.description(), "Reduced data present");
  }
  EXPECT_TRUE(object().projNameEdited());
  EXPECT_EQ(count("SELECT COUNT(*) FROM RawDataSets"), stored);
}

TEST_F(DocPersistenceTest, KillCurrentDocDeletesFromTheHostsProject) {
  storeRaw("Steel", "Run 1");
  // "Run 2" is stored last and is therefore the current document: its rows go and those of "Run 1"
  // stay. After a successful deletion the edited mark is cleared, unlike after a refusal.
  storeRaw("Steel", "Run 2");
  window().ProjNameTxt->setText("");
  window().ProjNameTxt->setText("Steel");
  // Without a path of its own the document's data is in the host's current project.
  putProperty(doc().get(), "DocPath", Variant(""));
  callMethod(control.get(), "KillCurrentDoc");
  EXPECT_FALSE(object().projNameEdited());
  EXPECT_EQ(count("SELECT COUNT(*) FROM RawDataSets WHERE [Experiment Name] = 'Run 2'"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM RawDataSets WHERE [Experiment Name] = 'Run 1'"), 1);
  EXPECT_FALSE(objectOf(viewer.get(), "cdoc")) << "the viewer lets the deleted experiment go";
}

// The id reads -1 both without a document and for a document that has none. Setting it to 17
// reaches the stored rows at once, with no save in between: the rows with 17 are as many as all
// rows.
TEST_F(DocPersistenceTest, ScriptCopyIdFollowsTheDocumentAndItsRows) {
  EXPECT_EQ(getProperty(control.get(), "ScriptCopyID").toLong(), -1);
  storeRaw("Steel", "Run 1");
  EXPECT_EQ(getProperty(control.get(), "ScriptCopyID").toLong(), -1);
  putProperty(control.get(), "ScriptCopyID", Variant(LONG{17}));
  EXPECT_EQ(getProperty(control.get(), "ScriptCopyID").toLong(), 17);
  EXPECT_EQ(count("SELECT COUNT(*) FROM RawDataSets WHERE ScriptCopyID = 17"),
            count("SELECT COUNT(*) FROM RawDataSets"));
}

TEST_F(DocPersistenceTest, SaveCurrentDocUnderTheSameNamesReplacesTheRows) {
  // "STEEL" and "run 1" differ from the document's names in case alone, and the save treats them
  // as the same, so no second head row appears.
  const long copy = addSavedCopy("STEEL", "run 1", 2);
  storeRaw("Steel", "Run 1");
  putProperty(control.get(), "ScriptCopyID", Variant(copy));
  acquire({7, 8, 9});
  callMethod(control.get(), "SaveCurrentDoc");
  EXPECT_EQ(count("SELECT COUNT(*) FROM tblSavedExperiment"), 1);
  // One stored spectrum plus the new {7, 8, 9} makes two. Had the old row been kept beside the
  // rewritten ones, there would be three.
  EXPECT_EQ(count("SELECT COUNT(*) FROM RawDataSets WHERE obsolete = False"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM RawDataSets WHERE ScriptCopyID = " + std::to_string(copy)), 2);
  EXPECT_FALSE(std::filesystem::exists(recoveryFilePath()));
}

TEST_F(DocPersistenceTest, SaveCurrentDocUnderNewNamesCopiesTheScriptAndStoresTheData) {
  const long source = acquiredWithTheCopyOfAnotherRun();
  callMethod(control.get(), "SaveCurrentDoc");
  const long copy = getProperty(control.get(), "ScriptCopyID").toLong();
  // The document moves to the new copy's id. The copy takes project, experiment and comment from
  // the document but keeps "recipe" and the three lines of its source.
  EXPECT_NE(copy, source);
  auto db = dao::DBEngine::instance().OpenDatabase(path);
  auto head = db->OpenRecordset("SELECT * FROM tblSavedExperiment WHERE ID = " + std::to_string(copy));
  ASSERT_FALSE(head->Eof());
  EXPECT_EQ((*head)["cproject name"].Value().toString(), "Steel");
  EXPECT_EQ((*head)["cexperiment name"].Value().toString(), "Run 1");
  EXPECT_EQ((*head)["ccomment"].Value().toString(), "comment");
  EXPECT_EQ((*head)["experiment name"].Value().toString(), "recipe");
  EXPECT_EQ(count("SELECT COUNT(*) FROM tblSavedExpList WHERE experimentlink = " + std::to_string(copy)), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM RawDataSets WHERE ScriptCopyID = " + std::to_string(copy)), 1);
}

TEST_F(DocPersistenceTest, ACopyFailingMidwayIsTakenBackAndTheSaveStopsWithItsError) {
  const long source = acquiredWithTheCopyOfAnotherRun();
  {
    // The saved lines have a field that the copies' query lacks: the copy fails after its head.
    auto db = dao::DBEngine::instance().OpenDatabase(path);
    // The old query has to be deleted first, since a second one cannot be created under the same
    // name. The new one leaves out funcType, which addSavedCopy fills in each line.
    db->QueryDefs().Delete("qrytblsavedexplist");
    db->CreateQueryDef("qrytblsavedexplist", "SELECT ID, experimentlink, Sort FROM tblSavedExpList");
  }
  EXPECT_THROW(callMethod(control.get(), "SaveCurrentDoc"), com::ComError);
  // What remains is the source alone, one head and three lines. The document still points to it,
  // so the save can be tried again.
  EXPECT_EQ(count("SELECT COUNT(*) FROM tblSavedExperiment"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM tblSavedExpList"), 3);
  EXPECT_EQ(getProperty(control.get(), "ScriptCopyID").toLong(), source);
  EXPECT_EQ(count("SELECT COUNT(*) FROM RawDataSets"), 0) << "nothing saved under the new names";
}

TEST_F(DocPersistenceTest, ANameInUseIsAskedAboutAndNoLeavesAll) {
  // The script copy belongs to "Old" while "Steel"/"Run 1" already has stored data, so saving
  // would both need a new copy and overwrite rows. Answering No must stop before the copy is made,
  // leaving one head.
  const long source = addSavedCopy("Old", "Old run", 1);
  storeRaw("Steel", "Run 1");
  putProperty(control.get(), "ScriptCopyID", Variant(source));
  dialogs.expectMsgBox(
      "You have chosen a name that is already in use.  Do you want to continue and overwrite the "
      "existing data?",
      ui::vbNo);
  callMethod(control.get(), "SaveCurrentDoc");
  EXPECT_EQ(count("SELECT COUNT(*) FROM tblSavedExperiment"), 1);
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(DocPersistenceTest, AFailedSaveKeepsTheRowsAndTheRecoveryFile) {
  const long copy = addSavedCopy("Steel", "Run 1", 1);
  storeRaw("Steel", "Run 1");
  putProperty(control.get(), "ScriptCopyID", Variant(copy));
  acquire({7, 8, 9});
  const long before = count("SELECT COUNT(*) FROM RawDataSets");
  // Acquiring has left a recovery file. It may go only once the data is stored, as the save under
  // the same names checks, so a failed save must keep it.
  ASSERT_TRUE(std::filesystem::exists(recoveryFilePath()));
  // The second spectrum cannot be written: its template does not fit its field.
  putProperty(objectOf(viewer.get(), "CSpectrum").get(), "Template", Variant(std::string(300, 'x')));
  EXPECT_THROW(callMethod(control.get(), "SaveCurrentDoc"), com::ComError);
  EXPECT_EQ(count("SELECT COUNT(*) FROM RawDataSets"), before);
  EXPECT_TRUE(std::filesystem::exists(recoveryFilePath()));
}

TEST_F(DocPersistenceTest, ASaveWhileAnotherProgramHasTheDatabaseOpen) {
  const long copy = addSavedCopy("Steel", "Run 1", 1);
  storeRaw("Steel", "Run 1");
  putProperty(control.get(), "ScriptCopyID", Variant(copy));
  ::testing::PeerProcess reader(READER_PEER, {path});
  // The peer is a separate process and keeps the file open during the save. Its later count of 2
  // shows that it sees the new rows through the database it already had open.
  EXPECT_EQ(reader.ask("open"), "open 1");
  acquire({7, 8, 9});
  callMethod(control.get(), "SaveCurrentDoc");
  EXPECT_EQ(reader.ask("count"), "2");
  EXPECT_EQ(reader.ask("close"), "closed");
}

TEST_F(DocPersistenceTest, KillingAProjectOrExperimentRemovesItsSavedCopies) {
  const long first = addSavedCopy("Steel", "Run 1", 1);
  storeRaw("Steel", "Run 1");
  putProperty(control.get(), "ScriptCopyID", Variant(first));
  // Each experiment has its own copy, tied to it by the ScriptCopyID in its rows. Killing "Run 1"
  // takes the heads from two to one, and killing the project takes the last.
  const long second = addSavedCopy("Steel", "Run 2", 1);
  storeRaw("Steel", "Run 2");
  putProperty(control.get(), "ScriptCopyID", Variant(second));
  Variant db(path), p("Steel"), e("Run 1");
  callMethod(control.get(), "KillAnExperiment", {Variant::byRef(&db), Variant::byRef(&p), Variant::byRef(&e)});
  EXPECT_EQ(count("SELECT COUNT(*) FROM tblSavedExperiment"), 1);
  // Typing marks the project box as edited, so the final check can show that killing the project
  // clears the mark.
  window().ProjNameTxt->setText("typed");
  callMethod(control.get(), "killAProject", {Variant::byRef(&db), Variant::byRef(&p)});
  EXPECT_EQ(count("SELECT COUNT(*) FROM tblSavedExperiment"), 0);
  EXPECT_FALSE(object().projNameEdited());
}

}  // namespace
}  // namespace viewer::test
