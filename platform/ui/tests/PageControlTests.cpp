/*
 * Checks a page control whose tabs are hidden, so that code alone chooses the page. The fixture
 * shows two labels as pages, and the tests look at their visibility, size and reaction to keys.
 */
#include <QLabel>
#include <QTabBar>
#include <QTest>

#include "uitesting/UiTest.h"
#include "ui/PageControl.h"

namespace ui {
namespace {

class PageControlTest : public testing::UiTest {
 protected:
  PageControlTest() {
    pages.addTab(help, "Edit Peaks");
    pages.addTab(table, "Peak Table");
    pages.resize(400, 200);
    pages.setTabsVisible(false);
    pages.show();
  }

  PageControl pages;
  QLabel* help = new QLabel("Peak Fit -- Edit Peaks");
  QLabel* table = new QLabel("Peaks");
};

TEST_F(PageControlTest, HiddenTabsLeaveTheWholeControlToThePageChosenInCode) {
  EXPECT_FALSE(pages.tabsVisible());
  EXPECT_FALSE(pages.findChild<QTabBar*>()->isVisible());
  EXPECT_TRUE(help->isVisible());
  // Ten pixels are allowed for the frame.
  EXPECT_GE(help->height(), pages.height() - 10);

  pages.setCurrentWidget(table);
  EXPECT_TRUE(table->isVisible());
  EXPECT_FALSE(help->isVisible());
}

TEST_F(PageControlTest, KeysOfAPersonDoNotTurnHiddenTabs) {
  // A label takes no focus by default and would not get the key.
  help->setFocusPolicy(Qt::StrongFocus);
  help->setFocus();
  QTest::keyClick(help, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(pages.currentWidget(), help);

  // The same key turns the page once the tabs are visible.
  pages.setTabsVisible(true);
  QTest::keyClick(help, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(pages.currentWidget(), table);
}

}  // namespace
}  // namespace ui
