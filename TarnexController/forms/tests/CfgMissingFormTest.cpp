/*
 * Drives the real window through scripted dialogs and checks its contents, layout, closing and
 * saving. Each test registers what it expects with the script first, because showing the window
 * blocks until it is closed, and the registered callback then works the window from inside the
 * modal loop. Results that outlive the window, such as the saved file or a copied list, are
 * checked after the call returns. The parameterized test reaches the window through a
 * configuration read, the others through the fixture's show().
 */
#include "controllerforms/CfgMissingForm.h"

#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "controllercoretesting/ConfigTestFixture.h"
#include "controllercore/ConfigurationReader.h"
#include "uitesting/UiTest.h"
#include "testing/TempMachineRoot.h"
#include "ui/Fonts.h"

namespace {

using namespace controller;
namespace stdfs = std::filesystem;

const std::string hyphens(42, '-');

class CfgMissingFormTest : public BuiltInConfig<ui::testing::UiTest> {
 protected:
  // Both calls come before any window is made: the font test relies on the substitutes, and
  // showModal on the declared form.
  CfgMissingFormTest() {
    ui::installFontSubstitutes();
    declareForms();
  }

  // Shows the window for `lines` and lets `drive` work it while it is shown.
  void show(std::vector<std::string> lines, std::function<void(CfgMissingForm&)> drive) {
    CfgMissingDlg dialog(std::move(lines));
    // The callback has to close the form, by hide() or a button, or showModal below does not
    // return. The cast to a reference throws if another kind of window comes up.
    script.expectForm("CfgMissingDlg", [&](ui::ModalDialog& shown) { drive(dynamic_cast<CfgMissingForm&>(shown)); });
    ui::showModal(dialog);
  }

  static std::vector<std::string> items(const CfgMissingForm& form) {
    std::vector<std::string> texts;
    for (int i = 0; i < form.ListBox1->count(); ++i) texts.push_back(form.ListBox1->item(i)->text().toStdString());
    return texts;
  }

  // Binary mode keeps the carriage returns, which the save tests compare byte for byte.
  static std::string contents(const stdfs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Declared before file, whose initializer calls root.path(); members are initialized in
  // declaration order.
  testing::TempMachineRoot root;
  const stdfs::path file = root.path() / "missing.txt";
  const std::vector<std::string> lines{"gate_right,      DetectorGateRight,      128", hyphens};
};

// One configuration read: the registry values deleted beforehand and the exact list rows expected
// from it, in order.
struct ReadCase {
  const char* name;
  std::vector<const char*> deleted;
  std::vector<std::string> shown;
};

class ReadsShowingTheWindow : public CfgMissingFormTest, public ::testing::WithParamInterface<ReadCase> {};

// Writes a complete configuration and then deletes the chosen values, so that just those are
// missing. The signature path points to a file that is not created, which adds the hyphen row and
// the failure row in both cases.
TEST_P(ReadsShowingTheWindow, ListTheMissingValuesThenTheSignatureLines) {
  writeBuiltInValues();
  for (const char* name : GetParam().deleted) openKey(ConfigKey::Configuration).deleteValue(name);
  openKey(ConfigKey::Configuration).writeString("SignatureFilePath", (root.path() / "absent.sig").string());
  std::vector<std::string> shown;
  // The rows are copied out while the window exists, since the form is gone once
  // InitializeFromRegistry returns.
  script.expectForm("CfgMissingDlg", [&](ui::ModalDialog& window) {
    shown = items(dynamic_cast<CfgMissingForm&>(window));
    window.hide();
  });
  InitializeFromRegistry(false);
  EXPECT_EQ(shown, GetParam().shown);
}

// The second case deletes nothing and still expects the window: a missing signature file is enough
// to bring it up, with the hyphens as first row.
INSTANTIATE_TEST_SUITE_P(
    Reads, ReadsShowingTheWindow,
    ::testing::Values(ReadCase{"TwoValuesAndTheSignatureFile",
                               {"V1OffsetRes1", "DetectorGateRight"},
                               {"V1_offset_res1,      V1OffsetRes1,      60.500000",
                                "gate_right,      DetectorGateRight,      128", hyphens,
                                "Failure to load signature file"}},
                      ReadCase{"OnlyTheSignatureFile", {}, {hyphens, "Failure to load signature file"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CfgMissingFormTest, HasTheDialogsLayoutCaptionsAndFont) {
  show(lines, [](CfgMissingForm& form) {
    EXPECT_EQ(form.windowTitle(), "Missing Configuration Parameters");
    EXPECT_EQ(form.size(), QSize(510, 288));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());              // a dialog border: not resized
    // runModal centres the size without the window frame, so the frame may shift the centre. With
    // a frame adding 2 pixels across and 25 down, a distance up to 27 passes.
    const QSize frame = form.frameGeometry().size() - form.size();  // the centre moves by no more
    EXPECT_LE((form.geometry().center() - form.screen()->availableGeometry().center()).manhattanLength(),
              frame.width() + frame.height());
    EXPECT_EQ(form.font().family(), "MS Sans Serif");
    EXPECT_EQ(QFontInfo(form.font()).pixelSize(), 11);
    EXPECT_EQ(form.Label1->geometry(), QRect(23, 8, 465, 52));
    EXPECT_TRUE(form.Label1->wordWrap());
    EXPECT_EQ(form.Label1->text().toStdString(), CfgMissingDlg::kLabel);
    // Pins the label's wording letter for letter, "ther" included.
    EXPECT_NE(form.Label1->text().indexOf("found in ther registry"), -1);
    EXPECT_EQ(form.ListBox1->geometry(), QRect(23, 56, 465, 185));
    // Measured on a row as laid out, so it shows that the delegate's 13 pixels take effect.
    EXPECT_EQ(form.ListBox1->visualItemRect(form.ListBox1->item(1)).height(), 13);
    EXPECT_EQ(form.SaveToFileButton->geometry(), QRect(280, 256, 115, 25));
    EXPECT_EQ(form.SaveToFileButton->text(), "&Save List to File");
    EXPECT_EQ(form.OKBtn->geometry(), QRect(415, 256, 75, 25));
    EXPECT_EQ(form.OKBtn->text(), "OK");
    EXPECT_TRUE(form.OKBtn->isDefault());
    form.hide();
  });
}

TEST_F(CfgMissingFormTest, OkAndReturnCloseTheWindowWithOk) {
  // Return is sent to the list box, not to OK: it closes the window only because OK is the default
  // button.
  for (const bool byKey : {false, true}) {
    show(lines, [byKey](CfgMissingForm& form) {
      if (byKey)
        QTest::keyClick(form.ListBox1, Qt::Key_Return);
      else
        QTest::mouseClick(form.OKBtn, Qt::LeftButton);
      EXPECT_FALSE(form.isShown()) << byKey;
      EXPECT_EQ(form.result(), QDialog::Accepted) << byKey;
    });
  }
}

// Saving leaves the window open, so the test hides it itself. The last line is expected to end in
// a line break like the others.
TEST_F(CfgMissingFormTest, SavingWritesTheListBoxLinesEndedByCarriageReturnAndLineFeed) {
  show(lines, [&](CfgMissingForm& form) {
    script.expectSaveFile("Save File Name?", file.string());
    QTest::mouseClick(form.SaveToFileButton, Qt::LeftButton);
    EXPECT_TRUE(form.isShown());
    form.hide();
  });
  EXPECT_EQ(contents(file), lines[0] + "\r\n" + lines[1] + "\r\n");
}

// The old text must survive a No and be replaced completely after a Yes.
TEST_F(CfgMissingFormTest, SavingOverAFileAsksFirst) {
  for (const auto answer : {ui::vbNo, ui::vbYes}) {
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the window opens.
    std::ofstream(file) << "an older and longer list";
    show(lines, [&](CfgMissingForm& form) {
      script.expectSaveFile("Save File Name?", file.string())
          .expectMsgBox(file.string() + " already exists.\nDo you want to replace it?", answer);
      QTest::mouseClick(form.SaveToFileButton, Qt::LeftButton);
      form.hide();
    });
    EXPECT_EQ(contents(file), answer == ui::vbYes ? lines[0] + "\r\n" + lines[1] + "\r\n" : "an older and longer list");
  }
}

TEST_F(CfgMissingFormTest, CancellingTheSaveDialogWritesNothing) {
  show(lines, [&](CfgMissingForm& form) {
    // An empty optional plays the user cancelling the file dialog.
    script.expectSaveFile("Save File Name?", std::nullopt);
    QTest::mouseClick(form.SaveToFileButton, Qt::LeftButton);
    form.hide();
  });
  EXPECT_FALSE(stdfs::exists(file));
}

// The user agrees to replace the file, yet the write is refused. The window must stay open with
// its list intact, so that the user can try another name.
TEST_F(CfgMissingFormTest, AReadOnlyFileIsReportedByNameAndReasonAndKept) {
  std::ofstream(file) << "kept";
  // Set after the text is written, since the stream could not open the file for writing
  // afterwards.
  stdfs::permissions(file, stdfs::perms::owner_read);
  show(lines, [&](CfgMissingForm& form) {
    script.expectSaveFile("Save File Name?", file.string())
        .expectMsgBox("already exists", ui::vbYes)
        .expectMsgBox("The list could not be saved to " + file.string() + ": Permission denied.", ui::vbOK);
    QTest::mouseClick(form.SaveToFileButton, Qt::LeftButton);
    EXPECT_TRUE(form.isShown());
    EXPECT_EQ(items(form), lines);
    form.hide();
  });
  EXPECT_EQ(contents(file), "kept");
  // rfind with position 0 tests for a prefix. The kept file "missing.txt" has no dot after "txt"
  // and so does not match, while a leftover such as "missing.txt.tmp" would.
  for (const auto& entry : stdfs::directory_iterator(root.path()))
    EXPECT_NE(entry.path().filename().string().rfind("missing.txt.", 0), 0u) << entry.path();  // nothing half-written
}

}  // namespace
