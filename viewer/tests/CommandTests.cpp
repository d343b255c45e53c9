// The toolbar and menu commands as a user and a script client give them.
#include <QTest>
#include <QtSvg/QSvgRenderer>
#include <filesystem>

#include "OverlayTest.h"
#include "ViewerEvents.h"
#include "chart/Automation.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "Surface.h"
#include "fs/MachineRoot.h"
#include "ui/Clipboard.h"
#include "ui/Printing.h"
#include "ui/ToolBandsAutomation.h"

namespace viewer::test {
namespace {

// Commands are given in two ways here. click() takes the script client's route, handing the tool
// object to the control's ActiveBar1_Click, while tool().trigger() starts at the toolbar itself,
// as a user's click does. Both act on the one control of the test, so the mode, the check marks
// and the shown chart carry over from one click to the next.
class CommandTest : public OverlayTest {
 protected:
  CommandTest() {
    // The surface gets a real size and is shown before any test runs. Qt reports a child as
    // visible only when its parents are shown, and the popup test also needs laid-out pixel
    // heights, so the pending events are handled here too.
    surface().resize(900, 700);
    surface().show();
    QApplication::processEvents();
  }
  Surface& surface() { return *object().surface(); }
  ui::Tool& tool(const char* band, const char* name) { return *surface().toolbar().band(band)->tool(name); }
  // The tool as a script client reaches it: through MDocBar, by name.
  com::ComPtr<IDispatch> toolObject(const char* band, const char* name) {
    const Variant bar = getProperty(control(), "MDocBar");
    // The band is kept in a local variable because the tool is looked up from it by a second call,
    // and the bar's Variant stays alive until both lookups are done.
    auto found = objectOf(bar.pdispVal, "Bands", {Variant(band)});
    return objectOf(found.get(), "Tools", {Variant(name)});
  }
  void click(const char* band, const char* name) {
    callMethod(control(), "ActiveBar1_Click", {Variant(toolObject(band, name).get())});
  }
  // This returns a reference into the mode logic, so each call reads the mode as it is at that
  // moment. Copy the string if the value before a click is needed later.
  const std::string& mode() { return object().viewModeLogic().mode(); }
};

TEST_F(CommandTest, EachModeToolSwitchesTheViewMode) {
  struct Case {
    const char* band;
    const char* tool;
    const char* mode;  // after the click
  };
  // The rows run in this order on one control, so a row may depend on those before it. The first
  // mnuArea row enters the area mode and the second leaves it again, which is why the same tool
  // expects A and then Z. The names also mix upper and lower case on purpose, since the lookup
  // must find MNUTOOLS and mnuTools alike.
  const Case cases[] = {
      {"MNUTOOLS", "MNUADD", "AS"},       {"mnuTools", "mnusubtract", "SU"},      {"mnuTools", "mnuSubSat", "ST"},
      {"mnuTools", "mnuIntegrate", "IS"}, {"mnuTools", "mnuDifferentiate", "DS"}, {"mnuTools", "mnuSmooth", "S"},
      {"mnuTools", "mnuDoit", "S"},       {"mnuTools", "mnuShoSetUp", "NO"},      {"mnuGBand", "MNUZOOM", "Z"},
      {"mnuGBand", "mnuArea", "A"},       {"mnuGBand", "mnuArea", "Z"},           {"mnuGBand", "mnuPeak", "P"},
      {"mnuGBand", "mnuTxtSpec", "Z"},    {"mnuAreaText", "mnucTPClose", "Z"}};
  for (const Case& entry : cases) {
    click(entry.band, entry.tool);
    EXPECT_EQ(mode(), entry.mode) << entry.tool;
  }
}

TEST_F(CommandTest, AUsersClickReachesTheCommandAndTheCodeSetsTheCheckMarks) {
  // Nothing calls the command directly here: the trigger alone must reach it. The check mark is
  // then expected to follow the mode that the command has set.
  tool("mnuGBand", "mnuArea").trigger();
  EXPECT_EQ(mode(), "A");
  EXPECT_TRUE(tool("mnuGBand", "mnuArea").isChecked());
  // The second trigger leaves the area mode for the zoom mode, so one mark has to go and another
  // to appear. Checking both catches a command that changes the mode but leaves the old mark
  // behind.
  tool("mnuGBand", "mnuArea").trigger();
  EXPECT_EQ(mode(), "Z");
  EXPECT_FALSE(tool("mnuGBand", "mnuArea").isChecked());
  EXPECT_TRUE(tool("mnuGBand", "mnuZoom").isChecked());
}

TEST_F(CommandTest, TheToolkitOpensItsBandAndAreaClosesIt) {
  // Opening the toolkit also sets the marks inside its band: the set-up tool is checked and
  // mnuDoit is not.
  click("mnuGBand", "mnuToolM");
  EXPECT_FALSE(surface().toolbar().band("mnuTools")->isHidden());
  EXPECT_TRUE(tool("mnuGBand", "mnuToolM").isChecked());
  EXPECT_TRUE(tool("mnuTools", "mnuShoSetUp").isChecked());
  EXPECT_FALSE(tool("mnuTools", "mnuDoit").isChecked());
  // Choosing the area tool while the toolkit is open must close the band and clear the toolkit's
  // mark, yet end in the area mode and not in the zoom mode that a plain close gives.
  click("mnuGBand", "mnuArea");
  EXPECT_TRUE(surface().toolbar().band("mnuTools")->isHidden());
  EXPECT_FALSE(tool("mnuGBand", "mnuToolM").isChecked());
  EXPECT_EQ(mode(), "A");
  // Starting from the area mode, the first click opens the toolkit and the second closes it.
  // Closing it with its own button ends in Z and does not go back to the area mode.
  click("mnuGBand", "mnuToolM");
  click("mnuGBand", "mnuToolM");
  EXPECT_TRUE(surface().toolbar().band("mnuTools")->isHidden());
  EXPECT_EQ(mode(), "Z");
}

TEST_F(CommandTest, MarkersTurnTheElementMarksOffAndOn) {
  // A data mark is put in place first, so that the test can see the command let go of it when the
  // element marks are turned off.
  globals().ActiveDataMark = com::createObject<IDispatch>("VornViewer.DataMark");
  click("mnuGBand", "mnuMarkers");
  EXPECT_FALSE(globals().elementMarks);
  EXPECT_FALSE(globals().ActiveDataMark);
  EXPECT_FALSE(tool("mnuGBand", "mnuMarkers").isChecked());
  click("mnuGBand", "MNUMARKERS");
  EXPECT_TRUE(globals().elementMarks);
  EXPECT_TRUE(tool("mnuGBand", "mnuMarkers").isChecked());
}

TEST_F(CommandTest, TheZoomToggleRestoresTheRememberedWindow) {
  // The remembered window is kept in globals(), so it is emptied first. With a window already
  // there, the first toggle would have something to restore and the check for no zoom would fail.
  globals().zoomWindow = {};
  shown(twoPeaks());
  chart().repaint();
  QApplication::processEvents();
  drawn();
  click("mnuGBand", "mnuZoomMode");
  EXPECT_FALSE(chart().zoomed()) << "nothing before any zoom";
  const auto& bottom = chart().bottomAxis();
  // The rectangle is in pixels, so the energies 295 and 285 are converted through the bottom axis,
  // while 200 and 400 are pixels already. This is why the chart has to be drawn before this line.
  chart().zoomRect({bottom.calcPosValue(295), 200, bottom.calcPosValue(285), 400});
  drawn();
  // The zoomed limits are kept as plain numbers because the axis references show the live axis.
  // The first toggle below must widen the range beyond max - min, and the second must bring back
  // these limits on both axes.
  const double max = bottom.maximum(), min = bottom.minimum(), top = chart().leftAxis().maximum();
  click("mnuGBand", "mnuZoomMode");
  EXPECT_FALSE(chart().zoomed());
  drawn();
  EXPECT_GT(bottom.maximum() - bottom.minimum(), max - min);
  click("mnuGBand", "mnuZoomMode");
  drawn();
  EXPECT_TRUE(chart().zoomed());
  EXPECT_NEAR(bottom.maximum(), max, 1e-6);
  EXPECT_NEAR(bottom.minimum(), min, 1e-6);
  EXPECT_NEAR(chart().leftAxis().maximum(), top, 1e-6);
}

TEST_F(CommandTest, CopyPutsBothPicturesOnTheClipboardAndLeavesThePanel) {
  shown(twoPeaks());
  // The colour is read before the copy, so the last check holds even if copying changes the panel
  // for a while: what counts is that the old colour is back afterwards.
  const auto panel = chart().panel->colour;
  click("mnuGBand", "mnuCopy");
  EXPECT_FALSE(ui::clipboard::picture(ui::clipboard::kPngType).isEmpty());
  EXPECT_TRUE(QSvgRenderer(ui::clipboard::picture(ui::clipboard::kSvgType)).isValid());
  EXPECT_EQ(chart().panel->colour, panel);
}

TEST_F(CommandTest, PrintPreviewsTheShownChart) {
  bool shownPreview = false;
  // The handler is queued before the click and runs while the preview is up. It has to hide the
  // dialog, as a modal dialog holds up the click until it is closed.
  dialogs.expectForm("Vorn Previewer", [&](ui::ModalDialog& dialog) {
    shownPreview = dialog.isShown();
    dialog.hide();
  });
  click("mnuGBand", "MnuPrint");
  EXPECT_TRUE(shownPreview);
  // The previewer must hold the very chart object that is on show, not a likeness of it. After
  // ShowChart with 1 the same command has to pick up the depth chart, so the choice is made at
  // each print.
  EXPECT_EQ(object().previewer().chart(), object().sharedSpectrumChart());
  callMethod(control(), "ShowChart", {SHORT{1}});
  dialogs.expectForm("Vorn Previewer", [](ui::ModalDialog& dialog) { dialog.hide(); });
  click("mnuGBand", "MnuPrint");
  EXPECT_EQ(object().previewer().chart(), object().sharedDepthChart());
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(CommandTest, ShowChartSwitchesChartsAndWhatTheDesignerReads) {
  // The two numbers run in opposite directions. ShowChart takes 1 for the depth chart and 0 for
  // the spectrum chart, while ChartShowing answers 0 when the depth chart is shown and 1 for the
  // spectrum chart.
  callMethod(control(), "ShowChart", {SHORT{1}});
  EXPECT_TRUE(surface().graph1().isHidden());
  EXPECT_FALSE(surface().depthChart().isHidden());
  EXPECT_TRUE(tool("mnuGBand", "mnuCToggle").isChecked());
  EXPECT_EQ(getProperty(control(), "ChartShowing").toLong(), 0);
  EXPECT_EQ(chart::chartOf(getProperty(control(), "ActiveChart").pdispVal), object().sharedDepthChart());
  click("mnuGBand", "mnuArea");
  EXPECT_EQ(mode(), "A");
  EXPECT_FALSE(surface().depthChart().isHidden()) << "the area mode leaves the depth chart shown";
  callMethod(control(), "ShowChart", {SHORT{0}});
  EXPECT_FALSE(surface().graph1().isHidden());
  EXPECT_EQ(getProperty(control(), "ChartShowing").toLong(), 1);
  EXPECT_EQ(chart::chartOf(getProperty(control(), "ActiveChart").pdispVal), object().sharedSpectrumChart());
  // The depth chart is brought back first, so that the toggle is checked and SetPlotwiseMode has a
  // mark to clear.
  callMethod(control(), "ShowChart", {SHORT{1}});
  callMethod(control(), "SetPlotwiseMode");
  EXPECT_FALSE(tool("mnuGBand", "mnuCToggle").isChecked());
}

TEST_F(CommandTest, StartingOrAddingADocumentOrSpectrumBringsTheSpectrumChartBack) {
  const std::string path = (fs::programFolder() / "project.mdb").string();
  // Without further options copy_file fails if the target exists, so this needs a program folder
  // that holds no project.mdb yet.
  std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", path);
  // The database and the text are passed by reference, so both Variants must outlive the calls.
  // The lambdas below capture them by reference too and are run only inside this test.
  Variant db(static_cast<IDispatch*>(dao::automationOf(dao::DBEngine::instance().OpenDatabase(path)).get()));
  Variant text("x");
  const std::pair<const char*, std::function<void()>> members[] = {
      {"NewDocObj",
       [&] {
         callMethod(control(), "NewDocObj",
                    {Variant::byRef(&text), Variant::byRef(&text), Variant::byRef(&text), Variant::byRef(&text)});
       }},
      {"NewDoc",
       [&] {
         // The empty name is refused with a box and a False result, but the spectrum chart must
         // come back all the same. The box has to be queued before the call that raises it.
         dialogs.expectMsgBox("You must enter a valid name for this document.  Action aborted.", ui::vbOK);
         EXPECT_FALSE(callMethod(control(), "NewDoc", {Variant::byRef(&db), Variant("")}).toBool());
       }},
      {"NewSpectrum", [&] { callMethod(control(), "NewSpectrum"); }},
      {"AddSpecObj",
       [&] {
         auto spectrum = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
         callMethod(control(), "AddSpecObj", {Variant(spectrum.get()), Variant("P")});
       }},
  };
  for (const auto& [name, call] : members) {
    callMethod(control(), "ShowChart", {SHORT{1}});
    // Each member starts from the depth chart again. Without this check a member that does nothing
    // could pass because the spectrum chart was on show from the start.
    ASSERT_TRUE(surface().graph1().isHidden());
    call();
    EXPECT_FALSE(tool("mnuGBand", "mnuCToggle").isChecked()) << name;
    EXPECT_TRUE(surface().graph1().isVisible()) << name;
    EXPECT_TRUE(surface().depthChart().isHidden()) << name;
  }
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(CommandTest, WMFileWritesAnSvgAndAnswersItsPath) {
  shown(twoPeaks());
  putProperty(control(), "AppDir", Variant(fs::programFolder().string()));
  const std::string path = getProperty(control(), "WMFile").toString();
  // The file name ends in wmf although the contents are SVG, so the next check loads the file with
  // the SVG renderer and does not go by the extension.
  EXPECT_EQ(std::filesystem::path(path).filename(), "mychart.wmf");
  EXPECT_TRUE(QSvgRenderer(QString::fromStdString(path)).isValid());
  // Neither of these two folder levels exists. The property must answer with an error and not with
  // the path of a file that was never written.
  putProperty(control(), "AppDir", Variant((fs::programFolder() / "missing" / "folder").string()));
  EXPECT_THROW(getProperty(control(), "WMFile"), com::ComError);
}

TEST_F(CommandTest, TheDocumentNameToolSplitsPathAndName) {
  struct Case {
    const char* text;
    const char* path;
    const char* name;
  };
  // A colon at the drive letter does not separate path and name. In the first row the split is at
  // the colon at index 13, after p.mdb; in the second the colon at index 1 belongs to the drive,
  // so the whole text is the path and the name is empty. In the third the first colon splits, and
  // the later one stays in the name, giving a:b.
  const Case cases[] = {{"C:\\data\\p.mdb:Run 7", "C:\\data\\p.mdb", "Run 7"},
                        {"C:only", "C:only", ""},
                        {"/data/p.mdb:a:b", "/data/p.mdb", "a:b"}};
  auto doc = objectOf(control(), "cdoc");
  for (const Case& entry : cases) {
    surface().toolbar().tool("mnuDocName")->setText(entry.text);
    EXPECT_EQ(getProperty(doc.get(), "DocPath").toString(), entry.path) << entry.text;
    EXPECT_EQ(getProperty(doc.get(), "DocName").toString(), entry.name) << entry.text;
  }
  // The path and its colon take 9 characters and the name is 300 long. The name is expected to be
  // cut to 255 characters.
  surface().toolbar().tool("mnuDocName")->setText(QString(300, 'n').prepend("C:\\p.mdb:"));
  EXPECT_EQ(getProperty(doc.get(), "DocName").toString().size(), 255u);
}

TEST_F(CommandTest, AutoFindNeedsTwentyTwoPoints) {
  // Twenty-one points are one short of the limit. The refusal must come before anything else is
  // changed, so the area mode entered by the first click is still there after the second.
  shown(std::vector<LONG>(21, 10));
  makeCurrent(1);
  dialogs.expectMsgBox("The spectrum does not have enough points for this function.  Action aborted.", ui::vbOK);
  click("mnuGBand", "mnuArea");
  click("mnuGBand", "mnuAutoFind");
  EXPECT_EQ(mode(), "A") << "nothing else changes";
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(CommandTest, AutoFindMeasuresEachFoundPeakAndSkipsOneThatCannotBe) {
  std::vector<LONG> counts;
  // This gives 201 points from 300 down to 280 eV in steps of 0.1, with a background of 100 and
  // three equal peaks 2000 high. Their tops lie at 295, 290 and 285 eV, which are the indexes 50,
  // 100 and 150.
  for (int i = 0; i < 201; ++i) {
    const double be = 300.0 - 0.1 * i;
    const auto peak = [&](double at) { return 2000 * std::exp(-std::pow((be - at) / 0.5, 2)); };
    counts.push_back(std::lround(100 + peak(295) + peak(290) + peak(285)));
  }
  auto spectrum = shown(counts);
  makeCurrent(1);
  std::vector<LONG> searched;
  // This callback stands in for the measuring step, so the test decides which peak succeeds. It
  // notes each attempt before it can return early, so the list counts three searches even though
  // one gives no area.
  object().setFoundAreaMeasure([&](IPeakDescriptor* descriptor, ISpectrumDataset* spec, LONG bgtype, IDispatch*) {
    EXPECT_EQ(bgtype, 1);
    LONG low = 0, high = 0;
    COM_CHECK(descriptor->get_LowIndex(&low));
    COM_CHECK(descriptor->get_HighIndex(&high));
    searched.push_back(low);
    if (searched.size() == 2) return Variant();  // this one cannot be measured
    // Energy falls as the index rises, so the low-energy end is the larger index: of the indexes
    // 40 and 60, 60 is at 294 eV and 40 at 296. Taking max and min makes this work whichever way
    // round the descriptor gives its two ends.
    const LONG lowBe = std::max(low, high), highBe = std::min(low, high);
    return callMethod(spec, "AddAreaPeak", {lowBe, lowBe, highBe, LONG{1}, LONG{2}, false});
  });
  // detach() gives up the smart pointer's reference without releasing it, so the Release() at the
  // end of the test has to pair with it.
  ViewerEvents& events = *com::make<ViewerEvents>().detach();
  events.follow(control());
  click("mnuGBand", "mnuAutoFind");
  EXPECT_EQ(searched.size(), 3u);
  auto groups = objectOf(spectrum.get(), "CompositionGroups");
  long areas = 0;
  // Automation collections count from 1, so the loop runs up to and including Count.
  for (long g = 1, count = getProperty(groups.get(), "Count").toLong(); g <= count; ++g)
    for (const auto& peak : peaksOf(objectOf(groups.get(), "Item", {Variant(g)}).get())) {
      ++areas;
      EXPECT_EQ(getProperty(peak.get(), "SensitivityFactor").toDouble(), 999);
      EXPECT_EQ(callMethod(objectOf(peak.get(), "Properties").get(), "Item", {Variant("AtomID")}).toString(), "-1:0");
    }
  // Three peaks were found and the second gave no area, so two remain. One failure must not end
  // the search.
  EXPECT_EQ(areas, 2);
  EXPECT_FALSE(getProperty(spectrum.get(), "IsTemp").toBool());
  // The list is announced once for the whole search, not once for each area added.
  EXPECT_EQ(events.lists.size(), 1u);
  EXPECT_EQ(mode(), "A");
  events.Release();
}

TEST_F(CommandTest, ARightReleaseShowsTheDepthPopupAtTheTwipsPoint) {
  ui::PopupMenu& menu = surface().dpPop();
  // Three conditions are tried in turn: a right release before DPList is on, a left release after
  // it is on, and a right release after it is on. Only the last may open the menu.
  chart().mouseUp(chart::mbRight, 0, {40, 30});
  EXPECT_FALSE(menu.isVisible()) << "the toggle is not available";
  callMethod(control(), "DPList", {true});
  chart().mouseUp(chart::mbLeft, 0, {40, 30});
  EXPECT_FALSE(menu.isVisible());
  chart().mouseUp(chart::mbRight, 0, {40, 30});
  ASSERT_TRUE(menu.isVisible());
  const int band = surface().toolbar().band("mnuGBand")->pixelHeight();
  // The mouse point is relative to the chart, which lies below the tool band. The band's height is
  // therefore added to y before the point is mapped to the screen, while x stays 40.
  EXPECT_EQ(menu.pos(), surface().mapToGlobal(QPoint(40, band + 30)));
  EXPECT_TRUE(menu.item(1)->isEnabled());
  menu.hide();
}

TEST_F(CommandTest, ASeriesClickSelectsThatSpectrum) {
  auto first = shown(twoPeaks());
  auto second = shown(twoPeaks());
  // The first spectrum is made current, so that clicking the second one's series is a real change
  // and must raise both events.
  callMethod(control(), "SetCurrentSpectrum", {SHORT{1}});
  struct Sink : ViewerEvents {
    HRESULT SpectrumSelected(ISpectrumDataset* spec) override {
      order.push_back("selected");
      selected = spec;
      return S_OK;
    }
    HRESULT SpectrumChanged(ISpectrumDataset* before, ISpectrumDataset* after) override {
      order.push_back("changed");
      // The call is passed on so that the base sink still does its own handling of the event; this
      // override only adds the order.
      return ViewerEvents::SpectrumChanged(before, after);
    }
    std::vector<std::string> order;
    com::ComPtr<ISpectrumDataset> selected;
  };
  Sink& events = *com::make<Sink>().detach();
  events.follow(control());
  chart().clickSeries.fire(static_cast<std::size_t>(seriesIndexOf(second.get())), 0, 1, 0, 0, 0);
  EXPECT_EQ(events.order, (std::vector<std::string>{"changed", "selected"}));
  EXPECT_EQ(objectOf(control(), "CSpectrum"), second);
  chart().clickSeries.fire(0, 0, 1, 0, 0, 0);
  EXPECT_EQ(events.order.back(), "selected") << "series 0 re-selects the current spectrum";
  // The three entries are changed and selected from the first click, then selected alone from the
  // second. Choosing the current spectrum again must not announce a change.
  EXPECT_EQ(events.order.size(), 3u);
  events.Release();
}

TEST_F(CommandTest, CountLabelsAndGridIncrements) {
  struct Case {
    const char* label;
    const char* shown;
  };
  // The rows sit at the edges. 999 is below the first step and stays, 12500 / 1000 gives 12.5K,
  // and 999999 keeps its decimals and is not rounded up to 1M. A thousands separator is read as
  // part of the number, and text that is no number is left as it is.
  const Case cases[] = {{"999", "999"},    {"1000", "1K"},      {"12500", "12.5K"}, {"999999", "999.999K"},
                        {"1000000", "1M"}, {"2500000", "2.5M"}, {"1,500", "1.5K"},  {"abc", "abc"}};
  for (const Case& entry : cases) {
    std::string label = entry.label;
    // The handler rewrites the string it is given, so each axis gets a fresh copy of the label.
    // The first argument picks the axis: 0 is shortened, and 3, the bottom axis, is not.
    chart().axisLabel.fire(0, -1, 0, label);
    EXPECT_EQ(label, entry.shown);
    std::string bottom = entry.label;
    chart().axisLabel.fire(3, -1, 0, bottom);
    EXPECT_EQ(bottom, entry.label) << "bottom labels stay";
  }
  // A left grid of -1 must not reach the axis as an increment: drawing puts 1 there. The bottom
  // value of 50 is taken as it is.
  globals().leftGrid = -1;
  globals().bottomGrid = 50;
  drawn();
  EXPECT_EQ(chart().leftAxis().settings->increment, 1);
  EXPECT_EQ(chart().bottomAxis().settings->increment, 50);
}

TEST_F(CommandTest, DistRoundsHalvesToEven) {
  EXPECT_EQ(callMethod(control(), "dist", {2, 5}).toLong(), 3);
  EXPECT_EQ(callMethod(control(), "dist", {5, 2}).toLong(), 3);
  // These two rows show the rounding. The distance 2.5 goes to 2 and 3.5 goes to 4, where rounding
  // halves up would give 3 and 4. The rows above show that the order of the arguments does not
  // matter.
  EXPECT_EQ(callMethod(control(), "dist", {1, 3.5}).toLong(), 2);
  EXPECT_EQ(callMethod(control(), "dist", {0.5, 4}).toLong(), 4);
}

TEST_F(CommandTest, GetGCoordPlacesDataOnTheChart) {
  shown(twoPeaks());
  drawn();
  Variant ox(0.0), oy(0.0);
  VARIANT refX, refY;
  // Each argument is a reference to a Variant, so the method writes its answers straight into ox
  // and oy. The same references serve the second call below, which overwrites the first answers.
  refX.vt = refY.vt = VT_BYREF | VT_VARIANT;
  refX.pvarVal = &ox;
  refY.pvarVal = &oy;
  callMethod(control(), "GetGCoord", {290.0, 1000.0, Variant(refX), Variant(refY)});
  EXPECT_NEAR(ox.toDouble(), chart().bottomAxis().calcPosValue(290), 1e-6);
  EXPECT_NEAR(oy.toDouble(), chart().leftAxis().calcPosValue(1000), 1e-6);
  // This gives the axis a range of no width, 5 to 5, where scaling a value would divide by zero.
  // The automatic range is turned off so that the data cannot set the limits again. The method
  // must then answer the start of the axis.
  chart().bottomAxis().settings.change([](chart::AxisSettings& axis) {
    axis.setAutomatic(false);
    axis.minimum = axis.maximum = 5;
  });
  drawn();
  callMethod(control(), "GetGCoord", {290.0, 1000.0, Variant(refX), Variant(refY)});
  EXPECT_TRUE(std::isfinite(ox.toDouble()));
  EXPECT_EQ(ox.toDouble(), chart().bottomAxis().iStartPos());
}

TEST_F(CommandTest, ZoomShowsThePointsAndAnnouncesTheScale) {
  shown(twoPeaks());
  struct Sink : ViewerEvents {
    HRESULT ScaleChanged(VARIANT) override {
      ++scales;
      return S_OK;
    }
    int scales = 0;
  };
  Sink& events = *com::make<Sink>().detach();
  events.follow(control());
  callMethod(control(), "Zoom", {SHORT{0}, SHORT{500}});
  // One zoom call must raise ScaleChanged exactly once, even though it sets both ends of the
  // range.
  EXPECT_EQ(events.scales, 1);
  EXPECT_NEAR(chart().bottomAxis().maximum() - chart().bottomAxis().minimum(), 20, 1e-6);
  events.Release();
}

}  // namespace
}  // namespace viewer::test

namespace viewer::test {
namespace {

// The tools passed here come from a separate bar and not from the surface's toolbar, so the
// handlers have to go by the tool they are given. The bar is a member, so that its tools last as
// long as the test.
class ProcessToolTest : public CommandTest {
 protected:
  // A tool of a view mode's own bar, as the modes hand them in.
  Variant modeTool(const char* name) {
    ui::Tool* tool = modeBar.addTool(name, ui::ToolKind::Button);
    return Variant(static_cast<IDispatch*>(ui::toolAutomation(tool).get()));
  }
  ui::ToolBands modeBar;
};

TEST_F(ProcessToolTest, PeakProcessAsksForAnAreaFirst) {
  // With no area selected, mnuProcess ends in the box before any check mark is set. mnuTxtSpec
  // does not need an area, so it goes through and marks the peak tool.
  dialogs.expectMsgBox("You must select an area before using this function.", ui::vbOK);
  callMethod(control(), "PeakProcess", {modeTool("mnuProcess")});
  EXPECT_FALSE(tool("mnuGBand", "mnuPeak").isChecked()) << "the toolbar is not touched";
  callMethod(control(), "PeakProcess", {modeTool("mnuTxtSpec")});
  EXPECT_TRUE(tool("mnuGBand", "mnuPeak").isChecked());
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(ProcessToolTest, PeakProcessWithoutADocumentDoesNothing) {
  callMethod(control(), "Clear");
  // No box is queued in this test: without a document the call should end before it gets to the
  // question of an area.
  object().setCdoc(nullptr);
  callMethod(control(), "PeakProcess", {modeTool("mnuProcess")});
  EXPECT_FALSE(tool("mnuGBand", "mnuPeak").isChecked());
}

TEST_F(ProcessToolTest, AreaProcessClosesTheElementBandAndMarksTheAreaMode) {
  ui::Band& band = *surface().toolbar().band("mnuElementList");
  // The band is shown and the mark cleared anew for each name, so that one tool's effect cannot
  // pass for that of the next.
  for (const char* name : {"mnuDone", "CLOSE", "mnuUnKnown"}) {
    band.show();
    tool("mnuGBand", "mnuArea").setChecked(false);
    callMethod(control(), "AreaProcess", {modeTool(name)});
    EXPECT_TRUE(band.isHidden()) << name;
    EXPECT_TRUE(tool("mnuGBand", "mnuArea").isChecked()) << name;
  }
  // The document object is a valid object but no tool. It must be refused with an error and not be
  // taken for an unknown tool name.
  const Variant notATool(static_cast<IDispatch*>(objectOf(control(), "cdoc").get()));
  EXPECT_THROW(callMethod(control(), "AreaProcess", {notATool}), com::ComError);
}

}  // namespace
}  // namespace viewer::test
