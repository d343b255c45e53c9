// The main window and every form the program defines, opened on a project: none shows a text
// cut, and none lies partly outside a 1280 x 800 screen. The forms are the program's registry.
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>

#include "AnalysisTest.h"
#include "frmDocSaveAs.h"
#include "ui/Form.h"
#include "ui/Forms.h"
#include "uitesting/FormCheck.h"

namespace analysis::test {
namespace {

using Texts = std::vector<std::string>;

// The page a quick print draws: never shown as a window, so only its texts count.
constexpr const char* kPrintPage = "frmqprint";

void expectReadable(QWidget& window, bool onScreen = true) {
  window.show();
  QApplication::processEvents();
  if (onScreen) {
    EXPECT_EQ(ui::testing::unreadable(window), Texts{});
  } else {
    EXPECT_EQ(ui::testing::cutTexts(window), Texts{});
  }
}

TEST_F(AnalysisTest, TheMainWindowAndEveryFormShowTheirWholeTextsOnTheScreen) {
  frmPlotwise& main = start(project("demo.mdb", true));
  ASSERT_TRUE(started);
  // As the program shows it: the whole screen, its frame included.
  main.show();
  main.resize(QSize(1280, 800) - (main.frameGeometry().size() - main.size()));
  main.move(0, 0);
  {
    SCOPED_TRACE("frmPlotwise");
    expectReadable(main);
  }
  const std::vector<std::string> names = ui::forms().names();
  for (const char* known : {"frmqprint", "frmqprntdlg"})
    EXPECT_NE(std::find(names.begin(), names.end(), known), names.end()) << known << " is in the registry";
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ui::Form& form = ui::forms().load(name);
    expectReadable(form, name != kPrintPage);
    delete &form;
  }
  SCOPED_TRACE("frmDocSaveAs");
  frmDocSaveAs saveAs(&main);
  expectReadable(saveAs);
}

}  // namespace
}  // namespace analysis::test
