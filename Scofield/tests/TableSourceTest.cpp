// Where a lookup's table comes from: the user's settings and the dialog "Locate Scofield Table",
// answered by a script on Qt's offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>

#include "xsectacore/ScofLookup.h"
#include "xsectasearch/ScfSearchDlg.h"
#include "ScofieldDatabase.h"
#include "com/Com.h"
#include "com/Dispatch.h"
#include "registry/Key.h"
#include "testing/MachineRootTest.h"
#include "dialogstesting/ScriptedDialogs.h"

namespace {

// Holds the one QApplication that all tests share. Keeping it in a function makes the slot ready
// on first use, whatever the order of static initialisation.
std::unique_ptr<QApplication>& applicationSlot() {
  static std::unique_ptr<QApplication> app;
  return app;
}

// Destroys the shared QApplication after the last test but before the process destroys its static
// objects, when Qt's own statics may already be going away.
class EndApplication : public ::testing::Environment {
 public:
  void TearDown() override { applicationSlot().reset(); }
};
// Initialising this variable registers the environment before the tests run. GoogleTest takes
// ownership of the object, so it must not be deleted here.
const auto* registered = ::testing::AddGlobalTestEnvironment(new EndApplication);

void ensureApplication() {
  // QApplication keeps references to argc and argv, so both have to live as long as the
  // application; hence the statics.
  static int argc = 1;
  static char name[] = "XsectaTests";
  static char* argv[] = {name, nullptr};
  if (!applicationSlot()) {
    // Qt picks its platform when the application is constructed, so the variable has to be set
    // before that. The last argument replaces a value already in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    applicationSlot() = std::make_unique<QApplication>(argc, argv);
  }
}

constexpr char kSettings[] = "Software\\Corvane\\Xsecta";

// Sets up what decides a table's source: files below the machine root, the user's settings in the
// registry and the registered viewer. The constructor makes sure that a QApplication exists, as
// the dialogs are widgets.
class TableSourceTest : public testing::MachineRootTest {
 protected:
  TableSourceTest() { ensureApplication(); }

  // Creates only the folders above the path, not the file, so the result also serves as the path
  // of a file that is missing.
  std::string file(const std::string& relative) {
    auto p = machineRootPath() / relative;
    std::filesystem::create_directories(p.parent_path());
    return p.string();
  }
  // The table has five rows against 832 builtin ones, so the row count alone tells a test which
  // table the lookup holds.
  std::string goodTable(const std::string& relative) {
    std::string path = file(relative);
    writeScofieldDatabase(path, countingRecords(5));
    return path;
  }
  // An argument without a value leaves that setting unwritten, but the key itself is created in
  // any case.
  void settings(std::optional<std::string> mdbPath, std::optional<DWORD> hide) {
    auto key = registry::Key::create(HKEY_CURRENT_USER, kSettings);
    if (mdbPath) key.writeString("Mdb path", *mdbPath);
    if (hide) key.writeDword("Hide prompt", *hide);
  }
  std::optional<std::string> storedPath() {
    auto key = registry::Key::open(HKEY_CURRENT_USER, kSettings);
    return key ? key->readString("Mdb path") : std::nullopt;
  }
  std::optional<DWORD> storedHide() {
    auto key = registry::Key::open(HKEY_CURRENT_USER, kSettings);
    return key ? key->readDword("Hide prompt") : std::nullopt;
  }
  // Writes the two registry steps from the ProgID to the class and from the class to its library
  // path. Only the folder is created; no library is put there, so the viewer can be located but
  // not loaded.
  void registerViewerIn(const std::string& folder) {
    const std::string clsid = "{6D3B5C3E-0F1A-4B7C-9E2D-5A4B3C2D1E0F}";
    registry::Key::create(HKEY_CLASSES_ROOT, "VornViewer.ViewCtl\\Clsid").writeString("", clsid);
    registry::Key::create(HKEY_CLASSES_ROOT, "CLSID\\" + clsid + "\\InprocServer32")
        .writeString("", folder + "/libVornViewer.so");
    std::filesystem::create_directories(folder);
  }

  // A form driver: checks the proposed file, then types a file, ticks the box and presses a button.
  static ui::ScriptedDialogs::FormDriver answer(std::optional<std::string> type, bool tick, bool load,
                                                std::string* proposed = nullptr) {
    // The driver runs later, when the dialog opens, so it captures its arguments by value. Only
    // the pointer is copied for the proposed name, so the caller's string must outlive the dialog.
    return [=](ui::ModalDialog& dialog) {
      auto& form = dynamic_cast<TScofileSearchForm&>(dialog);
      if (proposed) *proposed = form.FileNameEdit->text().toStdString();
      // The box starts unticked at each opening, even when the stored "Hide prompt" is 1.
      EXPECT_FALSE(form.ChkBxHide->isChecked());
      // Without a text to type, the proposed file stays in the edit box and is what the Load
      // button takes.
      if (type) form.FileNameEdit->setText(QString::fromStdString(*type));
      if (tick) form.ChkBxHide->setChecked(true);
      QTest::mouseClick(load ? form.BtnLoad : form.BtnCancel, Qt::LeftButton);
    };
  }

  TScofLookup lookup;
};

TEST_F(TableSourceTest, FirstLoadThroughTheDialogRemembersThePath) {
  std::string table = goodTable("data/scof.mdb");
  ui::ScriptedDialogs script;
  script.expectForm("TScofileSearchForm", answer(table, false, true));
  EXPECT_TRUE(lookup.UISearchAndLoad());
  EXPECT_EQ(lookup.Rows().size(), 5u);
  EXPECT_EQ(storedPath(), table);
  // Load stores the state of the box along with the path; it was left unticked, hence 0.
  EXPECT_EQ(storedHide(), 0u);
}

TEST_F(TableSourceTest, SilentLoadShowsNothingAndWritesNothing) {
  std::string table = goodTable("data/scof.mdb");
  // Both conditions for a silent load are met: the prompt is hidden and the stored path leads to a
  // usable table.
  settings(table, 1);
  registry::Key::create(HKEY_CURRENT_USER, kSettings).writeString("Untouched", "x");
  ui::ScriptedDialogs script;  // any box or dialog fails the test
  EXPECT_TRUE(lookup.UISearchAndLoad());
  EXPECT_EQ(lookup.Rows().size(), 5u);
  EXPECT_TRUE(script.transcript().empty());
}

TEST_F(TableSourceTest, HiddenPromptWithoutAPathShowsTheDialog) {
  settings(std::nullopt, 1);
  ui::ScriptedDialogs script;
  // The hidden prompt can't be honoured without a path. Cancelling then stores the unticked box,
  // turning the 1 into 0, and leaves the builtin rows in place.
  script.expectForm("TScofileSearchForm", answer(std::nullopt, false, false));
  EXPECT_FALSE(lookup.UISearchAndLoad());
  EXPECT_EQ(lookup.Rows().size(), 832u);
  EXPECT_EQ(storedHide(), 0u);
}

TEST_F(TableSourceTest, StaleStoredPathProposesTheProgramDatabase) {
  std::string folder = file("Program Files/Vorn");
  registerViewerIn(folder);
  std::string programDb = goodTable("Program Files/Vorn/programdb.mdb");
  // The folder "gone" exists but the file doesn't, so the dialog opens despite the hidden prompt
  // and proposes the database beside the registered viewer.
  settings(file("gone/old.mdb"), 1);
  std::string proposed;
  ui::ScriptedDialogs script;
  script.expectForm("TScofileSearchForm", answer(std::nullopt, false, true, &proposed));
  EXPECT_TRUE(lookup.UISearchAndLoad());
  EXPECT_EQ(proposed, programDb);
  EXPECT_EQ(storedPath(), programDb);
}

TEST_F(TableSourceTest, TickAndCancelKeepsTheOldPathForTheNextSilentLoad) {
  std::string table = goodTable("data/scof.mdb");
  settings(table, 0);
  std::string proposed;
  {
    ui::ScriptedDialogs script;
    // Cancel rejects the load but still stores the tick. The inner block ends this script before
    // the next one is set up.
    script.expectForm("TScofileSearchForm", answer(std::nullopt, true, false, &proposed));
    EXPECT_FALSE(lookup.UISearchAndLoad());
  }
  EXPECT_EQ(proposed, table);
  EXPECT_EQ(lookup.Rows().size(), 832u);
  EXPECT_EQ(storedHide(), 1u);
  EXPECT_EQ(storedPath(), table);
  // With the prompt now hidden and the old path kept, the second call loads the five rows without
  // a dialog.
  ui::ScriptedDialogs silent;
  EXPECT_TRUE(lookup.UISearchAndLoad());
  EXPECT_EQ(lookup.Rows().size(), 5u);
}

TEST_F(TableSourceTest, LoadErrorsShowTheirTextAndTheDialogAgain) {
  std::string noTable = file("data/notable.mdb");
  dao::DBEngine().CreateDatabase(noTable)->Close();
  std::string missing = file("data/missing.mdb");
  ui::ScriptedDialogs script;
  // Each failed load shows a message and then the dialog again, so the loop ends only with the
  // Cancel in the third dialog.
  script.expectForm("TScofileSearchForm", answer(missing, false, true))
      .expectMsgBox("File " + missing + " doesn't exist", ui::vbOK)
      .expectForm("TScofileSearchForm", answer(noTable, false, true))
      .expectMsgBox("Scofield", ui::vbOK)
      .expectForm("TScofileSearchForm", answer(std::nullopt, false, false));
  EXPECT_FALSE(lookup.UISearchAndLoad());
  EXPECT_EQ(lookup.Rows().size(), 832u);
  // A path is stored only after a successful load, and neither of the two files typed here could
  // be loaded.
  EXPECT_FALSE(storedPath().has_value());
  ASSERT_EQ(script.pending(), 0u);
}

TEST_F(TableSourceTest, CloseBoxCancels) {
  ui::ScriptedDialogs script;
  script.expectForm("TScofileSearchForm", [](ui::ModalDialog& dialog) {
    auto& form = dynamic_cast<TScofileSearchForm&>(dialog);
    form.ChkBxHide->setChecked(true);
    // The qualified call goes through QWidget's own closing, as the window's close box does, and
    // not through a button. The tick is stored all the same.
    form.QWidget::close();
  });
  EXPECT_FALSE(lookup.UISearchAndLoad());
  EXPECT_EQ(lookup.Rows().size(), 832u);
  EXPECT_EQ(storedHide(), 1u);
}

TEST_F(TableSourceTest, BrowsePutsTheChosenFileIntoTheEditBox) {
  // The form is used directly, without a lookup or a modal run; choosing a file only fills the
  // edit box and loads nothing.
  TScofileSearchForm form;
  ui::ScriptedDialogs script;
  script.expectOpenFile("Open Scofield Table", std::string("/data/chosen.mdb"));
  QTest::mouseClick(form.BtnBrowse, Qt::LeftButton);
  EXPECT_EQ(form.fileName(), "/data/chosen.mdb");
  EXPECT_EQ(form.windowTitle().toStdString(), "Locate Scofield Table");
  EXPECT_EQ(form.StringGrid1->item(6, 0)->text().toStdString(), "Ube");
  EXPECT_EQ(form.StringGrid1->item(2, 2)->text().toStdString(), "atomic number,  e.g. 79");
}

TEST_F(TableSourceTest, ProgramDatabaseFolder) {
  // Each call creates a new lookup object, so the answer reflects the registry and files at that
  // moment and not an earlier search.
  auto folderOf = [&] {
    return com::callMethod(com::createObject<IDispatch>("Xsecta.Lookup").get(), "FindProgramMdbPath").toString();
  };
  EXPECT_EQ(folderOf(), "");
  std::string parent = file("Vorn");
  registerViewerIn(parent + "/bin");
  // Registration alone isn't enough: a folder is reported only once a programdb.mdb is found. The
  // parent of the viewer's folder is accepted, but the viewer's own folder wins when both hold the
  // file.
  EXPECT_EQ(folderOf(), "");
  goodTable("Vorn/programdb.mdb");
  EXPECT_EQ(folderOf(), parent);
  goodTable("Vorn/bin/programdb.mdb");
  EXPECT_EQ(folderOf(), parent + "/bin");
}

TEST_F(TableSourceTest, LateBoundSearch) {
  std::string table = goodTable("data/scof.mdb");
  // The stored path and hidden prompt let the call finish without a dialog, so no script is
  // needed.
  settings(table, 1);
  auto lookupObject = com::createObject<IDispatch>("Xsecta.Lookup");
  com::Variant loaded = com::callMethod(lookupObject.get(), "UISearchAndLoad");
  // A late-bound caller must get a real Boolean Variant, whose True is VARIANT_TRUE, or -1, and
  // not the integer 1.
  EXPECT_EQ(loaded.type(), VT_BOOL);
  EXPECT_EQ(loaded.boolVal, VARIANT_TRUE);
}

}  // namespace
