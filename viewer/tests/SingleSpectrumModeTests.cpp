// The integrate, differentiate and smooth modes as a user drives them from the toolbar, and
// as a script reaches the published modes by member name.
#include "SingleSpectrumModes.h"
#include "ToolPrefTest.h"
#include "ToolTest.h"
#include "chart/Chart.h"
#include "ui/Twips.h"

namespace viewer::test {
namespace {

// Dataset counts of a peak on a level, 201 points from 280 eV.
std::vector<LONG> peak() {
  // The level is 300 and the top, at index 100, is 3300. At both ends the exponential has
  // practically vanished, so the counts there are the level alone.
  std::vector<LONG> counts;
  for (int i = 0; i < 201; ++i) counts.push_back(std::lround(300 + 3000 * std::exp(-std::pow((i - 100) / 8.0, 2))));
  return counts;
}

class ToolModeTest : public ToolTest {
 protected:
  // Shows the tools band and chooses whether the tool modes show the panel.
  void chooseToolkit(bool showPanel) {
    tool("mnuGBand", "mnuToolM").trigger();
    tool("mnuTools", showPanel ? "mnuShoSetUp" : "mnuDoit").trigger();
  }
  const std::string& mode() { return object().viewModeLogic().mode(); }
  // Needs a panel that is loaded, though not necessarily visible; tests that expect none ask
  // loadedToolParameters() instead.
  ToolParametersForm& panel() {
    ToolParametersForm* loaded = loadedToolParameters();
    EXPECT_TRUE(loaded);
    return *loaded;
  }
  void doIt() { QTest::mouseClick(&panel().cmdExecute(), Qt::LeftButton); }
  std::string currentRegion() { return getProperty(currentSpectrum().get(), "Region").toString(); }
  // Valid only once a message box has been shown, since the last entry of an empty list is
  // undefined.
  const BoxRecorder::Box& lastBox() { return recorder.boxes().back(); }
};

TEST_F(ToolModeTest, TheIntegrateToolShowsThePanelBesideTheViewerAndDoItPlacesTheResult) {
  auto source = current(peak(), "C1s");
  // Set before the tool is chosen, in twips, top first; the position expected below therefore has
  // 3000 as x and 1500 as y.
  putProperty(control(), "Doctop", Variant(SHORT(1500)));
  putProperty(control(), "Docleft", Variant(SHORT(3000)));
  chooseToolkit(true);
  tool("mnuTools", "mnuIntegrate").trigger();
  EXPECT_EQ(mode(), "IS");
  EXPECT_TRUE(panel().isVisible());
  EXPECT_FALSE(panel().fmInt().isHidden());
  // At the host's place in the window that owns the panel, not at the screen's point.
  ASSERT_TRUE(panel().parentWidget());
  const QWidget& owner = *panel().parentWidget()->window();
  EXPECT_EQ(panel().pos(), owner.mapToGlobal(QPoint(ui::twipsToPixels(3000), ui::twipsToPixels(1500))));
  // Zooming is off while the tool's mode is on, so a drag in the chart does not zoom.
  EXPECT_FALSE(chart().interaction.get().zoomEnabled);
  doIt();
  EXPECT_EQ(currentRegion(), "Integrate");
  // The second location option names the result after its source, C1s(Int), where the first run
  // used the plain name Integrate.
  QTest::mouseClick(&panel().OptLocation(1), Qt::LeftButton);
  // The first result became the current spectrum, so the source has to be chosen again before the
  // second run.
  putProperty(control(), "CSpectrum", Variant(source.get()));
  doIt();
  EXPECT_EQ(currentRegion(), "C1s(Int)");
  EXPECT_EQ(regions(), (std::vector<std::string>{"C1s", "Integrate", "C1s(Int)"}));
}

TEST_F(ToolModeTest, NoToTheOverwriteQuestionLeavesTheDocumentAndYesReplaces) {
  current(peak(), "Integrate");
  current(peak(), "C1s");
  chooseToolkit(true);
  tool("mnuTools", "mnuIntegrate").trigger();
  // With this checked the source goes as well, but only if the run is carried through: after No
  // both spectra are still there.
  panel().chkRemSource().setChecked(true);
  dialogs.expectMsgBox("You are about to Overwrite a spectrum namedIntegrate.  Do you want to continue?", ui::vbNo);
  doIt();
  EXPECT_EQ(regions(), (std::vector<std::string>{"Integrate", "C1s"}));
  dialogs.expectMsgBox("You are about to Overwrite a spectrum namedIntegrate", ui::vbYes);
  doIt();
  // The old Integrate was replaced and C1s removed as the source, so the result stands alone.
  EXPECT_EQ(regions(), (std::vector<std::string>{"Integrate"}));
  EXPECT_EQ(getProperty(currentSpectrum().get(), "YScale").toDouble(), 1.0);
}

TEST_F(ToolModeTest, WithDoItChosenAToolRunsAtOnce) {
  current(peak(), "C1s");
  // Stored before the tool starts, as the run uses the saved settings with no panel to change them
  // in. This one names the result after its source.
  storePref("Differentiate", "OldNameP", "1");
  chooseToolkit(false);
  tool("mnuTools", "mnuDifferentiate").trigger();
  EXPECT_EQ(mode(), "DS");
  EXPECT_EQ(currentRegion(), "C1s(Diff)");
  // The panel is loaded all the same, to hold the settings; it is just not shown.
  EXPECT_FALSE(panel().isVisible());
}

// The refused run corrects the box from 6 to 8 and leaves the panel open, so pressing the button
// again without typing succeeds.
TEST_F(ToolModeTest, SavitzkyGolayWithSixPointsIsRefusedWithEightInTheBox) {
  current(peak(), "C1s");
  storePref("Smooth", "SmoothMode", "1");
  storePref("Smooth", "NbrPoints", "6");
  chooseToolkit(true);
  tool("mnuTools", "mnuSmooth").trigger();
  dialogs.expectMsgBox("Smoothing points must be at least 8 for Savitsky-Golay", ui::vbOK);
  doIt();
  EXPECT_EQ(panel().txtSmoothPts().text(), "8");
  EXPECT_EQ(regions().size(), 1u);
  doIt();
  EXPECT_EQ(currentRegion(), "Smooth");
}

TEST_F(ToolModeTest, TooShortASpectrumGivesTheDataModelsMessage) {
  // Four points are one fewer than the calculation accepts.
  current({4, 5, 6, 7}, "C1s");
  chooseToolkit(true);
  tool("mnuTools", "mnuIntegrate").trigger();
  dialogs.expectMsgBox("Ingegral calculation requires a spectrum of at least five data points", ui::vbOK);
  doIt();
  EXPECT_EQ(lastBox().title, "IntegrateDifferentiateSpectrum()");
}

TEST_F(ToolModeTest, ClosingThePanelReturnsToZoomWithOneUnload) {
  current(peak(), "C1s");
  // Each switch to zoom lays the toolbar out: a click on the zoom tool is one switch.
  int layouts = 0;
  const auto counted = QObject::connect(&surface().toolbar(), &ui::ToolBands::relaidOut, [&] { ++layouts; });
  tool("mnuGBand", "mnuZoom").trigger();
  const int oneSwitch = layouts;
  ASSERT_GT(oneSwitch, 0);
  chooseToolkit(true);
  tool("mnuTools", "mnuSmooth").trigger();
  type(panel().txtRegName(), "Kept");
  // Choosing the toolkit and the tool laid the toolbar out too, so counting starts afresh just
  // before the close.
  layouts = 0;
  panel().close();
  // The handler refers to a local variable and so must not outlive this test.
  QObject::disconnect(counted);
  EXPECT_EQ(layouts, oneSwitch);
  EXPECT_EQ(mode(), "Z");
  EXPECT_FALSE(loadedToolParameters());
  // Closing the panel stores what was typed, even though the tool was never run.
  EXPECT_EQ(storedPref("Smooth", "RegName"), "Kept");
  EXPECT_TRUE(recorder.boxes().empty());
  EXPECT_TRUE(chart().interaction.get().zoomEnabled);
}

// The first tool's settings are stored by the change of tool itself; the mode goes straight to DS
// and the panel now shows the other tool's frame.
TEST_F(ToolModeTest, SwitchingToolsStoresTheFirstToolsSettingsWithoutZoom) {
  current(peak(), "C1s");
  chooseToolkit(true);
  tool("mnuTools", "mnuIntegrate").trigger();
  type(panel().txtRegName(), "First");
  tool("mnuTools", "mnuDifferentiate").trigger();
  EXPECT_EQ(mode(), "DS");
  EXPECT_EQ(storedPref("Integrate", "RegName"), "First");
  EXPECT_FALSE(panel().fmDiff().isHidden());
}

TEST_F(ToolModeTest, ARightPressShowsTheSpectrumMenuOnlyWithACurrentSpectrum) {
  chooseToolkit(true);
  // A mode object of the test's own, connected to the same chart and viewer, that gets the chart's
  // presses without a toolbar tool being chosen.
  auto integrate = com::make<IntegrateMode>();
  integrate->setChartObj(getProperty(control(), "miGSControl").pdispVal);
  integrate->setViewctl(static_cast<_ViewCtl*>(viewer.get()));
  ui::PopupMenu& menu = surface().setSpecs();
  chart().mouseDown(chart::mbRight, 0, {40, 30});
  EXPECT_FALSE(menu.isVisible());
  current(peak(), "C1s");
  chart().mouseDown(chart::mbRight, 0, {40, 30});
  ASSERT_TRUE(menu.isVisible());
  // The menu opens at the pressed point, converted from the chart's coordinates to the screen's.
  EXPECT_EQ(menu.pos(), surface().graph1().mapToGlobal(QPoint(40, 30)));
  // The right press is used up by the menu and must not begin a pan as well.
  EXPECT_EQ(chart().interaction.get().panning, chart::pmNone);
  menu.hide();
  // Takes the mode off the chart, which outlives it in this test.
  integrate->setChartObj(nullptr);
}

TEST_F(ToolModeTest, ThePublishedModeByNameWithoutACurrentSpectrum) {
  auto integrate = com::make<IntegrateMode>();
  IDispatch* mode = static_cast<_IntegrateMode*>(integrate.get());
  putProperty(mode, "viewctl", Variant(viewer.get()));
  // Both arguments are passed by reference, as the published method declares them, so they need
  // variables of their own.
  Variant shoFrm(SHORT(1));
  Variant newSetup(true);
  // Without a current spectrum the set-up answers False and leaves neither a kit nor a panel
  // behind.
  EXPECT_FALSE(callMethod(mode, "SetIntegrate", {Variant::byRef(&shoFrm), Variant::byRef(&newSetup)}).toBool());
  EXPECT_FALSE(integrate->kit());
  EXPECT_FALSE(loadedToolParameters());
  Variant key(SHORT(121));
  Variant shift(SHORT(0));
  // A key press on a mode that was not set up has to pass without an error.
  callMethod(mode, "Keydown", {Variant::byRef(&key), Variant::byRef(&shift)});
  EXPECT_EQ(getProperty(mode, "CurrentPeak").pdispVal, nullptr);
  current(peak(), "C1s");
  EXPECT_TRUE(callMethod(mode, "SetIntegrate", {Variant::byRef(&shoFrm), Variant::byRef(&newSetup)}).toBool());
  EXPECT_TRUE(integrate->kit());
  callMethod(mode, "UnSetIntegrate");
  EXPECT_FALSE(integrate->kit());
  EXPECT_FALSE(loadedToolParameters());
}

TEST_F(ToolModeTest, AFailedSetUpIsShownUnderTheModesOwnTitle) {
  current(peak(), "C1s");
  // With the settings' registry key gone the set-up cannot open it and fails. The failure must
  // appear in a message box titled after the mode's method and add no spectrum.
  registry::Key::open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane")->deleteTree("Tarnex");
  chooseToolkit(true);
  dialogs.expectMsgBox("cannot be opened", ui::vbOK);
  tool("mnuTools", "mnuDifferentiate").trigger();
  EXPECT_EQ(lastBox().title, "SetDifferentiate()");
  EXPECT_NE(lastBox().prompt.find("= "), std::string::npos) << "the description, \"= \" and the number";
  EXPECT_EQ(regions().size(), 1u);
  // Creates the key again, empty, so that the teardown and later tests find it.
  registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex");
}

TEST_F(ToolModeTest, ThePanelChoiceDecidesWhetherTheToolRunsAtOnce) {
  struct Case {
    SHORT shoFrm;
    bool shown;
    std::size_t datasets;
  };
  current(peak(), "C1s");
  storePref("Integrate", "OldNameP", "1");
  auto integrate = com::make<IntegrateMode>();
  IDispatch* mode = static_cast<_IntegrateMode*>(integrate.get());
  putProperty(mode, "viewctl", Variant(viewer.get()));
  putProperty(mode, "SpecDoc", Variant(static_cast<IDispatch*>(document())));
  // Only the value 1 shows the panel. The first entry runs the tool at once and takes the document
  // from one dataset to two; the count is still two after each of the others.
  for (const Case& entry : {Case{0, false, 2}, Case{1, true, 2}, Case{2, false, 2}, Case{3, false, 2}}) {
    Variant shoFrm(entry.shoFrm);
    Variant newSetup(true);
    EXPECT_TRUE(callMethod(mode, "SetIntegrate", {Variant::byRef(&shoFrm), Variant::byRef(&newSetup)}).toBool());
    EXPECT_EQ(panel().isVisible(), entry.shown) << entry.shoFrm;
    EXPECT_EQ(regions().size(), entry.datasets) << entry.shoFrm;
    // Ends the mode after each entry, so the next one sets up from the start.
    callMethod(mode, "UnSetIntegrate");
  }
}

}  // namespace
}  // namespace viewer::test
