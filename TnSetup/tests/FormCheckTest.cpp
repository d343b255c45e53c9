// Every window of the setup library, each page shown in turn: none shows a text cut, and none
// lies partly outside a 1280 x 800 screen. The windows are the library's list of its forms.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SetupFixture.h"
#include "SetupForms.h"
#include "uitesting/FormCheck.h"

namespace setup_test {
namespace {

TEST_F(SetupTest, EveryFormShowsItsWholeTextsOnTheScreen) {
  const ui::FormList forms = setup::setupForms();
  EXPECT_THAT(ui::testing::names(forms), ::testing::Contains("TSpControllerForm"));
  EXPECT_EQ(ui::testing::unreadableForms(forms), std::vector<std::string>{});
}

}  // namespace
}  // namespace setup_test
