/*
 * Checks the viewer control's surface from three sides: the widget itself, the C++ object behind
 * the control, and calls by member name as a script makes them. The fixture makes a new viewer for
 * each test, so toolbar ticks, the mode and the graph set numbers start as delivered. Tests that
 * depend on layout run the pending events after a resize and only then read positions. The long
 * tables are compared by position, so their order is part of what is tested. The graph set cases
 * play a list of steps against one viewer, where each answer depends on the steps before it.
 */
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

// The casts hold because makeViewer's control is implemented by ViewCtlObject. The helper for
// ticks follows the band and tool pointers without testing them, so both names must exist.
class SurfaceTest : public ViewerTest {
 protected:
  SurfaceTest() : viewer(makeViewer()) {}
  ViewCtlObject& object() { return *static_cast<ViewCtlObject*>(viewer.get()); }
  Surface& surface() { return *object().surface(); }
  bool checked(const char* band, const char* tool) { return surface().toolbar().band(band)->tool(tool)->isChecked(); }

  com::ComPtr<_ViewCtl> viewer;
};

// Below 2000 twips of width the chart sits at the left edge, right under the toolbar. Above it,
// the chart starts 50 twips in, yet keeps the full width of the surface and takes the height left
// under the toolbar.
TEST_F(SurfaceTest, LayoutFollowsTheTwoThousandTwipRule) {
  surface().show();
  // At 96 dots per inch 2000 twips are about 133 pixels, so the widths tried are about 123 and
  // 233. Computing the limit keeps the test right at other resolutions.
  const int least = ui::twipsToPixels(2000);
  surface().resize(least - 10, least + 400);
  QApplication::processEvents();
  // Read once and used again after the second resize, so the test also expects the toolbar to have
  // the same height at both widths.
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
  // The surface is not shown in this test, so isVisible would be false for any band. isVisibleTo
  // asks whether the band would appear if the surface did.
  EXPECT_FALSE(surface().toolbar().band("mnuTools")->isVisibleTo(&surface()));
  // The tool is named mnuCopy; finding it as "mnucopy" shows that the lookup ignores case.
  EXPECT_EQ(surface().toolbar().band("mnuGBand")->tool("mnucopy")->caption(), "C&opy");
  EXPECT_NE(surface().toolbar().tool("mnuDocName"), nullptr);
  EXPECT_EQ(surface().pop1().count(), 1);
  EXPECT_EQ(surface().dpPop().count(), 2);
  EXPECT_EQ(surface().dpPop().item(1)->text(), "Toggle Depth Profile");
}

// The layout is compared twice, through the C++ bands and through the script objects. Captions and
// tips must match exactly, tool names apart from case. An empty tip in the table leaves the tip
// unchecked.
TEST_F(SurfaceTest, TheToolbarLayoutBandByBand) {
  struct ToolCase {
    const char* name;
    const char* caption;
    const char* tip;
  };
  struct BandCase {
    const char* name;
    const char* caption;
    std::vector<ToolCase> tools;
  };
  // Bands and tools are matched by index, so a new tool needs its row at the same place here as on
  // the toolbar.
  const std::vector<BandCase> bands{
      {"mnuGBand",
       "Graphic Band",
       {{"mnuZoom", "Normal", "Normal View, zoom and pan mode."},
        {"mnuArea", "Area", "Perform an area measurement"},
        {"mnuPeak", "Peak", "Perform a peak fit"},
        {"mnuAutoFind", "Auto &Find", "Auto find and measure peaks in the current scan."},
        {"mnuToolM", "&Tools", "Display the spectra toolkit"},
        {"mnuTxtSpec", "Text To Spectrum", "Add text to a spectrum"},
        {"mnuCToggle", "", "Toggle between spectrum and depth profile displays"},
        {"mnuEdit", "Edit", ""},
        {"mnuCopy", "C&opy", "Copy the current graphic to the clip board."},
        {"MnuColor", "Color", "Change the current line color."},
        {"MnuPrint", "Print", "Print the current graphic."},
        {"mnuPref", "Pre&f", "Change the user preferences."},
        {"mnuMarkers", "Markers", "Turn on and off Markers"},
        {"mnuZoomMode", "Zoom", ""}}},
      {"mnuAreaText",
       " Text Properties",
       {{"mnuTextCaption", "", ""},
        {"mnuColor", "", ""},
        {"mnuAngle", "", ""},
        {"mnuFont", "", ""},
        {"mnuPitch", "", ""},
        {"mnuEffects", "", ""},
        {"mnucTPClose", "", ""}}},
      {"mnuElementList", "Element List", {{"mnuUnKnown", "Unknown", ""}, {"mnuEdone", "Done", ""}}},
      {"mnuPeakPopUp",
       "Peak Mode",
       {{"mnuThirdLine", "Add Third Line", "Adds a line that can be used to specify a  middle point for peaks."}}},
      {"mnuTools",
       "Tools",
       {{"mnuAdd", "Add", "Add one spectrum to another"},
        {"mnuSubtract", "Subtract", "Subtract one spectrum from another."},
        {"mnuSmooth", "Smooth", "Smooth a spectrum"},
        {"mnuIntegrate", "Integrate", "Integrate a spectrum"},
        {"mnuDifferentiate", "Differentiate", "Differentiate a spectrum"},
        {"mnuSubSat", "Satellite Subtract", "Sub Satellites from a spectrum."},
        {"mnuDoit", ">DoIt", "Upon Selection of tool the operation will be performed without display of set up menu."},
        {"mnuShoSetUp", "w/SetUp",
         "Upon Selection of tool a Setup menu will be shown before operation is performed."}}}};
  const ui::ToolBands& bar = surface().toolbar();
  // ASSERT rather than EXPECT, here and for the tools of each band: the loops index both lists
  // together, and a shorter one would be read past its end.
  ASSERT_EQ(bar.bands().size(), bands.size());
  const com::ComPtr<IDispatch> script(objectOf(viewer.get(), "MDocBar"));
  for (std::size_t b = 0; b < bands.size(); ++b) {
    const BandCase& band = bands[b];
    EXPECT_EQ(bar.bands()[b]->name().toStdString(), band.name);
    EXPECT_EQ(bar.bands()[b]->caption().toStdString(), band.caption);
    const auto tools = bar.bands()[b]->tools();
    ASSERT_EQ(tools.size(), band.tools.size()) << band.name;
    for (std::size_t t = 0; t < tools.size(); ++t) {
      const ToolCase& tool = band.tools[t];
      EXPECT_TRUE(tools[t]->name().compare(tool.name, Qt::CaseInsensitive) == 0) << tool.name;
      EXPECT_EQ(tools[t]->caption().toStdString(), tool.caption) << tool.name;
      // Without a tip of its own a tool shows its caption.
      if (*tool.tip) { EXPECT_EQ(tools[t]->tip().toStdString(), tool.tip) << tool.name; }
      // A script client finds it by names in another case, filed under the control's category.
      auto found =
          objectOf(objectOf(script.get(), "Bands", {Variant(QString(band.name).toUpper().toStdString())}).get(),
                   "Tools", {Variant(QString(tool.name).toLower().toStdString())});
      EXPECT_EQ(getProperty(found.get(), "Caption").toString(), tool.caption) << tool.name;
      EXPECT_EQ(getProperty(found.get(), "Category").toString(), "Graph Controls") << tool.name;
    }
  }
  // These tools are looked up in the bar's own Tools collection, not through a band.
  for (const char* loose : {"mnuDocName", "mnuDocDesc", "mnuTxtGraph"})
    EXPECT_EQ(getProperty(objectOf(script.get(), "Tools", {Variant(loose)}).get(), "Category").toString(),
              "Graph Controls")
        << loose;
}

}  // namespace
}  // namespace viewer::test

namespace viewer::test {
namespace {

// An empty caption still counts as an item, so popSetSpecs has 11. The text after a tab is the
// shortcut shown beside the caption. Asking for the menu twice must give the same object, so a
// script can compare or keep it.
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

// A put by reference is what a script's Set statement makes. The chart is a valid object too, so
// its refusal shows that the kind of object is tested and not just its presence.
TEST_F(SurfaceTest, HostedPopUpMenuMustBeAMenu) {
  auto menu = objectOf(viewer.get(), "Popx2");
  EXPECT_NO_THROW(com::invokeByName(viewer.get(), "miPopMenu", DISPATCH_PROPERTYPUTREF, {Variant(menu.get())}));
  auto chart = objectOf(viewer.get(), "miGSControl");
  EXPECT_THROW(com::invokeByName(viewer.get(), "miPopMenu", DISPATCH_PROPERTYPUTREF, {Variant(chart.get())}),
               com::ComError);
}

// Reading the member back must give the very object that was set, not a new wrapper around the
// same chart. After a refused assignment the chart followed before stays in place.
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
  // The callback refers to a local counter, and the viewer can hold the chart after this test body
  // ends, so the callback is taken off while the counter still exists.
  other->setRepaintRequest(nullptr);
  auto menu = objectOf(viewer.get(), "Popx1");
  EXPECT_THROW(com::invokeByName(viewer.get(), "miGSControl", DISPATCH_PROPERTYPUTREF, {Variant(menu.get())}),
               com::ComError);
  EXPECT_EQ(objectOf(viewer.get(), "miGSControl"), otherObject);
}

TEST_F(SurfaceTest, PreviewerShowsTheSpectrumChart) {
  EXPECT_EQ(object().previewer().chart().get(), &object().spectrumChart());
  bool shown = false;
  // The handler is queued before show, because it has to act while the preview is up. It notes
  // that the form is shown and hides it, which ends the preview. No pending entry afterwards
  // proves that the form appeared.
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
  // These two have to hold before Clear is called. Otherwise the checks after it would pass even
  // if Clear did nothing.
  ASSERT_TRUE(checked("mnuGBand", "mnuArea"));
  ASSERT_TRUE(ui::isFormLoaded("frmElementList"));
  callMethod(viewer.get(), "Clear");
  EXPECT_FALSE(ui::isFormLoaded("frmElementList"));
  EXPECT_EQ(object().viewModeLogic().mode(), "Z");
  EXPECT_TRUE(checked("mnuGBand", "mnuZoom"));
  EXPECT_FALSE(checked("mnuGBand", "mnuArea"));
}

// The number is what a take must return or what is given back. For the two resets it is unused and
// written as 0.
struct SetCase {
  const char* name;
  std::vector<std::pair<char, short>> steps;  // 't'ake expecting the number, 'g'ive back, 'r'eset, 'h'ard reset
};

class GraphSetNumbers : public SurfaceTest, public ::testing::WithParamInterface<SetCase> {};

// All steps of a case run on the same viewer, so a wrong answer early on can make later steps fail
// as well.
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

// Giving back 2 of 1 to 3 makes 2 the next number, then 4, as 3 is still out. A reset drops the
// freed 1 and counts set 1 as taken, so 2 follows. A hard reset keeps the freed 1, hands it out
// first, and then goes on with 2 instead of 4.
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
