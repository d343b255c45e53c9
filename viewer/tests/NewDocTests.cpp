/*
 * Runs the creation of documents, the two name dialogs and the save question on exit against a
 * real database file copied into the program folder. A test queues the dialogs it expects, with
 * their answers or a callback that works the form, and only then makes the call that raises them.
 * NewDoc gets its database and name as arguments or through dialogs, and the result is read back
 * from the viewer's current document. A test that leaves a changed document must also answer the
 * question asked when the viewer is released.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>

#include "DocNameForms.h"
#include "ViewerTest.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "fs/MachineRoot.h"
#include "viewer/RecoveryFile.h"

namespace viewer::test {
namespace {

class NewDocTest : public ViewerTest {
 protected:
  NewDocTest() : viewer(makeViewer()) {
    EXPECT_EQ(com::registerServerLibrary(SERIALIZE_LIBRARY), S_OK);
    path = (fs::programFolder() / "project.mdb").string();
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", path);
  }
  Variant openDatabase() {
    return Variant(static_cast<IDispatch*>(dao::automationOf(dao::DBEngine::instance().OpenDatabase(path)).get()));
  }
  // Asks the viewer anew at each call, so the answer follows a document that NewDoc has put in
  // place of the old one.
  com::ComPtr<IDispatch> doc() { return getProperty(viewer.get(), "cdoc").pdispVal; }
  // The new document is changed: the viewer asks on release, and No keeps it unsaved.
  void releaseAnsweringNo() {
    // The answer has to be queued before the reset, because dropping the viewer is what raises the
    // question.
    dialogs.expectMsgBox("Would you like to save it before exiting?", ui::vbNo);
    viewer.reset();
  }

  com::ComPtr<_ViewCtl> viewer;
  std::string path;
};

TEST_F(NewDocTest, GivenDatabaseAndName) {
  Variant db = openDatabase();
  EXPECT_TRUE(callMethod(viewer.get(), "NewDoc", {Variant::byRef(&db), Variant("Run 1")}).toBool());
  EXPECT_EQ(getProperty(doc().get(), "DocName").toString(), "Run 1");
  EXPECT_EQ(getProperty(doc().get(), "DocDescription").toString(), "");
  EXPECT_EQ(getProperty(doc().get(), "DocPath").toString(), path);
  EXPECT_TRUE(getProperty(doc().get(), "IsDirty").toBool());
  // Automation dates count days from 30 December 1899, so 40000 lies in July 2009 and a date left
  // at zero fails.
  EXPECT_GT(getProperty(doc().get(), "DocDate").toDouble(), 40000);
  releaseAnsweringNo();
}

TEST_F(NewDocTest, EmptyNameIsRefused) {
  // The held reference keeps the old document alive, so a new one cannot turn up at the same
  // address and pass for it below.
  auto before = doc();
  Variant db = openDatabase();
  dialogs.expectMsgBox("You must enter a valid name for this document.  Action aborted.", ui::vbOK);
  EXPECT_FALSE(callMethod(viewer.get(), "NewDoc", {Variant::byRef(&db), Variant("")}).toBool());
  EXPECT_EQ(doc(), before);
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(NewDocTest, DatabaseChosenInTheOpenDialog) {
  // An empty variant makes NewDoc ask for the file. It is passed by reference because the opened
  // database comes back in it, as the type check shows.
  Variant db;
  dialogs.expectOpenFile("", path);
  EXPECT_TRUE(callMethod(viewer.get(), "NewDoc", {Variant::byRef(&db), Variant("Run 2")}).toBool());
  EXPECT_EQ(db.type(), VT_DISPATCH);
  EXPECT_EQ(getProperty(doc().get(), "DocPath").toString(), path);
  releaseAnsweringNo();
}

TEST_F(NewDocTest, NameDialogRefusesItsCloseBoxAndIsNotEnteredTwice) {
  Variant db = openDatabase();
  // Starts as true so that the check below also fails if the callback never runs.
  bool reentered = true;
  dialogs.expectForm("frmDocName", [&](ui::ModalDialog& shown) {
    auto& form = dynamic_cast<DocNameForm&>(shown);
    QTest::keyClicks(&form.nameBox(), "Typed");
    form.descriptionBox().setPlainText("About it");
    Variant other = openDatabase();
    // Called while the name dialog of the outer NewDoc is still up; this inner call must return
    // false and raise no dialog of its own.
    reentered = callMethod(viewer.get(), "NewDoc", {Variant::byRef(&other)}).toBool();
    // The close box only raises the message queued below; the form stays open with its texts, and
    // the OK click then ends it.
    form.close();
    EXPECT_TRUE(form.isVisible());
    form.okButton().click();
  });
  dialogs.expectMsgBox("Please use the OK or Cancel buttons.", ui::vbOK);
  EXPECT_TRUE(callMethod(viewer.get(), "NewDoc", {Variant::byRef(&db)}).toBool());
  EXPECT_FALSE(reentered);
  EXPECT_EQ(getProperty(doc().get(), "DocName").toString(), "Typed");
  EXPECT_EQ(getProperty(doc().get(), "DocDescription").toString(), "About it");
  EXPECT_EQ(dialogs.pending(), 0u);
  releaseAnsweringNo();
}

TEST_F(NewDocTest, CancelHandsBackTheTypedTexts) {
  dialogs.expectForm("frmDocName", [](ui::ModalDialog& shown) {
    auto& form = dynamic_cast<DocNameForm&>(shown);
    EXPECT_EQ(form.nameBox().text(), "Start");
    // The keys go in after the text already there, so "Start" becomes "Started", and Cancel still
    // writes that back although the call returns false.
    QTest::keyClicks(&form.nameBox(), "ed");
    form.cancelButton().click();
  });
  std::string name = "Start", description;
  EXPECT_FALSE(DocNameForm::GetDocName(name, description, nullptr));
  EXPECT_EQ(name, "Started");
  EXPECT_EQ(description, "");
}

TEST_F(NewDocTest, SaveAsAsksForANonEmptyName) {
  dialogs.expectForm("frmGetEdocName", [](ui::ModalDialog& shown) {
    auto& form = dynamic_cast<GetEdocNameForm&>(shown);
    form.nameBox().clear();
    // OK on the empty box raises the message and leaves the form open, so the same callback can
    // enter a name and press OK again.
    form.okButton().click();
    EXPECT_TRUE(form.isVisible());
    form.nameBox().setText("Fit 2");
    form.okButton().click();
  });
  dialogs.expectMsgBox("Please enter a name, or cancel", ui::vbOK);
  std::string name = "Fit 1";
  EXPECT_TRUE(GetEdocNameForm::GetEdocName(name, nullptr));
  EXPECT_EQ(name, "Fit 2");
  dialogs.expectForm("frmGetEdocName",
                     [](ui::ModalDialog& shown) { dynamic_cast<GetEdocNameForm&>(shown).cancelButton().click(); });
  EXPECT_FALSE(GetEdocNameForm::GetEdocName(name, nullptr));
  EXPECT_EQ(name, "Fit 2");
}

TEST_F(NewDocTest, YesToTheExitQuestionSavesARawDocument) {
  callMethod(viewer.get(), "NewDocObj", {Variant(path), Variant("Steel"), Variant("run1"), Variant("")});
  putProperty(viewer.get(), "docPrefix", Variant("RAW"));
  callMethod(viewer.get(), "NewSpectrum");
  // These are named variables because UpData takes them by reference: two counts, from index 0.
  Variant counts = Variant::fromArray(com::SafeArray::of(VT_I4, std::vector<LONG>{3, 4}).Detach()), start(0L),
          count(2L);
  putProperty(viewer.get(), "IsScanned", Variant(true));
  callMethod(viewer.get(), "UpData", {Variant::byRef(&counts), Variant::byRef(&start), Variant::byRef(&count)});
  putProperty(doc().get(), "IsDirty", Variant(true));
  // Without this check the file's absence at the end would prove nothing, since it might never
  // have been written.
  ASSERT_TRUE(std::filesystem::exists(recoveryFilePath()));
  dialogs.expectMsgBox("Would you like to save it before exiting?", ui::vbYes);
  viewer.reset();
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_FALSE(std::filesystem::exists(recoveryFilePath()));
  // Counts the rows through the database itself once the viewer is gone, so the one row found was
  // really stored.
  auto rows = dao::DBEngine::instance().OpenDatabase(path)->OpenRecordset("SELECT COUNT(*) FROM RawDataSets");
  EXPECT_EQ(rows->Fields(0L)->Value().toLong(), 1);
}

}  // namespace
}  // namespace viewer::test
