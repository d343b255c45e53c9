/*
 * Opens a popup menu over an owner window, clicks its items with the mouse and checks the index it
 * reports. The other tests cover the tags, check marks and bounds that go with the same indexes,
 * which start at 0.
 */
#include <QSignalSpy>
#include <QTest>

#include "uitesting/UiTest.h"
#include "ui/PopupMenu.h"

namespace ui {
namespace {

class PopupMenuTest : public testing::UiTest {
 protected:
  PopupMenuTest() : menu(&owner) {
    owner.setGeometry(40, 30, 400, 300);
    owner.show();
    menu.addItem("Delete");
    menu.addItem("ReCalc");
    menu.addItem("Save Layout");
  }

  QWidget owner;
  PopupMenu menu;
};

TEST_F(PopupMenuTest, ShownAtTwipsLandsOnThePixelAndReportsTheItemIndex) {
  QSignalSpy chosen(&menu, &PopupMenu::chosen);
  // At 15 twips to a pixel, 1500 and 750 become 100 and 50, measured from the owner's corner.
  menu.showAt(&owner, 1500, 750);
  // The click needs the item's place on screen, so the menu must be exposed first.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));

  EXPECT_EQ(menu.pos(), owner.mapToGlobal(QPoint(100, 50)));
  QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(menu.item(1)).center());

  ASSERT_EQ(chosen.size(), 1);
  EXPECT_EQ(chosen[0][0].toInt(), 1);
}

TEST_F(PopupMenuTest, DisabledItemIsNotChosen) {
  QSignalSpy chosen(&menu, &PopupMenu::chosen);
  menu.item(0)->setEnabled(false);
  menu.showAt(&owner, 0, 0);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
  QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(menu.item(0)).center());
  EXPECT_EQ(chosen.size(), 0);
  // Nothing was chosen, so the test closes the menu itself.
  menu.close();
}

TEST_F(PopupMenuTest, ItemsKeepTagsAndCheckMarksByIndex) {
  menu.setTag(2, "box 7");
  menu.item(2)->setCheckable(true);
  menu.item(2)->setChecked(true);
  EXPECT_EQ(menu.tag(2), "box 7");
  EXPECT_EQ(menu.tag(0), "");
  EXPECT_TRUE(menu.item(2)->isChecked());
  EXPECT_EQ(menu.count(), 3);
}

TEST_F(PopupMenuTest, IndexOutsideTheItemsIsRefused) {
  // With three items, 3 is the first index past the end.
  EXPECT_THROW(menu.item(3), std::out_of_range);
  EXPECT_THROW(menu.tag(-1), std::out_of_range);
}

}  // namespace
}  // namespace ui
