// The satellite and background subtraction modes: peaks selected into the element list by a
// click and by a label's release, the right press, the mode left and entered again, and the
// background mode entered directly with its mark handed to the tool kit.
#include "Access.h"
#include "ElementMarks.h"
#include "ModesTest.h"
#include "SubtractionModes.h"
#include "ToolParametersForm.h"
#include "ViewCtlObject.h"

namespace viewer::test {
namespace {

using viewer::get;

// Each test starts from a current spectrum whose fitted peak group is bound to the chart. The
// layout comes last in the constructor, because the tests turn energies and labels into pixel
// positions.
class SubtractionModeTest : public ModesTest {
 protected:
  SubtractionModeTest() {
    spectrum = currentSpectrum();
    group = fitted(spectrum.get());
    bindGroup(spectrum.get(), group.get());
    laidOut();
  }
  // A test may end with the parameters panel still loaded. It is unloaded here so that it does not
  // stay for the next test, and the flag is set first so that it already holds during the unload.
  ~SubtractionModeTest() override {
    if (ToolParametersForm* panel = loadedToolParameters()) {
      panel->setEnteringAnotherToolMode(true);
      panel->unload();
    }
  }
  // Takes the toolbar path: the tool band is opened and the set-up choice made before the tool is
  // picked, since picking the tool is what starts the mode. The layout is brought up to date
  // before any pixel is computed.
  void enterSatellite() {
    tool("mnuGBand", "mnuToolM").trigger();
    tool("mnuTools", "mnuShoSetUp").trigger();
    tool("mnuTools", "mnuSubSat").trigger();
    laidOut();
  }
  SubSatelliteMode& satellite() { return modeObject<SubSatelliteMode>("ST"); }
  std::vector<std::string> buttons() { return shownButtons(*list()); }

  com::ComPtr<IDispatch> spectrum;
  com::ComPtr<IDispatch> group;
};

// The shift of 0.5 makes the two ways of selecting comparable: if one of them left BEShift out, it
// would look up another energy and could offer other elements.
TEST_F(SubtractionModeTest, TheSatelliteModeSelectsByClickAndByLabelAlike) {
  putProperty(spectrum.get(), "BEShift", Variant(0.5));
  // The chart has to take in the shift before pixelOf and labelOf are used.
  callMethod(binding(spectrum.get()).get(), "DataUpdate");
  enterSatellite();
  ASSERT_TRUE(satellite().kit());
  const auto peak = peaksOf(group.get()).front();
  // Cleared first, so that a mark found after the click could only have been set by that click.
  globals().ActiveDataMark = nullptr;
  press(pixelOf(290, 60));
  release(pixelOf(290, 60));
  EXPECT_EQ(static_cast<IDispatch*>(satellite().currentPeak().get()), peak.get());
  ASSERT_TRUE(list());
  EXPECT_EQ(static_cast<IDispatch*>(list()->pk().get()), peak.get());
  EXPECT_FALSE(globals().ActiveDataMark) << "no element-line marks";
  const std::vector<std::string> byClick = buttons();
  EXPECT_FALSE(byClick.empty());
  const QPoint at = labelOf(spectrum.get(), peak.get());
  // The list is emptied so that the buttons compared below come from the label's release and are
  // not left over from the click.
  list()->ClearIDs();
  move(at);
  press(at);
  release(at);
  EXPECT_EQ(buttons(), byClick) << "the same energy, Be + BEShift, both ways";
  EXPECT_EQ(list()->windowTitle(), "peak");
}

// Panning still set to both directions and a hidden menu show that the press was ignored. The
// release ends the press, so no button stays down when the fixture is torn down.
TEST_F(SubtractionModeTest, TheSatelliteModesRightPressDoesNothing) {
  enterSatellite();
  press(pixelOf(290, 60), Qt::RightButton);
  EXPECT_EQ(chart().interaction->panning, chart::pmBoth);
  EXPECT_FALSE(surface().setSpecs().isVisible());
  release(pixelOf(290, 60), Qt::RightButton);
}

// Switching to zoom drops the tool kit, but the mode object lives on and keeps its peak and its
// mark. Entering again has to pick up that same peak and show the mark, without a new click.
TEST_F(SubtractionModeTest, LeavingAndEnteringTheSatelliteModeKeepsTheMarkAndThePeak) {
  enterSatellite();
  press(pixelOf(290, 60));
  release(pixelOf(290, 60));
  const auto peak = satellite().currentPeak();
  ASSERT_TRUE(peak);
  tool("mnuGBand", "mnuZoom").trigger();
  EXPECT_EQ(mode(), "Z");
  EXPECT_FALSE(satellite().kit());
  enterSatellite();
  EXPECT_EQ(satellite().currentPeak(), peak);
  EXPECT_TRUE(get(satellite().interaction().markLink().get(), &_Dlink::get_Visible));
  EXPECT_EQ(getProperty(static_cast<_SubSatelliteMode*>(&satellite()), "PopDualMode").pdispVal, nullptr);
}

TEST_F(SubtractionModeTest, TheBackgroundModeEnteredDirectlyHandsItsMarkToTheToolKit) {
  SubBkgrndMode& background = modeObject<SubBkgrndMode>("SB");
  IDispatch* byName = static_cast<_SubBkgrndMode*>(&background);
  // No toolbar tool starts the mode here, so the test hands over the chart, the control and the
  // document itself, before SetSubBkgrnd is called.
  putProperty(byName, "ChartObj", Variant(getProperty(control(), "miGSControl").pdispVal));
  putProperty(byName, "ViewCtl", Variant(viewer.get()));
  putProperty(byName, "SpecDoc", Variant(objectOf(control(), "cdoc").get()));
  // The mode string is noted before the start, so the comparison after the unload shows that
  // neither step switched it.
  const std::string before = mode();
  ASSERT_TRUE(callMethod(byName, "SetSubBkgrnd").toBool());
  ASSERT_TRUE(list());
  EXPECT_FALSE(list()->isVisible()) << "loaded hidden";
  const auto link = background.interaction().markLink();
  EXPECT_EQ(get(link.get(), &_Dlink::get_bgtype), 2) << "Shirley";
  EXPECT_EQ(background.kit()->Datalink(), link.get());
  EXPECT_FALSE(chart().interaction->zoomEnabled);
  // The list's peak gives its group; F10 subtracts over the mark.
  const auto peak = peaksOf(group.get()).front();
  list()->setPk(static_cast<IPeak*>(peak.get()));
  // The mark runs from 296 down to 284, so the point at 290, read before and after the key, lies
  // in its middle.
  mark(background.interaction(), 296, 284);
  const LONG inside = getProperty(spectrum.get(), "DPoint", {Variant(indexAt(290))}).toLong();
  // 121 is the virtual key code of F10. Key and shift state go by reference, so they need
  // variables that last through the call.
  Variant f10(SHORT(121)), none(SHORT(0));
  callMethod(byName, "Keydown", {Variant::byRef(&f10), Variant::byRef(&none)});
  EXPECT_LT(getProperty(spectrum.get(), "DPoint", {Variant(indexAt(290))}).toLong(), inside);
  // Leaving must undo what entering did: the list is unloaded, zooming is given back, and the kit
  // and the peak are let go.
  callMethod(byName, "UnSetSubBkgrnd");
  EXPECT_FALSE(list()) << "unloaded";
  EXPECT_EQ(mode(), before) << "the unload switches no mode";
  EXPECT_TRUE(chart().interaction->zoomEnabled);
  EXPECT_FALSE(background.kit());
  EXPECT_FALSE(background.currentPeak());
}

// The two modes refuse differently. The background mode returns false from its start, while the
// satellite mode still becomes the current mode "ST" but gets no tool kit. Code that finds "ST"
// therefore cannot take a kit for granted.
TEST_F(SubtractionModeTest, WithoutACurrentSpectrumNeitherModeStarts) {
  putProperty(control(), "CSpectrum", Variant(static_cast<IDispatch*>(nullptr)));
  SubBkgrndMode& background = modeObject<SubBkgrndMode>("SB");
  background.setViewctl(static_cast<_ViewCtl*>(viewer.get()));
  EXPECT_FALSE(background.setSubBkgrnd());
  EXPECT_FALSE(background.kit());
  enterSatellite();
  EXPECT_EQ(mode(), "ST");
  EXPECT_FALSE(satellite().kit());
}

}  // namespace
}  // namespace viewer::test
