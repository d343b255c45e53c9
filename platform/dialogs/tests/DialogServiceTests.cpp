/*
 * Checks how box styles are read, what the headless service answers, how scripts answer, and which
 * window stands in for a form. The free functions go to the service in use: a ScriptedDialogs
 * while one lives, otherwise the one before it, which the tests without a script expect to be
 * headless. Failures provoked on purpose are caught by FailedChecks, which must be made before the
 * script and outlive it, because unused expectations are reported only in the script's destructor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trace/Trace.h"
#include "ui/DialogService.h"
#include "dialogstesting/ScriptedDialogs.h"

namespace {

using namespace ui;

// A modal window without a loop: shown while runModal runs its callback.
class FakeDialog : public ModalDialog {
 public:
  explicit FakeDialog(std::string name) : name_(std::move(name)) {}
  std::string name() const override { return name_; }
  void runModal(const std::function<void()>& onShown) override {
    shown_ = true;
    // shown_ is set before the callback, so a driver sees the form as shown. Nothing here hides
    // the form afterwards: that is left to the callback, which lets the tests notice when it was
    // not done.
    if (onShown) onShown();
    runs++;
  }
  bool isShown() const override { return shown_; }
  void hide() override { shown_ = false; }

  int runs = 0;

 private:
  std::string name_;
  bool shown_ = false;
};

// Collects failed consistency checks instead of failing the test.
class FailedChecks {
 public:
  // The hook captures nothing, so it can reach the texts only through static storage. That list
  // outlives the object and is therefore cleared here, or one test would count the failures of
  // another.
  FailedChecks() : previous_(trace::setCheckHook([](std::string_view text) { texts().emplace_back(text); })) {
    texts().clear();
  }
  ~FailedChecks() { trace::setCheckHook(previous_); }
  static std::vector<std::string>& texts() {
    static std::vector<std::string> all;
    return all;
  }

 private:
  trace::CheckHook previous_;
};

TEST(MsgBoxStyle, ButtonsAndDefaultOfEveryStyle) {
  // The default is picked by position among the buttons, and the icon flags must not disturb it:
  // vbYesNo | vbExclamation | vbDefaultButton2 has the buttons Yes and No, and the second gives
  // vbNo.
  const struct {
    int style;
    std::vector<MsgBoxResult> buttons;
    MsgBoxResult byDefault;
  } cases[] = {
      {vbOKOnly, {vbOK}, vbOK},
      {vbOKCancel | vbDefaultButton2, {vbOK, vbCancel}, vbCancel},
      {vbAbortRetryIgnore | vbDefaultButton3, {vbAbort, vbRetry, vbIgnore}, vbIgnore},
      {vbYesNoCancel | vbQuestion, {vbYes, vbNo, vbCancel}, vbYes},
      {vbYesNo | vbExclamation | vbDefaultButton2, {vbYes, vbNo}, vbNo},
      {vbRetryCancel | vbCritical, {vbRetry, vbCancel}, vbRetry},
      {vbOKOnly | vbDefaultButton3, {vbOK}, vbOK},  // no third button: the first
  };
  for (const auto& c : cases) {
    // The style is printed with a failure to tell which row of the table it came from.
    EXPECT_EQ(msgBoxButtons(c.style), c.buttons) << c.style;
    EXPECT_EQ(msgBoxDefault(c.style), c.byDefault) << c.style;
  }
}

TEST(HeadlessDialogs, NothingBlocksAndEveryTextIsTraced) {
  trace::CaptureSink lines;
  // The headless answer is the box's default button, here the second of Yes and No. The input box
  // likewise gives back its default text, while the file and colour choosers answer as if
  // cancelled.
  EXPECT_EQ(msgBox("Math Utilities Error", vbYesNo | vbDefaultButton2), vbNo);
  EXPECT_EQ(inputBox("Step?", {}, "0.5"), "0.5");
  EXPECT_EQ(dialogs().openFile({.title = "Open database", .filter = "*.mdb"}), std::nullopt);
  EXPECT_EQ(dialogs().chooseColour(0xFF), std::nullopt);
  FakeDialog form("frmSetup");
  showModal(form);
  // The form is run once and hidden again, so code waiting for a modal form goes on.
  EXPECT_EQ(form.runs, 1);
  EXPECT_FALSE(form.isShown());
  const auto all = lines.lines();
  ASSERT_FALSE(all.empty());
  // The message box was the first call after the capture began, so its line is at the front.
  EXPECT_NE(all.front().find("Math Utilities Error"), std::string::npos);
  EXPECT_NE(all.front().find("Tarnex"), std::string::npos);  // the application's title
}

TEST(ScriptedDialogs, AnswersInOrderAndKeepsATranscript) {
  ScriptedDialogs script;
  script.expectMsgBox("Save changes", vbNo)
      .expectInputBox("Name", std::string("Fe 2p"))
      .expectSaveFile("Vorn Save As Dialog", std::nullopt)
      .expectFont(FontChoice{"Courier", 10});
  // "Save changes" is enough to match because it is contained in the longer prompt. vbNo is 7, the
  // number at the end of the transcript line; the other kinds are recorded without their answer.
  EXPECT_EQ(msgBox("Save changes to the spectrum?", vbYesNoCancel), vbNo);
  EXPECT_EQ(inputBox("Name of the region"), "Fe 2p");
  EXPECT_EQ(dialogs().saveFile({.title = "Vorn Save As Dialog"}), std::nullopt);
  EXPECT_EQ(dialogs().chooseFont({"MS Sans Serif", 8})->size, 10);
  beep();
  EXPECT_EQ(script.pending(), 0u);
  EXPECT_EQ(script.transcript(), (std::vector<std::string>{
                                     "MsgBox \"Save changes to the spectrum?\" -> 7", "InputBox \"Name of the region\"",
                                     "Save \"Vorn Save As Dialog\"", "Font \"MS Sans Serif\"", "Beep"}));
}

TEST(ScriptedDialogs, FormsAreAnsweredByNameWithoutCase) {
  ScriptedDialogs script;
  bool driven = false;
  script.expectForm("FRMSETUP", [&](ModalDialog& dialog) {
    // Reading isShown() here proves that the driver ran inside runModal and not before or after
    // it.
    driven = dialog.isShown();
    dialog.hide();
  });
  FakeDialog form("frmSetup");
  showModal(form);
  EXPECT_TRUE(driven);
  EXPECT_FALSE(form.isShown());
}

// A window declared for the dialogs called "frmModel": it knows the dialog it shows.
class FakeView : public FakeDialog {
 public:
  explicit FakeView(ModalDialog& model) : FakeDialog("frmModel"), model(model) {}
  ModalDialog& model;
};

TEST(FormViews, AScriptDrivesTheDeclaredWindowInTheDialogsPlace) {
  // Declared in capitals for a dialog called "frmModel", so the lookup of windows has to ignore
  // case too.
  declareFormView("FRMMODEL", [](ModalDialog& model) { return std::make_unique<FakeView>(model); });
  FakeDialog model("frmModel");
  ScriptedDialogs script;
  ModalDialog* driven = nullptr;
  script.expectForm("frmModel", [&](ModalDialog& shown) {
    // The cast to a reference throws std::bad_cast if the script was handed the dialog itself
    // instead of its window.
    driven = &dynamic_cast<FakeView&>(shown).model;
    shown.hide();
  });
  showModal(model);
  EXPECT_EQ(driven, &model);
  // Only the window ran; the dialog behind it was never run itself.
  EXPECT_EQ(model.runs, 0);
}

TEST(FormViews, AHeadlessProcessMakesNoWindowAndTracesTheDialog) {
  int made = 0;
  declareFormView("frmHeadless", [&made](ModalDialog& model) {
    ++made;
    return std::make_unique<FakeView>(model);
  });
  FakeDialog model("frmHeadless");
  trace::CaptureSink lines;
  showModal(model);
  // Without a script the factory is not called: the dialog itself is run and hidden, which the
  // single trace line records.
  EXPECT_EQ(made, 0);
  EXPECT_EQ(model.runs, 1);
  EXPECT_FALSE(model.isShown());
  EXPECT_EQ(lines.lines(), std::vector<std::string>{"Form frmHeadless hidden at once"});
}

TEST(ScriptedDialogs, AFormLeftShownFailsAndIsHidden) {
  FailedChecks failed;
  FakeDialog form("frmSetup");
  {
    // The inner block ends the script before the texts are counted. The driver does nothing, yet
    // its expectation is used up, so the one failure is about the form left shown.
    ScriptedDialogs script;
    script.expectForm("frmSetup", [](ModalDialog&) {});
    showModal(form);
  }
  EXPECT_FALSE(form.isShown());
  ASSERT_EQ(failed.texts().size(), 1u);
  EXPECT_NE(failed.texts()[0].find("frmSetup is still shown"), std::string::npos);
}

TEST(ScriptedDialogs, AnUnexpectedBoxFailsWithItsTextAndGetsTheDefault) {
  FailedChecks failed;
  {
    ScriptedDialogs script;
    // No expectation is queued, so the answer is the headless default: the first of Retry and
    // Cancel.
    EXPECT_EQ(msgBox("Unable to open the port", vbRetryCancel), vbRetry);
  }
  ASSERT_EQ(failed.texts().size(), 1u);
  EXPECT_EQ(failed.texts()[0], "unexpected MsgBox \"Unable to open the port\"");
}

TEST(ScriptedDialogs, ABoxOfAnotherKindOrTextFailsWithBoth) {
  FailedChecks failed;
  {
    ScriptedDialogs script;
    script.expectMsgBox("Delete?", vbYes).expectInputBox("Name", std::nullopt);
    // The scripted vbYes belongs to "Delete?" and is dropped with it; vbNo comes from the box's
    // second button as its default.
    EXPECT_EQ(msgBox("Overwrite?", vbYesNo | vbDefaultButton2), vbNo);
    // vbYes here is the headless default, not the scripted answer, which the box before has
    // already used up.
    EXPECT_EQ(msgBox("Delete?", vbYesNo), vbYes);  // the input box was expected
  }
  ASSERT_EQ(failed.texts().size(), 2u);
  EXPECT_EQ(failed.texts()[0], "unexpected MsgBox \"Overwrite?\" where MsgBox \"Delete?\" was expected");
  EXPECT_EQ(failed.texts()[1], "unexpected MsgBox \"Delete?\" where InputBox \"Name\" was expected");
}

TEST(ScriptedDialogs, AnUnusedExpectationFailsWhenTheScriptEnds) {
  // The script below is a temporary that ends with its own statement, so its report has arrived
  // when the texts are counted.
  FailedChecks failed;
  { ScriptedDialogs().expectOpenFile("Open database", std::string("/tmp/a.mdb")); }
  ASSERT_EQ(failed.texts().size(), 1u);
  EXPECT_EQ(failed.texts()[0], "expected Open \"Open database\" was never shown");
}

TEST(ScriptedDialogs, TheServiceBeforeComesBackWhenTheScriptEnds) {
  // Compared by address, so it is the very same service that must return after both scripts, each
  // giving way to the one it replaced.
  DialogService* before = &dialogs();
  {
    ScriptedDialogs outer;
    {
      ScriptedDialogs inner;
      EXPECT_EQ(&dialogs(), &inner);
    }
    EXPECT_EQ(&dialogs(), &outer);
  }
  EXPECT_EQ(&dialogs(), before);
}

}  // namespace
