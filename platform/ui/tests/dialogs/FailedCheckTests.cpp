/*
 * Checks what follows a failed check: with a scripted box, Yes throws std::runtime_error while No
 * and Cancel return; with no script to answer, it throws; and a replaced policy decides in place
 * of the box.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "ui/FailedCheck.h"
#include "ui/ScriptedDialogs.h"

namespace {

using namespace ui;

TEST(FailedCheck, TheBoxAsksAndItsAnswerDecides) {
  const struct {
    MsgBoxResult answer;
    bool stops;
  } cases[] = {{vbYes, true}, {vbNo, false}, {vbCancel, false}};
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
  // The lambda refers to the local asked, so the old policy must be back before the test ends, or
  // a later failed check would write to a dead string.
  setFailedCheckPolicy(previous);
  EXPECT_NE(asked.find("value == 4 @ "), std::string::npos);
  EXPECT_NE(asked.find("FailedCheckTests.cpp/"), std::string::npos);
}

}  // namespace
