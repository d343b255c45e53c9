/*
 * Checks status panels that are numbered from 1. addPanel returns the new panel's index, which the
 * text and tooltip calls take; the fixture adds two panels, so the next is 3.
 */
#include "uitesting/UiTest.h"
#include "com/ComError.h"
#include "ui/StatusPanels.h"

namespace ui {
namespace {

class StatusPanelsTest : public testing::UiTest {
 protected:
  StatusPanelsTest() {
    bar.addPanel("Ready");
    bar.addPanel();
    bar.show();
  }

  StatusPanels bar;
};

TEST_F(StatusPanelsTest, PanelsAreReachedByIndexFromOne) {
  EXPECT_EQ(bar.addPanel("12:00"), 3);
  bar.setPanelText(2, "CountRate: 1200");

  EXPECT_EQ(bar.panelText(1), "Ready");
  EXPECT_EQ(bar.panelText(2), "CountRate: 1200");
  EXPECT_EQ(bar.panelText(3), "12:00");
}

TEST_F(StatusPanelsTest, APanelKeepsItsToolTip) {
  EXPECT_EQ(bar.addPanel({}, "System Status"), 3);
  EXPECT_EQ(bar.panelToolTip(3), "System Status");
  EXPECT_EQ(bar.panelToolTip(1), "");
}

TEST_F(StatusPanelsTest, IndexOutsideThePanelsIsError35600) {
  // With two panels, 0 and 3 are the nearest indices outside the range.
  for (int index : {0, 3, -1}) {
    try {
      bar.setPanelText(index, "lost");
      // Reached only when setPanelText did not throw.
      ADD_FAILURE() << "index " << index;
    } catch (const com::ComError& e) { EXPECT_EQ(e.vbNumber(), 35600) << "index " << index; }
  }
  EXPECT_EQ(bar.panelText(1), "Ready");
}

}  // namespace
}  // namespace ui
