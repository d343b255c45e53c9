// Every window of the joystick program on the simulated stage: none shows a text cut, and none
// lies partly outside a 1280 x 800 screen. The windows are the program's list of its forms.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "helmrigtesting/SimulatedStage.h"
#include "helmrigwindow/HelmrigForms.h"
#include "testing/TempMachineRoot.h"
#include "uitesting/FormCheck.h"
#include "uitesting/UiTest.h"

namespace {

class HelmrigFormsTest : public ui::testing::UiTest {
 protected:
  HelmrigFormsTest() { clock.advance(1000); }

  testing::TempMachineRoot root;
  helmrig::testing::SimulatedStage stage;
};

TEST_F(HelmrigFormsTest, EveryFormShowsItsWholeTextsOnTheScreen) {
  const ui::FormList forms = helmrig::helmrigForms(stage.backend);
  EXPECT_THAT(ui::testing::names(forms), ::testing::IsSupersetOf({"JoystickForm", "TSetupDlgForm", "TCloseQueryDlg"}));
  EXPECT_EQ(ui::testing::unreadableForms(forms), std::vector<std::string>{});
}

}  // namespace
