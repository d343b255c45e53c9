/*
 * Checks what happens after a failed check or a failed HRESULT: a line describing it goes to a
 * policy, whose answer either stops by throwing std::runtime_error or lets the caller go on. The
 * policy in place at the start asks with a message box, so the tests steer it through the dialog
 * service or replace it with a callback. A replaced policy outlives the test that set it, so each
 * such test puts the previous one back.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "ui/FailedCheck.h"
#include "ui/HeadlessDialogs.h"
#include "dialogstesting/ScriptedDialogs.h"

namespace {

using namespace ui;

TEST(FailedCheck, TheBoxAsksAndItsAnswerDecides) {
  const struct {
    MsgBoxResult answer;
    bool stops;
  } cases[] = {{vbYes, true}, {vbNo, false}, {vbCancel, false}};
  // A new script for each answer: its destructor also reports a failure if the box was never
  // shown. Only Yes throws; No and Cancel both return to the caller.
  for (const auto& c : cases) {
    ScriptedDialogs script;
    script.expectMsgBox("nBuf < 512 @ Trace.cpp/42\nPress [Y]es to terminate, [N]o to continue and [C]ancel to Debug",
                        c.answer);
    if (c.stops) {
      try {
        failedCheck("nBuf < 512", "Trace.cpp", 42);
        ADD_FAILURE() << "Yes must stop";
      } catch (const std::runtime_error& e) { EXPECT_STREQ(e.what(), "nBuf < 512 failed - Trace.cpp/42"); }
    } else {
      EXPECT_NO_THROW(failedCheck("nBuf < 512", "Trace.cpp", 42)) << c.answer;
    }
  }
}

TEST(FailedCheck, AHeadlessProcessStopsWithoutWaiting) {
  // With no script the headless service answers the box, and its answer must lead to the throw, so
  // a process without a user does not run on past a failed check.
  EXPECT_THROW(failedCheck("p != nullptr", "Fit.cpp", 7), std::runtime_error);
}

TEST(FailedCheck, AReplacedPolicyAnswersWithoutABox) {
  ScriptedDialogs script;  // a box would fail as unexpected
  std::string asked;
  auto previous = setFailedCheckPolicy([&](const std::string& line) {
    asked = line;
    return CheckAnswer::Continue;
  });
  int value = 3;
  EXPECT_NO_THROW(UI_CHECK(value == 4));
  setFailedCheckPolicy(previous);
  // Only parts of the line are compared, because the path and line number that the macro adds
  // depend on the build and on edits to this file.
  EXPECT_NE(asked.find("value == 4 @ "), std::string::npos);
  EXPECT_NE(asked.find("FailedCheckTests.cpp/"), std::string::npos);
}

TEST(HrCheck, AFailedCallAsksWithItsTextAndKeepsItsResult) {
  std::vector<std::string> asked;
  const auto previous = setFailedCheckPolicy([&](const std::string& line) {
    asked.push_back(line);
    return CheckAnswer::Continue;
  });
  // Success returns at once without asking, so this call leaves no entry in the list compared
  // below.
  EXPECT_EQ(hrCheck(S_OK, "fine()", "/src/SpectrometerConfiguratorImpl.cpp", 10), S_OK);
  EXPECT_EQ(hrCheck(E_POINTER, "m_values->get_Item(i+1, &vVal)", "/src/SpectrometerConfiguratorImpl.cpp", 12),
            E_POINTER);
  // A code without a known text is shown in hex and as a signed number: 0x80041234 is 2147750452
  // unsigned, and less 4294967296 that is -2147216844. The place loses its folder and extension,
  // leaving MergeCalculatorImpl/7.
  EXPECT_EQ(hrCheck(static_cast<HRESULT>(0x80041234), "odd()", "/src/MergeCalculatorImpl.cpp", 7),
            static_cast<HRESULT>(0x80041234));
  setFailedCheckPolicy(previous);
  EXPECT_EQ(asked, (std::vector<std::string>{
                       "'m_values->get_Item(i+1, &vVal)': Invalid pointer @ SpectrometerConfiguratorImpl/12",
                       "(odd()) Error: 80041234 (-2147216844) @ MergeCalculatorImpl/7"}));
}

// Answers every box with one result and keeps its title and text; the rest is headless.
class AnsweringDialogs final : public DialogService {
 public:
  explicit AnsweringDialogs(MsgBoxResult answer) : answer_(answer), previous_(setDialogs(this)) {}
  ~AnsweringDialogs() override { setDialogs(previous_); }
  MsgBoxResult msgBox(const std::string& prompt, int, const std::string& title) override {
    // A script sees only the prompt, so this service exists to check the title as well. The two
    // are joined with nothing between them, as the expected text in the test below has them.
    asked.push_back(title + prompt);
    return answer_;
  }
  std::optional<std::string> inputBox(const std::string& prompt, const std::string& title,
                                      const std::string& defaultText) override {
    return headless_.inputBox(prompt, title, defaultText);
  }
  void beep() override {}
  void showModal(ModalDialog& dialog) override { headless_.showModal(dialog); }
  std::optional<std::string> openFile(const FileRequest&) override { return {}; }
  std::optional<std::string> saveFile(const FileRequest&) override { return {}; }
  std::optional<long> chooseColour(long) override { return {}; }
  std::optional<FontChoice> chooseFont(const FontChoice&) override { return {}; }
  std::optional<ui::PrintTarget> setUpPrinter() override { return {}; }

  std::vector<std::string> asked;

 private:
  MsgBoxResult answer_;
  HeadlessDialogs headless_;
  DialogService* previous_;
};

TEST(HrCheck, TheBoxIsHeadedHrCheckAndItsAnswerDecides) {
  const std::string box =
      "HRCHECK: 'Open()': Unspecified error @ Unit/9\nPress [Y]es to terminate, [N]o to continue and [C]ancel to Debug";
  for (MsgBoxResult answer : {vbYes, vbNo, vbCancel}) {
    // Made anew for each answer, so the list of boxes starts empty and must hold exactly one at
    // the end.
    AnsweringDialogs dialogs(answer);
    if (answer == vbYes) {
      try {
        hrCheck(E_FAIL, "Open()", "/src/Unit.cpp", 9);
        ADD_FAILURE() << "Yes must stop";
      } catch (const std::runtime_error& e) { EXPECT_STREQ(e.what(), "'Open()': Unspecified error failed - Unit/9"); }
    } else {
      EXPECT_EQ(hrCheck(E_FAIL, "Open()", "/src/Unit.cpp", 9), E_FAIL);
    }
    EXPECT_EQ(dialogs.asked, std::vector<std::string>{box});
  }
  AnsweringDialogs dialogs(vbYes);
  // S_FALSE is a success code although it is not S_OK. The service would answer Yes, so a box
  // shown by mistake would throw here.
  EXPECT_EQ(hrCheck(S_FALSE, "Open()", "/src/Unit.cpp", 9), S_FALSE);
  EXPECT_TRUE(dialogs.asked.empty());
}

}  // namespace
