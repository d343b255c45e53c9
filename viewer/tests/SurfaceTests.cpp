#include <gtest/gtest.h>

#include "Surface.h"
#include "ViewCtlObject.h"
#include "ViewModes.h"
#include "ViewerTest.h"
#include "ui/Twips.h"

namespace viewer::test {
namespace {

class SurfaceTest : public ViewerTest {
 protected:
  SurfaceTest() : viewer(makeViewer()) {}
  ViewCtlObject& object() { return *static_cast<ViewCtlObject*>(viewer.get()); }
  Surface& surface() { return *object().surface(); }
  bool checked(const char* band, const char* tool) { return surface().toolbar().band(band)->tool(tool)->isChecked(); }

  com::ComPtr<_ViewCtl> viewer;
};

TEST_F(SurfaceTest, LayoutFollowsTheTwoThousandTwipRule) {
  surface().show();
  const int least = ui::twipsToPixels(2000);
  surface().resize(least - 10, least + 400);
  QApplication::processEvents();
  const int top = surface().toolbar().height();
  EXPECT_GT(top, 0);
  EXPECT_EQ(surface().graph1().pos(), QPoint(0, top));
  surface().resize(least + 100, top + least + 50);
  QApplication::processEvents();
  EXPECT_EQ(surface().graph1().geometry(), QRect(ui::twipsToPixels(50), top, least + 100, least + 50));
  EXPECT_EQ(surface().depthChart().size(), surface().graph1().size());
  EXPECT_FALSE(surface().depthChart().isVisible());
}

TEST_F(SurfaceTest, DeliveredToolbarAndMenus) {
  EXPECT_TRUE(checked("mnuGBand", "mnuMarkers"));
  EXPECT_TRUE(checked("mnuGBand", "mnuZoom"));
  EXPECT_EQ(object().viewModes().mode(), "Z");
  EXPECT_FALSE(surface().toolbar().band("mnuTools")->isVisibleTo(&surface()));
  EXPECT_EQ(surface().toolbar().band("mnuGBand")->tool("mnucopy")->caption(), "C&opy");
  EXPECT_NE(surface().toolbar().tool("mnuDocName"), nullptr);
  EXPECT_EQ(surface().pop1().count(), 1);
  EXPECT_EQ(surface().dpPop().count(), 2);
  EXPECT_EQ(surface().dpPop().item(1)->text(), "Toggle Depth Profile");
}

struct ModeCase {
  const char* name;
  std::vector<std::string> codes;
  std::string mode;
  std::vector<std::pair<const char*, const char*>> checkedTools;
  bool showSetUp;
};

class ViewModeStandIn : public SurfaceTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ViewModeStandIn, KeepsModeAndChecks) {
  // A dispatcher of its own on the control's toolbar, whose zoom tool the control's checked.
  surface().toolbar().band("mnuGBand")->tool("mnuZoom")->setChecked(false);
  ViewModes modes;
  modes.setToolbar(&surface().toolbar());
  bool showSetUp = true;
  for (const std::string& code : GetParam().codes) modes.setViewMode(code, showSetUp);
  EXPECT_EQ(modes.mode(), GetParam().mode);
  EXPECT_EQ(showSetUp, GetParam().showSetUp);
  int count = 0;
  for (const char* band : {"mnuGBand", "mnuTools"})
    for (ui::Tool* tool : surface().toolbar().band(band)->tools())
      if (tool->isChecked() && tool->name() != "mnuMarkers") ++count;
  EXPECT_EQ(count, static_cast<int>(GetParam().checkedTools.size()));
  for (auto [band, tool] : GetParam().checkedTools) EXPECT_TRUE(checked(band, tool)) << tool;
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ViewModeStandIn,
    ::testing::Values(
        ModeCase{"Area", {"A"}, "A", {{"mnuGBand", "mnuArea"}}, true},
        ModeCase{"PeakAfterArea", {"A", "P"}, "P", {{"mnuGBand", "mnuPeak"}}, true},
        ModeCase{"DoItReentersTool", {"S", "DO"}, "S", {{"mnuTools", "mnuSmooth"}, {"mnuTools", "mnuDoit"}}, false},
        ModeCase{"DoItAfterZoom", {"DO"}, "DO", {{"mnuTools", "mnuDoit"}}, false},
        ModeCase{"SetUp", {"AS", "SU"}, "NO", {{"mnuTools", "mnuShoSetUp"}}, true},
        ModeCase{"Unknown", {"P", "XX"}, "", {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace viewer::test
