// Every window of the import utility on a folder of data files: none shows a text cut, and none
// lies partly outside a 1280 x 800 screen. The windows are the program's list of its forms.
#include <gmock/gmock.h>

#include "LegacinForms.h"
#include "LegacinTestSupport.h"
#include "uitesting/FormCheck.h"

namespace legacin::test {
namespace {

TEST_F(LegacinTest, EveryFormShowsItsWholeTextsOnTheScreen) {
  copySample("sample.mrs");
  newDatabase("projects.mdb");
  const ui::FormList forms = legacinForms(files());
  EXPECT_THAT(ui::testing::names(forms), ::testing::IsSupersetOf({"MainForm", "MdbSelectDlg"}));
  EXPECT_EQ(ui::testing::unreadableForms(forms), std::vector<std::string>{});
}

}  // namespace
}  // namespace legacin::test
