/*
 * Checks when a tab strip fires click: on selection from code, even of the tab already selected,
 * and on a mouse click that no changing listener refuses. Tab indices start at 0.
 */
#include <QSignalSpy>
#include <QTest>

#include "uitesting/UiTest.h"
#include "ui/TabStrip.h"

namespace ui {
namespace {

class TabStripTest : public testing::UiTest {
 protected:
  TabStripTest() {
    for (const char* page : {"Acquisition", "Configuration", "V1 Curves"}) tabs.addTab(page);
    QObject::connect(&tabs, &TabStrip::click, [this] { clicks.push_back(tabs.selected()); });
    tabs.show();
  }

  TabStrip tabs;
  std::vector<int> clicks;
};

TEST_F(TabStripTest, SelectionFromCodeFiresClickAtOnce) {
  tabs.select(2);
  EXPECT_EQ(clicks, std::vector<int>{2});
  tabs.select(2);
  EXPECT_EQ(clicks, (std::vector<int>{2, 2}));
}

TEST_F(TabStripTest, RefusedChangeKeepsThePageAndFiresNoClick) {
  tabs.select(2);
  // Drops the entry left by select(2), so an empty list later proves the refused click fired
  // nothing.
  clicks.clear();
  std::vector<std::pair<int, int>> asked;
  QObject::connect(&tabs, &TabStrip::changing, [&](int from, int to, bool& allow) {
    asked.emplace_back(from, to);
    // The answer goes back to the strip through the reference; here it refuses a move away from
    // tab 2.
    allow = from != 2;
  });

  QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(0).center());

  EXPECT_EQ(tabs.selected(), 2);
  EXPECT_TRUE(clicks.empty());
  EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{2, 0}}));
}

TEST_F(TabStripTest, PersonsClickOnAnAllowedTabFiresClick) {
  QTest::mouseClick(&tabs, Qt::LeftButton, {}, tabs.tabRect(1).center());
  EXPECT_EQ(tabs.selected(), 1);
  EXPECT_EQ(clicks, std::vector<int>{1});
}

}  // namespace
}  // namespace ui
