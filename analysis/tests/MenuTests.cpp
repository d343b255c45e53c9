// The bar of the analysis window as a user drives it: its layout, the most-recent entries, the
// project, arrangement, document, compaction and save tools, and the forms they open.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "AnalysisBar.h"
#include "AnalysisTest.h"
#include "frmDocSaveAs.h"
#include "registry/Key.h"
#include "ui/Form.h"
#include "ui/Forms.h"
#include "vornexport/frmExp.h"
#include "vornexport/frmInstrumentInfo.h"

namespace analysis::test {
namespace {

// Triggers tools of the analysis window's bar by name and checks what follows in the window, its
// document and project controls, the registry and the dialogs. Answers to message boxes, file
// dialogs and forms are queued on `dialogs` before the click that opens them. Afterwards
// `pending()` at zero shows that each queued answer was used, and an empty `transcript()` that
// nothing was shown. Tests that need a document load a project first and then a raw unit saved in
// that same database.
constexpr const char* kConfigurationKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration";

class MenuTest : public AnalysisTest {
 protected:
  // The test bodies use `window` at once, so it is started here. A constructor cannot hold a fatal
  // ASSERT, hence the EXPECT.
  MenuTest() {
    start();
    EXPECT_TRUE(started);
  }

  // The bands are searched in order and the first match wins; the bar's own tools come last. The
  // tests rely on the lookup ignoring case, as with "Open" and "MNUPROJECT".
  ui::Tool& tool(const char* name) {
    for (ui::Band* band : window->ActiveBar1->bands())
      if (ui::Tool* found = band->tool(name)) return *found;
    ui::Tool* loose = window->ActiveBar1->tool(name);
    EXPECT_TRUE(loose) << name;
    return *loose;
  }
  void click(const char* name) { tool(name).trigger(); }
  // Raises the menu's signal by hand, so that whatever refreshes the band on opening runs without
  // a menu being displayed.
  void openBand(const char* name) { emit window->ActiveBar1->band(name)->menu()->aboutToShow(); }

  // The key is opened again on each call, so the answer reflects the latest click. A missing key
  // gives nullopt, which the tests read as no request.
  std::optional<std::string> compactRequest() {
    auto key = registry::Key::open(HKEY_LOCAL_MACHINE, kConfigurationKey);
    return key ? key->readString("Compact") : std::nullopt;
  }

  // A raw unit of two spectra loaded into the viewer through the document control.
  void loadRawUnit(const std::string& path) {
    // The project and experiment names must match those in the lookup below, or the unit is not
    // found.
    saveRawUnit(path, "Steel", "Run 1", 2, 0);
    auto index = com::createObject<IDispatch>("Serdalon.MdbIndex");
    callMethod(index.get(), "ScanFile", {Variant(path)});
    Variant unit = callMethod(index.get(), "LookupRawDatasetUnitByProjExp", {Variant("Steel"), Variant("Run 1")});
    // The project control's load event is played by calling its handler directly.
    window->Gproject1_LoadRequested(unit.pdispVal, path, true);
    ASSERT_TRUE(document());
  }
  // Read from the view control on each call, so it follows a document that has been replaced since
  // the last one.
  com::ComPtr<IDispatch> document() { return com::ComPtr<IDispatch>(getProperty(window->ViewCtl1(), "cdoc").pdispVal); }

  // The analysis name form of the document control, answered with `name`.
  void nameTheAnalysis(const std::string& name) {
    // The handler runs only when the form is shown, after this helper has returned, so it holds
    // its own copy of `name`.
    dialogs.expectForm("frmGetEdocName", [name](ui::ModalDialog& shown) {
      auto& form = dynamic_cast<QWidget&>(shown);
      form.findChild<QLineEdit*>()->setText(QString::fromStdString(name));
      // A button's text may carry an '&' for its shortcut, which is removed from a copy before
      // comparing. Clicking leaves the handler, so the failure below is reached only when no
      // button matched.
      for (auto* button : form.findChildren<QPushButton*>())
        if (button->text().remove('&') == "OK") return button->click();
      ADD_FAILURE() << "no OK button";
    });
  }
};

TEST_F(MenuTest, TheBarHasItsBandsToolsMarksAndStates) {
  const auto& bands = window->ActiveBar1->bands();
  std::vector<std::string> names;
  // Joining name and caption lets one comparison check both, together with the order and number of
  // bands.
  for (ui::Band* band : bands) names.push_back(band->name().toStdString() + "=" + band->caption().toStdString());
  EXPECT_EQ(names, (std::vector<std::string>{"mnuPlotwiseBand=Plotwise", "mnuFileBand=File Band",
                                             "mnuViewBand=View Band", "MmSettingMenu=Settings", "MmHelpMenu=Help"}));
  std::vector<std::string> file;
  for (ui::Tool* each : window->ActiveBar1->band("mnuFileBand")->tools()) file.push_back(each->name().toStdString());
  // The four most-recent slots are fixed tools between export and exit, present even when they
  // have nothing to show.
  EXPECT_EQ(file, (std::vector<std::string>{"open", "SaveDoc", "SaveDocAs", "mnuBak", "Compact", "mnuExport", "mnuMR1",
                                            "mnuMR2", "mnuMR3", "mnuMR4", "exit"}));
  EXPECT_EQ(tool("print").caption(), "Print...");
  EXPECT_EQ(tool("print").statusTip(), "Print current file");
  EXPECT_EQ(tool("Compact").tip(), "Removes unused space.  Data base does not require a restore operation.");
  EXPECT_EQ(tool("mnuMR3").groupMark(), kMostRecentMark);
  EXPECT_EQ(tool("mnuRecipe").groupMark(), kArrangementMark);
  // The project arrangement is the one in force at the start. The two arrangement tools exclude
  // each other, so exactly one of the pair is checked.
  EXPECT_EQ(ToolState(tool("mnuProject")), kStateChecked);
  EXPECT_EQ(ToolState(tool("mnuRecipe")), kStateUnchecked);
  EXPECT_EQ(tool("mnuNewDoc").caption(), "&New Document");
}

TEST_F(MenuTest, FiveListedProjectsShowTheFourNewestAndAnEntryOpensItsWholePath) {
  std::vector<std::string> paths;
  // Longer than 160 characters: opened whole.
  const std::string deep = std::string(90, 'd') + "/" + std::string(90, 'e') + "/deep.mdb";
  // p1 to p4 become paths[0] to paths[3], and the deep one paths[4]. Loading them in this order
  // makes paths[4] the newest.
  for (int i = 1; i <= 4; ++i) paths.push_back(project("p" + std::to_string(i) + ".mdb"));
  paths.push_back(project(deep));
  for (const auto& path : paths) ASSERT_TRUE(window->LoadProject(path));
  ASSERT_EQ(mostRecent().size(), 5u);
  openBand("mnuFileBand");
  // Entries run from newest to oldest: mnuMR1 is paths[4] and mnuMR4 is paths[1]. paths[0] is
  // still in the list of five but has no slot.
  EXPECT_EQ(tool("mnuMR1").caption().toStdString(), paths[4]);
  EXPECT_EQ(tool("mnuMR1").text().toStdString(), "Database=" + paths[4]);
  EXPECT_EQ(tool("mnuMR4").caption().toStdString(), paths[1]);
  // Another project has to be current, or the click below would change nothing. The band is not
  // opened again, so mnuMR1 still stands for paths[4] although paths[0] is now the newest.
  ASSERT_TRUE(window->LoadProject(paths[0]));
  // The folders and file name give 90 + 1 + 90 + 9 = 190 characters, and the test's root folder in
  // front brings the total past 200.
  ASSERT_GT(paths[4].size(), 200u);
  click("mnuMR1");
  EXPECT_EQ(window->CurrentProject(), paths[4]);
  EXPECT_TRUE(dialogs.transcript().empty());
}

TEST_F(MenuTest, AnEmptyEntryDoesNothing) {
  // With no project loaded yet, opening the band leaves the first slot without a caption.
  openBand("mnuFileBand");
  EXPECT_EQ(tool("mnuMR1").caption(), "");
  click("mnuMR1");
  EXPECT_EQ(window->CurrentProject(), "");
  EXPECT_TRUE(dialogs.transcript().empty());
}

TEST_F(MenuTest, ACancelledOpenKeepsTheProjectAndAChosenOneOpens) {
  const std::string first = project("first.mdb"), second = project("second.mdb");
  ASSERT_TRUE(window->LoadProject(first));
  // nullopt plays the user cancelling the file dialog.
  dialogs.expectOpenFile("Open", std::nullopt);
  click("open");
  EXPECT_EQ(window->CurrentProject(), first);
  // Despite its name, the property holds the path of the database file, not of its folder.
  EXPECT_EQ(getProperty(window->DocCtl1(), "DefaultDataDir").toString(), first);
  dialogs.expectOpenFile("Open", second);
  // The same tool under another spelling, which also checks that names are matched without regard
  // to case.
  click("Open");
  EXPECT_EQ(window->CurrentProject(), second);
  EXPECT_EQ(getProperty(window->DocCtl1(), "DefaultDataDir").toString(), second);
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(MenuTest, ScanSetWithoutAProjectChangesTheArrangementTheNextProjectTakes) {
  click("mnuRecipe");
  EXPECT_EQ(ToolState(tool("mnuRecipe")), kStateChecked);
  EXPECT_EQ(ToolState(tool("mnuProject")), kStateUnchecked);
  // With no project to rearrange, the choice is kept in the window's state, from which the next
  // loaded project takes it.
  EXPECT_EQ(window->state().currentView, "Recipe");
  ASSERT_TRUE(window->LoadProject(project("arranged.mdb")));
  EXPECT_EQ(getProperty(window->Gproject1(), "SetCurrentView").toString(), "Recipe");
  // Now that a project is loaded, the click reaches the project control at once.
  click("MNUPROJECT");
  EXPECT_EQ(ToolState(tool("mnuProject")), kStateChecked);
  EXPECT_EQ(ToolState(tool("mnuRecipe")), kStateUnchecked);
  EXPECT_EQ(getProperty(window->Gproject1(), "SetCurrentView").toString(), "Project");
}

TEST_F(MenuTest, NewDocumentAsksOnlyForADirtyDocumentAndClosesIt) {
  // Nothing is loaded, so there is nothing to ask about.
  click("mnuNewDoc");
  EXPECT_TRUE(dialogs.transcript().empty());
  const std::string path = project("docs.mdb");
  ASSERT_TRUE(window->LoadProject(path));
  // Both answers must end the same way: the question appears once and the document is closed.
  for (ui::MsgBoxResult answer : {ui::vbNo, ui::vbYes}) {
    // The round before has closed its document, so each round loads a new one.
    loadRawUnit(path);
    // The flag is set by hand because the question depends on it, not on a real edit.
    putProperty(document().get(), "IsDirty", Variant(true));
    dialogs.expectMsgBox("The current document is unsaved.  Would you like to save it now?", answer);
    click("mnuNewDoc");
    EXPECT_EQ(dialogs.pending(), 0u);
    EXPECT_TRUE(getProperty(window->DocCtl1(), "IsEmpty").toBool());
    EXPECT_FALSE(getProperty(document().get(), "IsDirty").toBool());
  }
}

TEST_F(MenuTest, CompactionNeedsAProjectAndAYes) {
  // Without a project the tool stops at this message and does not reach the shutdown question.
  dialogs.expectMsgBox("You must have a database open before using this function.  Action Aborted!", ui::vbOK);
  click("Compact");
  const std::string path = project("compact.mdb");
  ASSERT_TRUE(window->LoadProject(path));
  // The window must be visible first, or finding it hidden after the Yes would prove nothing.
  window->show();
  dialogs.expectMsgBox("This function will shut down your application.", ui::vbNo);
  click("Compact");
  // A No leaves no trace: no request in the registry, and the window still open.
  EXPECT_EQ(compactRequest(), std::nullopt);
  EXPECT_TRUE(window->isVisible());
  dialogs.expectMsgBox("This function will shut down your application.", ui::vbYes);
  click("Compact");
  // The request is the path of the open project, left under the configuration key while the window
  // closes.
  EXPECT_EQ(compactRequest(), path);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(MenuTest, SavingWithoutADocumentSaysSo) {
  // One expectation answers one box, so each of the two clicks gets its own. These tools are
  // "save" and "saveas", not the file band's SaveDoc and SaveDocAs.
  dialogs.expectMsgBox("There is no document to save.  Action aborted.", ui::vbOK);
  click("save");
  dialogs.expectMsgBox("There is no document to save.  Action aborted.", ui::vbOK);
  click("saveas");
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(MenuTest, SaveAsTakesAnExistingFileRefusesAMissingOneAndItsCloseBoxCancels) {
  const std::string path = project("saveas.mdb");
  ASSERT_TRUE(window->LoadProject(path));
  loadRawUnit(path);
  // The name before any attempt, against which the cancelled and the refused save are checked.
  const std::string name = getProperty(document().get(), "DocName").toString();
  // Queues one answer to the form. The inner handler copies `file` and `close` because it runs at
  // the later click, when the arguments of this call are gone.
  auto answer = [&](std::string file, bool close) {
    dialogs.expectForm("frmDocSaveAs", [file, close](ui::ModalDialog& shown) {
      auto& form = dynamic_cast<frmDocSaveAs&>(shown);
      // The cast to void keeps the handler's return type void, since close() returns a bool and
      // the other path returns nothing.
      if (close) return (void)form.close();
      form.MDBPathtxt->setText(QString::fromStdString(file));
      form.Dnametxt->setText("Renamed");
      form.Ddesctxt->setText("A description");
      form.OKBtn->click();
    });
  };
  answer({}, true);
  click("saveas");
  EXPECT_EQ(getProperty(document().get(), "DocName").toString(), name);
  // No file of this name is created, so the form accepts the entry and the message follows it.
  answer((root.path() / "missing.mdb").string(), false);
  dialogs.expectMsgBox("The document files you entered is not valid.  Action aborted.", ui::vbOK);
  click("saveas");
  EXPECT_EQ(getProperty(document().get(), "DocName").toString(), name);
  // project() has made this file, which is what sets it apart from the missing one.
  const std::string other = project("other.mdb");
  answer(other, false);
  click("saveas");
  // The open document moves to the new file: it takes the path, name and description entered and
  // counts as saved.
  EXPECT_EQ(getProperty(document().get(), "DocPath").toString(), other);
  EXPECT_EQ(getProperty(document().get(), "DocName").toString(), "Renamed");
  EXPECT_EQ(getProperty(document().get(), "DocDescription").toString(), "A description");
  EXPECT_FALSE(getProperty(document().get(), "IsDirty").toBool());
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(MenuTest, SaveDocSelectsTheSavedAnalysisAndADeclinedOverwriteIsSilent) {
  const std::string path = project("analyses.mdb");
  ASSERT_TRUE(window->LoadProject(path));
  loadRawUnit(path);
  nameTheAnalysis("Fit");
  click("SaveDoc");
  EXPECT_EQ(dialogs.pending(), 0u);
  auto* tree = window->findChild<QTreeWidget*>();
  ASSERT_TRUE(tree && tree->currentItem());
  // The saved analysis is the tree's current item, found by the name typed into the form.
  EXPECT_EQ(tree->currentItem()->text(0), "Fit");
  // A second document from the same unit, given the same name, so that the save meets the existing
  // "Fit".
  loadRawUnit(path);
  nameTheAnalysis("Fit");
  dialogs.expectMsgBox("Replace existing analysis Fit?", ui::vbCancel);
  click("SaveDocAs");
  EXPECT_EQ(dialogs.pending(), 0u);
  // The three are the two name forms and the replace question. A message after the Cancel would
  // make four.
  EXPECT_EQ(dialogs.transcript().size(), 3u);
  EXPECT_EQ(tree->currentItem()->text(0), "Fit");
}

TEST_F(MenuTest, TheCrossSectionEditorAndTheAboutBoxOpenBesideTheWindow) {
  click("mnuScofield");
  // No answer is queued for these forms: they open without blocking the click, and are looked up
  // in the form registry instead.
  EXPECT_TRUE(ui::isFormLoaded("frmScofield"));
  click("mnuRevNbr");
  ASSERT_TRUE(ui::isFormLoaded("frmHelpInfo"));
  auto* about = ui::forms().find("frmHelpInfo");
  auto* title = about->findChild<QLabel*>("lblSoftTitle");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text(), "Data Analysis");
  EXPECT_EQ(about->findChild<QLabel*>("LblVersionDate")->text(), "Version V1.02   Date Jan 21, 2004");
  EXPECT_EQ(about->findChild<QLabel*>("LblSystemBus")->text(), "");
  // The forms belong to the shared registry rather than to this fixture, so the test unloads what
  // it opened.
  ui::forms().unload("frmHelpInfo");
  ui::forms().unload("frmScofield");
}

TEST_F(MenuTest, ExportRunsTheExportWindowOnTheDocument) {
  const std::string path = project("export.mdb");
  ASSERT_TRUE(window->LoadProject(path));
  loadRawUnit(path);
  // By the time the instrument is asked for, the export window must already be loaded. Hiding the
  // form dismisses it without entering anything.
  dialogs.expectForm("frmInstrumentInfo", [](ui::ModalDialog& shown) {
    EXPECT_TRUE(ui::isFormLoaded("frmExp"));
    shown.hide();
  });
  // The format dialog shows the document control's project and experiment; closing it exports nothing.
  dialogs.expectForm("frmSourceInfo", [](ui::ModalDialog& shown) {
    // Edits and labels are gathered together, so the check does not depend on which kind of widget
    // shows the project.
    QStringList texts;
    for (auto* edit : dynamic_cast<QWidget&>(shown).findChildren<QLineEdit*>()) texts << edit->text();
    for (auto* label : dynamic_cast<QWidget&>(shown).findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.join("|").contains("Steel")) << texts.join("|").toStdString();
    shown.hide();
  });
  // The text is matched as the program spells it, "vaild" included.
  dialogs.expectMsgBox("Unable to process Experiment Name as a vaild filename", ui::vbOK);
  click("mnuExport");
  EXPECT_EQ(dialogs.pending(), 0u);
  // The export window lasts only as long as the export, so it is gone once the click returns.
  EXPECT_FALSE(ui::isFormLoaded("frmExp"));
}

TEST_F(MenuTest, TheInstrumentIsAskedForOnceAndTheFileDialogOpensInTheProjectsFolder) {
  const std::string path = project("export.mdb");
  ASSERT_TRUE(window->LoadProject(path));
  loadRawUnit(path);
  std::string folder;
  // Capturing `folder` by reference works because the form is answered during the click below,
  // while this test's locals are still alive.
  dialogs.expectForm("frmInstrumentInfo", [&](ui::ModalDialog& shown) {
    // The folder has to be read now, since the export window is unloaded when the export ends.
    folder = dynamic_cast<vornexport::frmExp&>(*ui::forms().find("frmExp")).ExportFolder;
    auto& form = dynamic_cast<vornexport::frmInstrumentInfo&>(shown);
    form.txtInstitution->setText("Corvane Labs");
    form.txtModel->setText("Vorn 5");
    // Going on with cmdNext, rather than hiding the form, hands over the institution and model.
    form.cmdNext->click();
  });
  dialogs.expectForm("frmSourceInfo", [](ui::ModalDialog& shown) { shown.hide(); });
  dialogs.expectMsgBox("Unable to process Experiment Name as a vaild filename", ui::vbOK);
  click("mnuExport");
  EXPECT_EQ(folder, std::filesystem::path(path).parent_path().string());
  // The next export goes straight to the format.
  dialogs.expectForm("frmSourceInfo", [](ui::ModalDialog& shown) { shown.hide(); });
  dialogs.expectMsgBox("Unable to process Experiment Name as a vaild filename", ui::vbOK);
  // No answer for frmInstrumentInfo is queued this time: the details entered at the first export
  // must still be in force.
  click("mnuExport");
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(MenuTest, UnknownToolsAndTheBackupToolDoNothing) {
  // All four names must exist on the bar, as tool() reports one it cannot find. Doing nothing here
  // means that no dialog appears and the window stays enabled.
  for (const char* name : {"mnuBak", "clear", "miPaste", "pagesetup"}) click(name);
  EXPECT_TRUE(dialogs.transcript().empty());
  EXPECT_TRUE(window->isEnabled());
}

}  // namespace
}  // namespace analysis::test
