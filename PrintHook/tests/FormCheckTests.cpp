// Every window of the print layout designer on a viewer's chart and a composition control: none
// shows a text cut, and none lies partly outside a 1280 x 800 screen. The windows are the
// library's list of its forms.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "HookFixture.h"
#include "LayoutorForms.h"
#include "chart/Automation.h"
#include "uitesting/FormCheck.h"

namespace layoutor {
namespace {

class LayoutorForms : public test::HookFixture {
 protected:
  LayoutorForms() : HookFixture(chart::chartAutomation(std::make_shared<chart::Chart>()), 4) {
    viewer->answer("ExperimentName", "C 1s");
  }
};

TEST_F(LayoutorForms, EveryFormShowsItsWholeTextsOnTheScreen) {
  const ui::FormList forms = layoutorForms(viewerRef, comptblRef);
  EXPECT_THAT(ui::testing::names(forms),
              ::testing::IsSupersetOf({"TForm1", "TPagesDlg", "ChartEditor", "DesignerDialog"}));
  EXPECT_EQ(ui::testing::unreadableForms(forms), std::vector<std::string>{});
}

}  // namespace
}  // namespace layoutor
