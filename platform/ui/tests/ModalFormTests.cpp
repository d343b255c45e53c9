/*
 * Runs a modal form to its end in several ways and checks the result ShowModal returns. The script
 * acts while the form is open, so each expectation is queued before the blocking call.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <functional>

#include "uitesting/UiTest.h"
#include "ui/ModalForm.h"

namespace {

using ui::testing::UiTest;

class ModalFormTest : public UiTest {};

TEST_F(ModalFormTest, ShowModalGivesTheResultTheDialogEndsWith) {
  const struct {
    const char* how;
    std::function<void(ui::ModalForm&)> end;
    int result;
  } cases[] = {
      {"done", [](ui::ModalForm& form) { form.done(ui::mrOK); }, ui::mrOK},
      {"close box", [](ui::ModalForm& form) { form.close(); }, ui::mrCancel},
      {"Esc", [](ui::ModalForm& form) { QTest::keyClick(&form, Qt::Key_Escape); }, ui::mrCancel},
  };
  for (const auto& c : cases) {
    ui::ModalForm form(nullptr, "AskForm", "Ask");
    // The form is expected by its name in lower case, as names match without case.
    script.expectForm("askform", [&](ui::ModalDialog& shown) {
      EXPECT_EQ(&shown, static_cast<ui::ModalDialog*>(&form));
      EXPECT_TRUE(shown.isShown());
      EXPECT_EQ(form.windowTitle(), "Ask");
      c.end(form);
    });
    EXPECT_EQ(form.ShowModal(), c.result) << c.how;
    EXPECT_FALSE(form.isShown()) << c.how;
  }
}

}  // namespace
