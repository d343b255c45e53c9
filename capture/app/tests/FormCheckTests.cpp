// Every form the program defines, opened as the program opens it: none shows a text cut, and
// none lies partly outside a 1280 x 800 screen. The forms are the program's registry of forms.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>

#include "WindowTest.h"
#include "ui/Form.h"
#include "uitesting/FormCheck.h"

namespace vorncap::test {
namespace {

using Texts = std::vector<std::string>;

TEST_F(WindowTest, EveryFormOfTheProgramShowsItsWholeTextsOnTheScreen) {
  const std::string project = newProject("demo.mdb");
  MoldedMain* window = start();
  ASSERT_TRUE(window);
  window->show();
  window->LoadProject(project);
  const std::vector<std::string> names = ui::forms().names();
  for (const char* known : {"moldedmain", "frmsetupmotors", "linecolors", "frmmotion", "frmvorncontrolpnl"})
    EXPECT_NE(std::find(names.begin(), names.end(), known), names.end()) << known << " is in the registry";
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ui::Form* form = nullptr;
    try {
      form = &ui::forms().load(name);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    form->show();
    QApplication::processEvents();
    EXPECT_EQ(ui::testing::unreadable(*form), Texts{});
    if (form != window) delete form;
  }
}

}  // namespace
}  // namespace vorncap::test
