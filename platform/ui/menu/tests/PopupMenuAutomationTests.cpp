/*
 * Drives a two-item pop-up menu through its COM object by name, as an outside component would, and
 * checks the effect on the real widget. The fixture builds the menu and its object; a test that
 * needs events first calls follow(), which subscribes a sink that records the chosen indexes. The
 * last test deletes the menu while its object is still held.
 */
#include <QTest>
#include <vector>

#include "uitesting/UiTest.h"
#include "ui/PopupMenuAutomation.h"

namespace ui {
namespace {

using com::callMethod;
using com::getProperty;
using com::Variant;

class ClickSink : public com::Object<com::Dual<_IPopMenuEvents>> {
 public:
  HRESULT Click(LONG index) override {
    chosen.push_back(index);
    return S_OK;
  }
  std::vector<LONG> chosen;
};

class PopupMenuAutomationTest : public testing::UiTest {
 protected:
  PopupMenuAutomationTest() : menu(new PopupMenu(&owner)), object(popupMenuAutomation(menu)) {
    owner.setGeometry(40, 30, 400, 300);
    owner.show();
    menu->addItem("Show Depth Profile Viewer");
    menu->addItem("Toggle Depth Profile");
  }
  // Subscribes through the standard connection point interfaces. The cookie is dropped because no
  // test unsubscribes. It must run before the click, since the sink only records events fired
  // after Advise.
  void follow() {
    com::ComPtr<IConnectionPoint> point;
    COM_CHECK(object.query<IConnectionPointContainer>()->FindConnectionPoint(DIID__IPopMenuEvents, point.out()));
    DWORD cookie = 0;
    COM_CHECK(point->Advise(static_cast<_IPopMenuEvents*>(sink.get()), &cookie));
  }

  // Members are built in this order: owner must exist to be the menu's parent, and menu before the
  // object that wraps it.
  QWidget owner;
  PopupMenu* menu;
  com::ComPtr<IPopMenu> object;
  com::ComPtr<ClickSink> sink = com::make<ClickSink>();
};

TEST_F(PopupMenuAutomationTest, ItemsByIndexAsTheMenuShowsThem) {
  IDispatch* named = object.get();
  EXPECT_EQ(getProperty(named, "Count").toLong(), 2);
  EXPECT_EQ(getProperty(named, "ItemCaption", {Variant(1)}).toString(), "Toggle Depth Profile");
  // An indexed property put passes the index first and the new value last.
  com::invokeByName(named, "ItemEnabled", DISPATCH_PROPERTYPUT, {Variant(0), Variant(false)});
  com::invokeByName(named, "ItemChecked", DISPATCH_PROPERTYPUT, {Variant(1), Variant(true)});
  EXPECT_FALSE(menu->item(0)->isEnabled());
  EXPECT_TRUE(menu->item(1)->isChecked());
  EXPECT_TRUE(getProperty(named, "ItemChecked", {Variant(1)}).toBool());
  // With two items the last valid index is 1, so 2 is the first one out of range.
  EXPECT_THROW(getProperty(named, "ItemCaption", {Variant(2)}), com::ComError);
  EXPECT_EQ(popupMenuOf(named), menu);
}

TEST_F(PopupMenuAutomationTest, ShownAtTwipsAndTheChosenItemIsReported) {
  follow();
  callMethod(object.get(), "PopUp", {Variant(1500), Variant(750)});
  // PopUp returns while the menu is still open, so the test waits for the window before it clicks
  // in it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  // At 15 twips to a pixel, 1500 and 750 become 100 and 50, counted from the owner's top left
  // corner.
  EXPECT_EQ(menu->pos(), owner.mapToGlobal(QPoint(100, 50)));
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->item(1)).center());
  EXPECT_EQ(sink->chosen, std::vector<LONG>{1});
}

TEST_F(PopupMenuAutomationTest, MenuGoneFailsTheCallsAndIsNoMenu) {
  // Deleting a child also takes it off its parent's list, so owner does not delete the menu a
  // second time.
  delete menu;
  EXPECT_THROW(getProperty(object.get(), "Count"), com::ComError);
  EXPECT_EQ(popupMenuOf(object.get()), nullptr);
  EXPECT_EQ(popupMenuOf(nullptr), nullptr);
}

}  // namespace
}  // namespace ui
