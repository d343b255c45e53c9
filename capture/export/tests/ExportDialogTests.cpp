/*
 * Drives the export window from the stored instrument names to the finished file, and checks what
 * reaches the registry, the disk and the user. A test first queues the dialogs it expects on the
 * fixture's script, in the order the export shows them, and then hands a document to
 * frmExp::Parameters, usually through run(). The answers given there select the format, the
 * regions and the target file. The two registry values decide whether the instrument dialog comes
 * first, so a test with no interest in it stores them beforehand. Windows are tracked by QPointer
 * because an export may close and delete its own window.
 */
#include <QApplication>
#include <QPointer>
#include <QTest>

#include "ExportTest.h"
#include "fs/MachineRoot.h"
#include "ui/Forms.h"
#include "vornexport/frmExp.h"
#include "vornexport/frmInstrumentInfo.h"
#include "vornexport/frmSourceInfo.h"

namespace vornexport::test {
namespace {

// Expected when the instrument or format dialog is left without choosing a format.
constexpr const char* kCancelled = "Unable to process Experiment Name as a vaild filename";
constexpr const char* kDone = "Out put successful.";

// Keeps the file requests and lets the script answer them.
class FileRequests final : public ui::DialogService {
 public:
  // setDialogs() hands back the service installed before, here the fixture's script. It is kept to
  // answer the calls and is put back by the destructor, so an object of this class has to go out
  // of scope before the fixture does. A local in the test body does.
  FileRequests() : script_(ui::setDialogs(this)) {}
  ~FileRequests() override { ui::setDialogs(script_); }

  std::vector<ui::FileRequest> saves;

  ui::MsgBoxResult msgBox(const std::string& p, int s, const std::string& t) override {
    return script_->msgBox(p, s, t);
  }
  std::optional<std::string> inputBox(const std::string& p, const std::string& t, const std::string& d) override {
    return script_->inputBox(p, t, d);
  }
  void beep() override { script_->beep(); }
  void showModal(ui::ModalDialog& dialog) override { script_->showModal(dialog); }
  std::optional<std::string> openFile(const ui::FileRequest& request) override { return script_->openFile(request); }
  std::optional<std::string> saveFile(const ui::FileRequest& request) override {
    // Recorded before forwarding, so a test can still inspect the proposed name, filter and folder
    // after the export has ended.
    saves.push_back(request);
    return script_->saveFile(request);
  }
  std::optional<long> chooseColour(long initial) override { return script_->chooseColour(initial); }
  std::optional<ui::FontChoice> chooseFont(const ui::FontChoice& initial) override {
    return script_->chooseFont(initial);
  }
  std::optional<ui::PrintTarget> setUpPrinter() override { return script_->setUpPrinter(); }

 private:
  ui::DialogService* script_;
};

class ExportDialogs : public ExportTest {
 protected:
  // The base constructor has already registered the library and made the configuration key when
  // the document is created here.
  ExportDialogs() : doc(makeDocument("/data/Steel.mdb", "steel")) {
    addDataset(doc.get(), {.region = "C1s", .counts = {10, 20, 30}});
  }
  ~ExportDialogs() override {
    // A window that deleted itself has left a null QPointer and is skipped. The rest are deleted
    // here, and the deferred deletions are then flushed, because no event loop runs between tests
    // to do it.
    for (const QPointer<frmExp>& form : windows)
      if (form) delete form.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  static std::optional<std::string> stored(const char* name) {
    // The key is used without a check, which relies on ExportTest having created it. A value that
    // was not stored comes back as nullopt.
    return registry::Key::open(HKEY_LOCAL_MACHINE, kConfigurationKey)->readString(name);
  }
  static void store(const char* name, const char* value) {
    registry::Key::open(HKEY_LOCAL_MACHINE, kConfigurationKey)->writeString(name, value);
  }
  // With both values present the export goes straight to the format dialog.
  void knownInstrument() {
    store("Institution", "Corvane Labs");
    store("VornModel", "Vorn 5");
  }

  // The instrument dialog, checked to open with these texts, typed into and left by Next.
  void expectInstrument(const char* shown, std::optional<std::string> institution, std::optional<std::string> model) {
    // The lambda runs later, inside run(), so it captures by copy. A nullopt leaves the box with
    // the text it opened with, and Next then stores that text.
    dialogs.expectForm("frmInstrumentInfo", [=](ui::ModalDialog& dialog) {
      auto& form = dynamic_cast<frmInstrumentInfo&>(dialog);
      EXPECT_EQ(form.windowTitle(), "Instrument Information ");
      EXPECT_EQ(form.txtInstitution->text(), shown);
      EXPECT_EQ(form.txtModel->text(), shown);
      if (institution) form.txtInstitution->setText(QString::fromStdString(*institution));
      if (model) form.txtModel->setText(QString::fromStdString(*model));
      form.cmdNext->click();
    });
  }
  // The format dialog, answered by a button, "Only visible regions" chosen first when asked.
  void expectFormat(QPushButton* frmSourceInfo::*button, bool visibleOnly = false) {
    dialogs.expectForm("frmSourceInfo", [=](ui::ModalDialog& dialog) {
      auto& form = dynamic_cast<frmSourceInfo&>(dialog);
      EXPECT_EQ(form.txtSourcePrj->text(), "Steel");
      EXPECT_EQ(form.txtSourceExp->text(), "Run7:Pos2");
      EXPECT_TRUE(form.optRegAll[0]->isChecked());
      EXPECT_TRUE(form.optRegAll[1]->isEnabled());
      if (visibleOnly) form.optRegAll[1]->click();
      (form.*button)->click();
    });
  }

  // Runs the export in a new export window; whether the window is still loaded afterwards.
  bool run(IEDoc* document) {
    // The window is recorded in the list before the export starts, so the destructor still finds
    // it when Parameters throws. The local QPointer turns null if the window is deleted during the
    // call, which makes the result false.
    QPointer<frmExp> form = windows.emplace_back(new frmExp);
    form->ExportFolder = machineRootPath().string();
    form->show();
    form->Parameters(document, "Steel", "Run7:Pos2", "steel");
    return form && ui::isFormLoaded("frmExp");
  }

  com::ComPtr<IEDoc> doc;
  std::vector<QPointer<frmExp>> windows;
};

// The configuration key starts out empty, so both boxes open with "Not set". The second export
// scripts no instrument dialog, which shows that the stored names were found.
TEST_F(ExportDialogs, TheFirstExportAsksForTheInstrumentAndStoresIt) {
  expectInstrument("Not set", "Corvane Labs", "Vorn 5");
  expectFormat(&frmSourceInfo::cmdFake);
  dialogs.expectMsgBox(kDone, ui::vbOK);
  EXPECT_FALSE(run(doc.get()));
  EXPECT_EQ(stored("Institution"), "Corvane Labs");
  EXPECT_EQ(stored("VornModel"), "Vorn 5");
  // Not asked again.
  expectFormat(&frmSourceInfo::cmdFake);
  dialogs.expectMsgBox(kDone, ui::vbOK);
  run(doc.get());
}

TEST_F(ExportDialogs, NextWithoutTypingStoresNotSetSoTheNextExportAsksAgain) {
  expectInstrument("Not set", std::nullopt, std::nullopt);
  // Hiding the dialog ends it without any button, and the export treats that as a cancel.
  dialogs.expectForm("frmSourceInfo", [](ui::ModalDialog& dialog) { dialog.hide(); });
  dialogs.expectMsgBox(kCancelled, ui::vbOK);
  EXPECT_FALSE(run(doc.get()));
  EXPECT_EQ(stored("Institution"), "Not set");
  EXPECT_EQ(stored("VornModel"), "Not set");
  // Institution still holds the text "Not set" and VornModel is now empty. Both boxes open with
  // "Not set" again, so an empty value is shown like a missing one.
  store("VornModel", "");
  expectInstrument("Not set", "Lab", "Vorn");
  expectFormat(&frmSourceInfo::cmdCancel);
  dialogs.expectMsgBox(kCancelled, ui::vbOK);
  run(doc.get());
  // The names were stored when Next was clicked, so cancelling the format dialog afterwards does
  // not undo them.
  EXPECT_EQ(stored("Institution"), "Lab");
}

// The order of the cases matters. The first two need the names to be missing so that the
// instrument dialog appears, while the third stores them for itself and for the fourth.
TEST_F(ExportDialogs, CancellingEitherDialogWritesNoFile) {
  struct Case {
    const char* what;
    std::function<void()> script;
  } cases[] = {
      {"instrument Cancel",
       [this] {
         dialogs.expectForm("frmInstrumentInfo",
                            [](ui::ModalDialog& d) { dynamic_cast<frmInstrumentInfo&>(d).cmdCancel->click(); });
       }},
      {"instrument cancel key",
       [this] {
         dialogs.expectForm("frmInstrumentInfo", [](ui::ModalDialog& d) {
           auto& form = dynamic_cast<frmInstrumentInfo&>(d);
           QApplication::setActiveWindow(&form);
           QTest::keyClick(&form, Qt::Key_Escape);
           EXPECT_FALSE(form.isVisible());
           // Ends the dialog if Escape did not, so a failed check above does not leave it open.
           if (form.isVisible()) form.cmdCancel->click();
         });
       }},
      {"format Cancel",
       [this] {
         knownInstrument();
         expectFormat(&frmSourceInfo::cmdCancel);
       }},
      {"format window closed",
       [this] {
         knownInstrument();
         dialogs.expectForm("frmSourceInfo", [](ui::ModalDialog& d) { dynamic_cast<frmSourceInfo&>(d).close(); });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.script();
    dialogs.expectMsgBox(kCancelled, ui::vbOK);
    EXPECT_FALSE(run(doc.get()));
    EXPECT_FALSE(std::filesystem::exists(fs::programFolder() / "fakedata.txt"));
  }
  EXPECT_EQ(stored("Institution"), "Corvane Labs");
}

// The experiment "Run7:Pos2" is proposed as "Run7Pos2.vms", without its colon. The stored
// institution and model follow the format line as the second and third lines of the file.
TEST_F(ExportDialogs, AVamasExportProposesTheExperimentNameAndWritesTheChosenFile) {
  knownInstrument();
  FileRequests files;
  expectFormat(&frmSourceInfo::cmdVamas);
  dialogs.expectSaveFile("Export File Dialog", path("out.vms").string());
  dialogs.expectMsgBox(kDone, ui::vbOK);
  EXPECT_FALSE(run(doc.get()));
  ASSERT_EQ(files.saves.size(), 1u);
  EXPECT_EQ(files.saves[0].fileName, "Run7Pos2.vms");
  EXPECT_EQ(files.saves[0].filter, "Vamas format(*.vms)|*.vms");
  EXPECT_TRUE(files.saves[0].overwritePrompt);
  const std::string file = fileText(path("out.vms"));
  EXPECT_TRUE(
      file.starts_with("VAMAS Surface Chemical Analysis Standard Data Transfer Format 1988 May 4\r\n"
                       "Corvane Labs\r\nVorn 5\r\n"))
      << file;
  // The region "C1s" of the sample dataset is written as the label "C 1s".
  EXPECT_NE(file.find("\r\nC 1s\r\n"), std::string::npos);
  readBack(file);
}

// The only dataset is hidden, so choosing visible regions leaves nothing to write. The export
// still succeeds and the file can be read back, unlike the export of a document that has no
// datasets at all.
TEST_F(ExportDialogs, OnlyVisibleRegionsReachTheWriter) {
  knownInstrument();
  auto hidden = makeDocument();
  addDataset(hidden.get(), {.visible = false});
  expectFormat(&frmSourceInfo::cmdVamas, true);
  dialogs.expectSaveFile("Export File Dialog", path("hidden.vms").string());
  dialogs.expectMsgBox(kDone, ui::vbOK);
  run(hidden.get());
  EXPECT_NE(fileText(path("hidden.vms")).find("\r\nREGULAR\r\n0\r\n"), std::string::npos);
  readBack(fileText(path("hidden.vms")));
}

// The two answers differ. An empty name gives a message and leaves the window open, while a
// cancelled save dialog throws to the caller with 32755, the common dialog's error number for
// Cancel.
TEST_F(ExportDialogs, AnEmptyFileNameKeepsTheWindowAndACancelledSaveIsAnError) {
  knownInstrument();
  expectFormat(&frmSourceInfo::cmdVamas);
  dialogs.expectSaveFile("Export File Dialog", std::string());
  dialogs.expectMsgBox("You must enter a file name for this function to work.  Action aborted!", ui::vbOK);
  EXPECT_TRUE(run(doc.get()));

  expectFormat(&frmSourceInfo::cmdExcel);
  dialogs.expectSaveFile("Export File Dialog", std::nullopt);
  try {
    run(doc.get());
    ADD_FAILURE() << "no error";
  } catch (const com::ComError& error) { EXPECT_EQ(error.vbNumber(), 32755); }
}

// The VAMAS path still asks for a file name before it ends without writing. For Excel no save
// dialog is scripted, since that path ends before asking. Neither shows a message, and the window
// closes.
TEST_F(ExportDialogs, WithoutADocumentNothingIsWrittenAndNoSuccessIsShown) {
  knownInstrument();
  expectFormat(&frmSourceInfo::cmdVamas);
  dialogs.expectSaveFile("Export File Dialog", path("none.vms").string());
  EXPECT_FALSE(run(nullptr));
  EXPECT_FALSE(std::filesystem::exists(path("none.vms")));
  expectFormat(&frmSourceInfo::cmdExcel);
  EXPECT_FALSE(run(nullptr));
}

TEST_F(ExportDialogs, AFailingVamasExportReachesTheCallerAndKeepsTheWindow) {
  knownInstrument();
  expectFormat(&frmSourceInfo::cmdVamas);
  dialogs.expectSaveFile("Export File Dialog", path("empty.vms").string());
  // The temporary document lives until the end of the full expression, so it outlasts the call. As
  // run() throws, its result is lost and the window has to be checked separately.
  EXPECT_THROW(run(makeDocument().get()), com::ComError);
  EXPECT_TRUE(ui::isFormLoaded("frmExp"));
  EXPECT_FALSE(std::filesystem::exists(path("empty.vms")));
}

// The names in the folder, to see that a refused export leaves no file behind.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // directory_iterator gives no fixed order, so two listings can be compared only after sorting.
  std::ranges::sort(names);
  return names;
}

// An OLE Automation date covers the years 100 to 9999, so year 96 falls below the range and year
// 10000 above it. One is set as the end time and the other as the etch time, so both fields are
// covered.
TEST_F(ExportDialogs, AnExportRefusedForADateBeyondTheDateRangeLeavesTheOlderFileByteForByte) {
  knownInstrument();
  constexpr char kOlder[] = "VAMAS\r\nolder export\r\n\0\xFF";
  // The length is passed explicitly because the text holds a zero byte, at which a plain C string
  // would end. Subtracting one drops just the terminator.
  const std::string older(kOlder, sizeof kOlder - 1);
  DatasetSpec twoDigitYear{.region = "O1s"};
  twoDigitYear.endTime = com::makeDate({96, 1, 2, 0, 0, 0});
  DatasetSpec farEtch{.region = "O1s"};
  farEtch.etchTime = com::makeDate({10000, 1, 1, 0, 0, 0});
  for (const DatasetSpec& spec : {twoDigitYear, farEtch}) {
    std::ofstream(path("old.vms"), std::ios::binary) << older;
    // Listed after old.vms is written, so any extra or renamed file left by the refused export
    // shows up as a difference.
    const std::vector<std::string> before = namesIn(machineRootPath());
    auto refused = makeDocument("/data/Steel.mdb", "steel");
    // A valid dataset comes first, so the refusal is caused by the second one and must still leave
    // the target untouched.
    addDataset(refused.get(), {.region = "C1s"});
    addDataset(refused.get(), spec);
    expectFormat(&frmSourceInfo::cmdVamas);
    dialogs.expectSaveFile("Export File Dialog", path("old.vms").string());
    try {
      run(refused.get());
      ADD_FAILURE() << "exported";
    } catch (const com::ComError& e) { EXPECT_EQ(e.hr(), DISP_E_OVERFLOW) << e.what(); }
    EXPECT_EQ(fileText(path("old.vms")), older);
    EXPECT_EQ(namesIn(machineRootPath()), before);
  }
}

// Calls Parameters directly instead of run() because it needs its own ExportFolder, which must
// arrive as the initial folder of the save dialog.
TEST_F(ExportDialogs, AnExcelExportWritesTheWorkbookAndClearsTheLabel) {
  knownInstrument();
  FileRequests files;
  expectFormat(&frmSourceInfo::cmdExcel);
  QPointer<frmExp> form = windows.emplace_back(new frmExp);
  dialogs.expectSaveFile("Export File Dialog", path("book.xlsx").string());
  dialogs.expectMsgBox(kDone, ui::vbOK);
  form->ExportFolder = "/data/projects";
  form->Parameters(doc.get(), "Steel", "Run7:Pos2", "steel");
  ASSERT_EQ(files.saves.size(), 1u);
  EXPECT_EQ(files.saves[0].fileName, "Run7Pos2.xlsx");
  EXPECT_EQ(files.saves[0].filter, "Excel workbook(*.xlsx)|*.xlsx");
  EXPECT_EQ(files.saves[0].initialFolder, "/data/projects");
  EXPECT_TRUE(std::filesystem::exists(path("book.xlsx")));
  // The label can be checked only if the window still exists after the export.
  if (form) { EXPECT_TRUE(form->Label1->text().isEmpty()); }
}

// The folder "missing" does not exist, so the workbook cannot be written. The error box takes the
// place of the success message, and the window closes all the same.
TEST_F(ExportDialogs, AFailedExcelExportShowsNoSuccess) {
  knownInstrument();
  expectFormat(&frmSourceInfo::cmdExcel);
  dialogs.expectSaveFile("Export File Dialog", path("missing/book.xlsx").string());
  dialogs.expectMsgBox("error 75: Cannot write", ui::vbOK);
  EXPECT_FALSE(run(doc.get()));
}

// The counts 10, 20, 30 come out as 30, 20, 10, so the last stored count belongs to the lowest
// energy, 280. The second dataset with counts 1 and 2 must not appear, and npts stays 3.
TEST_F(ExportDialogs, TheTextExportWritesTheFirstDatasetFromTheLowestEnergyUp) {
  knownInstrument();
  addDataset(doc.get(), {.counts = {1, 2}});
  expectFormat(&frmSourceInfo::cmdFake, true);
  dialogs.expectMsgBox(kDone, ui::vbOK);
  run(doc.get());
  EXPECT_EQ(fileText(fs::programFolder() / "fakedata.txt"),
            "lowbe=280\r\nww=1.5\r\nnpts=3\r\ndynamic=true\r\ndata=\r\n30\r\n20\r\n10\r\n");
}

TEST_F(ExportDialogs, TheTextExportMovesTheOldFileToTheFirstFreeNumber) {
  knownInstrument();
  const auto folder = fs::programFolder();
  std::ofstream(folder / "fakedata.txt") << "first";
  std::ofstream(folder / "fakedata.txt.2") << "second";
  // With .2 already taken, the first export moves "first" to .1. The second finds .1 and .2 in use
  // and moves the first export's output to .3, which is why that file starts with "lowbe=".
  for (const char* moved : {"fakedata.txt.1", "fakedata.txt.3"}) {
    expectFormat(&frmSourceInfo::cmdFake);
    dialogs.expectMsgBox(kDone, ui::vbOK);
    run(doc.get());
    EXPECT_TRUE(std::filesystem::exists(folder / moved)) << moved;
  }
  EXPECT_EQ(fileText(folder / "fakedata.txt.1"), "first");
  EXPECT_EQ(fileText(folder / "fakedata.txt.2"), "second");
  EXPECT_TRUE(fileText(folder / "fakedata.txt.3").starts_with("lowbe="));
}

// Here the window closes after the message, whereas it stays open after an empty file name.
TEST_F(ExportDialogs, TheTextExportOfAnEmptyDocumentIsRefused) {
  knownInstrument();
  expectFormat(&frmSourceInfo::cmdFake);
  dialogs.expectMsgBox(
      "You must have a current spectrum in the graph window to perform this operation.  Action aborted!", ui::vbOK);
  EXPECT_FALSE(run(makeDocument().get()));
  EXPECT_FALSE(std::filesystem::exists(fs::programFolder() / "fakedata.txt"));
}

TEST_F(ExportDialogs, TheFormatDialogOpensWithAllRegionsAndItsButtonsLeftToRight) {
  auto* form = new frmSourceInfo;
  EXPECT_EQ(form->windowTitle(), "Review Source Information - EXPORTER");
  EXPECT_TRUE(form->optRegAll[0]->isChecked());
  // Disabled in a freshly made form. When the export opens the dialog for a document it is
  // enabled, as expectFormat() checks.
  EXPECT_FALSE(form->optRegAll[1]->isEnabled());
  EXPECT_TRUE(form->txtSourcePrj->locked());
  std::vector<QString> captions;
  // Starts below zero so that a first button at position 0 also passes.
  int left = -1;
  for (QPushButton* button : {form->cmdCancel, form->cmdVamas, form->cmdExcel, form->cmdFake}) {
    captions.push_back(button->text());
    EXPECT_GT(button->x(), left);
    left = button->x();
  }
  EXPECT_EQ(captions, (std::vector<QString>{"Cancel", "VAMAS", "EXCEL", "Fakedata"}));
  form->unload();
}

struct NameCase {
  const char* experiment;
  const char* proposed;
};

// Only the first colon is dropped, so "A:B:C" becomes "AB:C.vms". Slashes, backslashes and line
// breaks each turn into an underscore, and an empty name leaves just the extension.
TEST(ProposedFileName, LosesTheFirstColonAndWhatAFileNameCannotHold) {
  for (const NameCase& c :
       {NameCase{"Run7:Pos2", "Run7Pos2.vms"}, NameCase{"Run7", "Run7.vms"}, NameCase{"A:B:C", "AB:C.vms"},
        NameCase{"a/b\\c", "a_b_c.vms"}, NameCase{"line\nbreak", "line_break.vms"}, NameCase{"", ".vms"}})
    EXPECT_EQ(proposedFileName(c.experiment, ".vms"), c.proposed) << c.experiment;
}

}  // namespace
}  // namespace vornexport::test
