/*
 * Checks the dialog that lists missing configuration values: saving the list to a file, and what
 * happens when it is shown modally. A scripted host plays the user's answers in the save tests,
 * and a small host of its own records message boxes where the dialog gets no driver.
 */
#include "controllercore/CfgMissingDlg.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/MachineRootTest.h"
#include "dialogstesting/ScriptedDialogs.h"

namespace {

using controller::CfgMissingDlg;

class MissingConfigurationDialog : public testing::MachineRootTest {
 protected:
  // One ordinary line and a row of 42 hyphens, so the tests see how several lines are joined.
  CfgMissingDlg dialog{{"Spot_type,      SpotType,      0", std::string(42, '-')}};
  const std::filesystem::path file = machineRootPath() / "missing.txt";
};

std::string contents(const std::filesystem::path& file) {
  // Binary mode keeps the carriage returns, which a text-mode read could drop on Windows.
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(MissingConfigurationDialog, SavesItsLinesEndedByCarriageReturnAndLineFeed) {
  // The old text is longer than the new, so a save that did not truncate would leave a tail
  // behind. The file's existence also brings up the overwrite question.
  std::ofstream(file) << "an older list that is longer than the new one";
  ui::ScriptedDialogs script;
  script.expectSaveFile("Save File Name?", file.string()).expectMsgBox("already exists", ui::vbYes);
  dialog.SaveToFileButtonClick();
  EXPECT_EQ(contents(file), "Spot_type,      SpotType,      0\r\n" + std::string(42, '-') + "\r\n");
}

TEST_F(MissingConfigurationDialog, CancellingTheFileDialogWritesNothing) {
  ui::ScriptedDialogs script;
  // An empty optional is the answer of a cancelled file dialog.
  script.expectSaveFile("Save File Name?", std::nullopt);
  dialog.SaveToFileButtonClick();
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(MissingConfigurationDialog, AHeadlessHostHidesItAtOnce) {
  // This test sets up no host of its own. The call must return by itself, with the dialog hidden.
  ui::showModal(dialog);
  EXPECT_FALSE(dialog.isShown());
}

// A host that asks a person but knows nothing of this form still gets its text.
class PersonDialogs : public ui::DialogService {
 public:
  // Installs itself as the host and remembers the one before, which the destructor puts back. Such
  // hosts must therefore be destroyed in reverse order of creation.
  PersonDialogs() : previous_(ui::setDialogs(this)) {}
  ~PersonDialogs() override { ui::setDialogs(previous_); }
  ui::MsgBoxResult msgBox(const std::string& prompt, int, const std::string& title) override {
    boxes.push_back(title + ": " + prompt);
    return ui::vbOK;
  }
  std::optional<std::string> inputBox(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  void beep() override {}
  // Runs the dialog with an empty driver, which is the case that makes it fall back to msgBox.
  void showModal(ui::ModalDialog& shown) override { shown.runModal({}); }
  std::optional<std::string> openFile(const ui::FileRequest&) override { return std::nullopt; }
  std::optional<std::string> saveFile(const ui::FileRequest&) override { return std::nullopt; }
  std::optional<long> chooseColour(long) override { return std::nullopt; }
  std::optional<ui::FontChoice> chooseFont(const ui::FontChoice&) override { return std::nullopt; }
  std::optional<ui::PrintTarget> setUpPrinter() override { return std::nullopt; }

  std::vector<std::string> boxes;

 private:
  ui::DialogService* previous_;
};

TEST_F(MissingConfigurationDialog, WithoutADriverItsTextIsShownAsABox) {
  PersonDialogs person;
  ui::showModal(dialog);
  // Asserted, because the next check reads the first element.
  ASSERT_EQ(person.boxes.size(), 1u);
  // The expected box has the title, the label, a blank line and then the lines joined by plain
  // line feeds, with none after the last.
  EXPECT_EQ(person.boxes[0], std::string("Missing Configuration Parameters: ") + CfgMissingDlg::kLabel +
                                 "\n\nSpot_type,      SpotType,      0\n" + std::string(42, '-'));
  EXPECT_FALSE(dialog.isShown());
}

}  // namespace
