#include <gtest/gtest.h>

#include "Surface.h"
#include "ViewCtlObject.h"
#include "ViewerTest.h"
#include "chart/Automation.h"
#include "chart/Chart.h"
#include "ui/Form.h"
#include "ui/Forms.h"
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
  EXPECT_EQ(object().viewModeLogic().mode(), "Z");
  EXPECT_FALSE(surface().toolbar().band("mnuTools")->isVisibleTo(&surface()));
  EXPECT_EQ(surface().toolbar().band("mnuGBand")->tool("mnucopy")->caption(), "C&opy");
  EXPECT_NE(surface().toolbar().tool("mnuDocName"), nullptr);
  EXPECT_EQ(surface().pop1().count(), 1);
  EXPECT_EQ(surface().dpPop().count(), 2);
  EXPECT_EQ(surface().dpPop().item(1)->text(), "Toggle Depth Profile");
}

}  // namespace
}  // namespace viewer::test

namespace viewer::test {
namespace {

TEST_F(SurfaceTest, PopUpMenusAreObjectsByName) {
  struct MenuCase {
    const char* member;
    std::vector<std::string> captions;
  };
  for (const MenuCase& c :
       {MenuCase{"Popx1", {"Change Color"}}, MenuCase{"Popx2", {"Show Depth Profile Viewer", "Toggle Depth Profile"}},
        MenuCase{"popSetSpecs",
                 {"Primary: the Ticked Spectrum", "Secondary: the Current Spectrum", "",
                  "Show Primary and Secondary Only\tF5", "", "Align at Two Points\tF6", "Shift\tShift+X",
                  "Offset\tShift+Y", "Scale\tShift+A", "", "Do It\tF10"}}}) {
    auto menu = objectOf(viewer.get(), c.member);
    ASSERT_TRUE(menu) << c.member;
    EXPECT_EQ(objectOf(viewer.get(), c.member), menu) << c.member;
    ASSERT_EQ(getProperty(menu.get(), "Count").toLong(), static_cast<long>(c.captions.size())) << c.member;
    for (std::size_t i = 0; i < c.captions.size(); ++i)
      EXPECT_EQ(getProperty(menu.get(), "ItemCaption", {Variant(static_cast<LONG>(i))}).toString(), c.captions[i]);
  }
}

TEST_F(SurfaceTest, HostedPopUpMenuMustBeAMenu) {
  auto menu = objectOf(viewer.get(), "Popx2");
  EXPECT_NO_THROW(com::invokeByName(viewer.get(), "miPopMenu", DISPATCH_PROPERTYPUTREF, {Variant(menu.get())}));
  auto chart = objectOf(viewer.get(), "miGSControl");
  EXPECT_THROW(com::invokeByName(viewer.get(), "miPopMenu", DISPATCH_PROPERTYPUTREF, {Variant(chart.get())}),
               com::ComError);
}

TEST_F(SurfaceTest, AnotherChartBecomesTheFollowedOne) {
  auto own = objectOf(viewer.get(), "miGSControl");
  EXPECT_EQ(objectOf(viewer.get(), "miGSControl"), own);
  auto other = std::make_shared<chart::Chart>();
  auto otherObject = com::ComPtr<IDispatch>(chart::chartAutomation(other));
  com::invokeByName(viewer.get(), "miGSControl", DISPATCH_PROPERTYPUTREF, {Variant(otherObject.get())});
  EXPECT_EQ(objectOf(viewer.get(), "miGSControl"), otherObject);
  // A pointer move over the followed chart repaints it.
  int repaints = 0;
  other->setRepaintRequest([&] { ++repaints; });
  other->mouseMove(0, {10, 10});
  EXPECT_GT(repaints, 0);
  other->setRepaintRequest(nullptr);
  auto menu = objectOf(viewer.get(), "Popx1");
  EXPECT_THROW(com::invokeByName(viewer.get(), "miGSControl", DISPATCH_PROPERTYPUTREF, {Variant(menu.get())}),
               com::ComError);
  EXPECT_EQ(objectOf(viewer.get(), "miGSControl"), otherObject);
}

TEST_F(SurfaceTest, PreviewerShowsTheSpectrumChart) {
  EXPECT_EQ(object().previewer().chart().get(), &object().spectrumChart());
  bool shown = false;
  dialogs.expectForm("Vorn Previewer", [&](ui::ModalDialog& preview) {
    shown = preview.isShown();
    preview.hide();
  });
  object().previewer().show(QSize(400, 300));
  EXPECT_TRUE(shown);
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(SurfaceTest, ClearUnloadsTheElementListAndReturnsToZoomMode) {
  std::string area = "A";
  object().viewModeLogic().switchTo(area);
  ASSERT_TRUE(checked("mnuGBand", "mnuArea"));
  ASSERT_TRUE(ui::isFormLoaded("frmElementList"));
  callMethod(viewer.get(), "Clear");
  EXPECT_FALSE(ui::isFormLoaded("frmElementList"));
  EXPECT_EQ(object().viewModeLogic().mode(), "Z");
  EXPECT_TRUE(checked("mnuGBand", "mnuZoom"));
  EXPECT_FALSE(checked("mnuGBand", "mnuArea"));
}

struct SetCase {
  const char* name;
  std::vector<std::pair<char, short>> steps;  // 't'ake expecting the number, 'g'ive back, 'r'eset, 'h'ard reset
};

class GraphSetNumbers : public SurfaceTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(GraphSetNumbers, HandedOutAndTakenBack) {
  for (auto [step, number] : GetParam().steps) {
    if (step == 't') {
      EXPECT_EQ(callMethod(viewer.get(), "GetGraphArray").toLong(), number);
    } else if (step == 'g') {
      Variant set(number);
      callMethod(viewer.get(), "ReturnGraphArray", {Variant::byRef(&set)});
    } else {
      callMethod(viewer.get(), step == 'r' ? "ResetGraphArray" : "HardReset");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, GraphSetNumbers,
    ::testing::Values(SetCase{"FirstOneThenMore", {{'t', 1}, {'t', 2}, {'t', 3}}},
                      SetCase{"FreedNumberFirst", {{'t', 1}, {'t', 2}, {'t', 3}, {'g', 2}, {'t', 2}, {'t', 4}}},
                      SetCase{"HighestGoes", {{'t', 1}, {'t', 2}, {'g', 2}, {'t', 2}}},
                      SetCase{"OnlySetIsFreeAgain", {{'t', 1}, {'g', 1}, {'t', 1}, {'t', 2}}},
                      SetCase{"ResetForgetsFreeNumbers", {{'t', 1}, {'t', 2}, {'t', 3}, {'g', 1}, {'r', 0}, {'t', 2}}},
                      SetCase{"HardResetKeepsFreeNumbers",
                              {{'t', 1}, {'t', 2}, {'t', 3}, {'g', 1}, {'h', 0}, {'t', 1}, {'t', 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace viewer::test
