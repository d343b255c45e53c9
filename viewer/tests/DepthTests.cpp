// Depth profiles: the group bookkeeping, the depth chart and its tracking, and the depth
// profile viewer window with its settings file.
#include <QApplication>
#include <filesystem>
#include <fstream>

#include "DepthViewForm.h"
#include "OverlayTest.h"
#include "PlotwiseSettings.h"
#include "Surface.h"
#include "ViewerEvents.h"
#include "ViewerPrivate.h"
#include "fs/MachineRoot.h"
#include "ui/Forms.h"

namespace viewer::test {
namespace {

class TrackSink : public ViewerEvents {
 public:
  HRESULT DPTrack(SHORT cycle, BSTR element) override {
    // The string belongs to the caller of the event, so it is copied. attach() takes over the copy
    // and frees it once the text has been stored.
    tracks.emplace_back(cycle, com::Bstr::attach(com::Bstr::copy(element)).str());
    return S_OK;
  }
  std::vector<std::pair<SHORT, std::string>> tracks;
};

// The area mode as the window reaches it: its MarkLink by name.
class AreaModeDouble : public com::Object<IDispatch> {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Every name gets the same id and Invoke answers with the link whatever the id, so this object
  // serves only callers that ask it for that one property.
  HRESULT GetIDsOfNames(REFIID, OLECHAR**, UINT, LCID, DISPID* ids) override {
    ids[0] = 1;
    return S_OK;
  }
  // Detach() hands the result's reference to the caller, while the link member keeps its own, so
  // the property can be read repeatedly.
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    *result = Variant(link.get()).Detach();
    return S_OK;
  }
  com::ComPtr<IDispatch> link;
};

class DepthTest : public OverlayTest {
 protected:
  DepthTest() { surface().resize(900, 700); }
  ~DepthTest() override {
    // The window is found through a process-wide loaded() and could outlive the test. It is
    // unloaded here, before the base class takes the control down, because a derived destructor
    // body runs first.
    if (DepthViewForm* view = DepthViewForm::loaded()) view->unload();
  }
  Surface& surface() { return *object().surface(); }
  chart::Chart& depthChart() { return *object().sharedDepthChart(); }

  // One cycle's spectrum of a region: a peak of `height` counts at 290 eV, measured as an
  // area unless `measured` is false.
  com::ComPtr<IDispatch> cycleSpectrum(const char* name, long group, long cycle, double seconds, double height,
                                       long colour = 255, bool measured = true) {
    std::vector<LONG> counts;
    // This gives 101 points from 295 down to 285 eV in steps of 0.1, with the peak at index 50. A
    // height of 1000 over the background of 100 gives 1100 counts there.
    for (int i = 0; i < 101; ++i) {
      const double be = 295.0 - 0.1 * i;
      counts.push_back(std::lround(100 + height * std::exp(-std::pow((be - 290) / 0.7, 2))));
    }
    auto spectrum = shown(counts, 285, 0.1);
    putProperty(spectrum.get(), "Name", Variant(name));
    putProperty(spectrum.get(), "GroupID", Variant(group));
    putProperty(spectrum.get(), "Cycle", Variant(cycle));
    // A date value counts days, so the seconds are divided by 86400: 60 s is about 0.00069 of a
    // day. The Variant is built as a double and then given the date type, as both store the same
    // kind of number.
    com::Variant etch(seconds / 86400.0);
    etch.vt = VT_DATE;
    setEntry(spectrum.get(), "EtchTime", etch);
    setEntry(spectrum.get(), "Color", Variant(colour));
    // The ends are given with the low energy first, which is the larger index: index 80 is at 287
    // eV and index 20 at 293.
    if (measured) callMethod(spectrum.get(), "AddAreaPeak", {LONG{80}, LONG{80}, LONG{20}, LONG{1}, LONG{2}, false});
    return spectrum;
  }
  // Three cycles (etch times 0, 60, 120 s) of C 1s and O 1s in group 1001.
  void profile() {
    // The two regions alternate, so carbon takes the even places of spectra and oxygen the odd
    // ones; cycle 2 of O 1s is spectra[3]. The tests index by this rule, so a third region would
    // shift them all. Carbon rises through 1000, 2000 and 3000 while oxygen falls through 3000,
    // 1500 and 1000, which keeps their curves apart.
    for (long cycle = 1; cycle <= 3; ++cycle) {
      spectra.push_back(cycleSpectrum("C 1s", 1001, cycle, (cycle - 1) * 60.0, 1000.0 * cycle, 255));
      spectra.push_back(cycleSpectrum("O 1s", 1001, cycle, (cycle - 1) * 60.0, 3000.0 / cycle, 65280));
    }
  }
  double areaOf(IDispatch* spectrum) {
    // The first peak of the first group is taken without a check, so this is only for spectra that
    // were measured.
    auto group = objectOf(objectOf(spectrum, "CompositionGroups").get(), "Item", {Variant(1L)});
    return getProperty(peaksOf(group.get()).front().get(), "Area").toDouble();
  }
  void showDepth() {
    // The group is set before the chart is switched, so that the chart has something to draw. The
    // drawing on a recording canvas afterwards gives the axes their pixel positions, which the
    // pointer test works with.
    putProperty(control(), "CGrpID", Variant(1001L));
    callMethod(control(), "ShowChart", {SHORT{1}});
    depthChart().repaint();
    chart::testing::RecordingCanvas canvas;
    depthChart().draw(canvas, {0, 0, 800, 600});
  }

  // The depth window works with the process's document control.
  com::ComPtr<_DocCtl> documentControl = com::createObject<_DocCtl>("VornViewer.DocCtl");
  std::vector<com::ComPtr<IDispatch>> spectra;
};

TEST_F(DepthTest, GroupNumbersFollowTheHighestGroup) {
  // Group numbers go up in thousands and end in 1. With no group the answer is 1001, and with 2001
  // as the highest it is 3001. An argument of 0 gives 0 whatever groups there are.
  EXPECT_EQ(callMethod(control(), "GetNextGrpNum", {SHORT{1}}).toLong(), 1001);
  cycleSpectrum("C 1s", 1001, 1, 0, 100);
  cycleSpectrum("C 1s", 2001, 1, 0, 100);
  EXPECT_EQ(callMethod(control(), "GetNextGrpNum", {SHORT{1}}).toLong(), 3001);
  EXPECT_EQ(callMethod(control(), "GetNextGrpNum", {SHORT{0}}).toLong(), 0);
  cycleSpectrum("C 1s", 32001, 1, 0, 100);
  EXPECT_EQ(callMethod(control(), "GetNextGrpNum", {SHORT{1}}).toLong(), 33001) << "no 16-bit overflow";
  // The next number would be 2147483001 + 1000 = 2147484001, which is above the 32-bit limit of
  // 2147483647. The call must fail and not wrap round to a negative group.
  cycleSpectrum("C 1s", 2147483001, 1, 0, 100);
  EXPECT_THROW(callMethod(control(), "GetNextGrpNum", {SHORT{1}}), com::ComError);
}

TEST_F(DepthTest, CyclesOfAGroupAndARegion) {
  profile();
  // This name differs only in case and must count as the same region, which raises its highest
  // cycle to 7. The cycle 9 below it belongs to another group and must not be counted.
  cycleSpectrum("c 1S", 1001, 7, 400, 100);
  cycleSpectrum("C 1s", 2001, 9, 400, 100);
  EXPECT_EQ(callMethod(control(), "GetNextGrpCycle", {1001L}).toLong(), 8);
  // A group that has no spectra starts at cycle 1.
  EXPECT_EQ(callMethod(control(), "GetNextGrpCycle", {5001L}).toLong(), 1);
  EXPECT_EQ(callMethod(control(), "maxCycle", {Variant(spectra[0].get())}).toLong(), 7);
  // The highest cycle is taken within a region: oxygen stays at 3 although its group reaches 7
  // through carbon.
  EXPECT_EQ(callMethod(control(), "maxCycle", {Variant(spectra[1].get())}).toLong(), 3);
}

TEST_F(DepthTest, TheDepthChartDrawsOneCurvePerElement) {
  profile();
  // The two extra cycles fail in different ways. The first has an etch time but no area, so it
  // keeps its place at 180 s with the value 0. The second has an area but no etch time, so there
  // is nowhere to put it. Carbon therefore has 3 + 1 = 4 points.
  auto unmeasured = cycleSpectrum("c 1S", 1001, 4, 180, 100, 255, false);
  auto unreadable = cycleSpectrum("C 1s", 1001, 5, 240, 100);
  callMethod(objectOf(unreadable.get(), "Properties").get(), "Remove", {Variant("EtchTime")});
  showDepth();
  const auto& curves = object().dpCol();
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_EQ(curves[0].elname, "C 1s");
  const chart::Series& carbon = depthChart().series(curves[0].series);
  ASSERT_EQ(carbon.count(), 4u) << "the unreadable cycle is left out";
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(carbon.x(c), c * 60.0);
    EXPECT_DOUBLE_EQ(carbon.y(c), areaOf(spectra[2 * c].get()));
  }
  EXPECT_EQ(carbon.x(3), 180.0);
  EXPECT_EQ(carbon.y(3), 0.0) << "a cycle without a group is drawn at 0";
  EXPECT_EQ(carbon.style->colour, 255);
  EXPECT_EQ(depthChart().series(curves[1].series).style->colour, 65280);
  EXPECT_EQ(depthChart().bottomAxis().settings->labels.valueFormat, "#,###.#");
  EXPECT_EQ(depthChart().bottomAxis().settings->title.caption, "TIME - SECONDS");
  // Group 0 matches none of the spectra, so the recomputation must also take away the curves drawn
  // before.
  putProperty(control(), "CGrpID", Variant(0L));
  callMethod(control(), "RecomputeDP");
  EXPECT_EQ(depthChart().seriesCount(), 0u);
}

TEST_F(DepthTest, ThePointerSelectsTheCycleByEtchTime) {
  profile();
  TrackSink& events = *com::make<TrackSink>().detach();
  events.follow(control());
  putProperty(control(), "CElement", Variant("O 1S"));
  // Setting the element already announces a track, so the loop below clears the list before each
  // move and counts only what that move raised.
  ASSERT_EQ(events.tracks.size(), 1u);
  showDepth();
  const auto& bottom = depthChart().bottomAxis();
  struct Case {
    double seconds;
    std::size_t spectrum;
    SHORT cycle;
  };
  // The cycles lie at 0, 60 and 120 s. 30 is halfway between the first two and goes to the later
  // one, 100 is nearer to 120, and times beyond either end take the first or the last cycle. The
  // middle number is the oxygen spectrum's place in spectra.
  const Case cases[] = {{-500, 1, 1}, {30, 3, 2}, {60, 3, 2}, {100, 5, 3}, {5000, 5, 3}};
  for (const Case& entry : cases) {
    events.tracks.clear();
    // Times far outside the axis would give far-off pixels, so the position is held to within 200
    // pixels of the axis ends, which is still off the curve.
    const double px = std::clamp(bottom.calcPosValue(entry.seconds), bottom.iStartPos() - 200, bottom.iEndPos() + 200);
    depthChart().mouseMove(0, {px, 300});
    ASSERT_EQ(events.tracks.size(), 1u) << entry.seconds;
    EXPECT_EQ(events.tracks[0].first, entry.cycle) << entry.seconds;
    EXPECT_EQ(events.tracks[0].second, "O 1S");
    EXPECT_EQ(objectOf(control(), "CSpectrum"), spectra[entry.spectrum]) << entry.seconds;
  }
  chart::testing::RecordingCanvas canvas;
  depthChart().draw(canvas, {0, 0, 800, 600});
  EXPECT_FALSE(canvas.ofKind("line").empty());
  events.tracks.clear();
  depthChart().draw(canvas, {0, 0, 800, 600});
  EXPECT_TRUE(events.tracks.empty()) << "a paint only draws";
  events.Release();
}

TEST_F(DepthTest, DeleteGroupRemovesTheGroupsSpectra) {
  profile();
  auto other = cycleSpectrum("C 1s", 2001, 1, 0, 100);
  // The region matches without regard to case. Of the seven spectra three are oxygen in this
  // group, so 4 stay; the star then takes the group's three carbon spectra and leaves the one from
  // group 2001.
  callMethod(control(), "DeleteGroup", {1001L, Variant("o 1s")});
  auto datasets = objectOf(objectOf(control(), "cdoc").get(), "Datasets");
  EXPECT_EQ(getProperty(datasets.get(), "Count").toLong(), 4);
  callMethod(control(), "DeleteGroup", {1001L, Variant("*")});
  EXPECT_EQ(getProperty(datasets.get(), "Count").toLong(), 1);
  EXPECT_EQ(objectOf(datasets.get(), "Item", {Variant(1L)}), other);
  EXPECT_EQ(chart().seriesCount(), 2u) << "the spectrum chart is reset, the rest hidden";
  EXPECT_FALSE(objectOf(control(), "CSpectrum")) << "the current spectrum left with its group";
}

TEST_F(DepthTest, ClearDPAndTheToggle) {
  profile();
  // Clearing before anything was loaded must do no harm. The later call, with the chart on show,
  // also has to hide it.
  callMethod(control(), "ClearDP");
  EXPECT_FALSE(callMethod(control(), "IsDPloaded").toBool());
  showDepth();
  EXPECT_TRUE(callMethod(control(), "IsDPloaded").toBool());
  callMethod(control(), "ClearDP");
  EXPECT_EQ(depthChart().seriesCount(), 0u);
  EXPECT_TRUE(surface().depthChart().isHidden());
  EXPECT_FALSE(callMethod(control(), "IsDPloaded").toBool());
}

// The window is opened for carbon of group 1001 with cycle 2 as the current one, so cycle 2 is the
// curve drawn in red at first. The tests count on this starting point.
class DepthViewTest : public DepthTest {
 protected:
  DepthViewTest() {
    profile();
    putProperty(control(), "CGrpID", Variant(1001L));
    putProperty(control(), "GCElement", Variant("C 1s"));
    putProperty(control(), "ccycle", Variant(SHORT{2}));
  }
  DepthViewForm& open() {
    // The window is opened by the first entry of the depth popup, as a user does it, and loaded()
    // then finds it.
    surface().dpPop().item(0)->trigger();
    DepthViewForm* view = DepthViewForm::loaded();
    EXPECT_TRUE(view);
    return *view;
  }
  // The largest transformed count of the region's cycles, as the window staggers by it.
  double step(double separation = 0.05) {
    double largest = 0;
    // Only the even places are read, as those hold the carbon cycles. The largest count of all
    // cycles sets one common step: with a largest count of 3000 and a separation of 0.05, each
    // curve is 150 above the one before.
    for (std::size_t s = 0; s < spectra.size(); s += 2)
      for (long i = 0; i < 101; ++i)
        largest = std::max(largest, callMethod(spectra[s].get(), "TDPoint", {i}).toDouble());
    return largest * separation;
  }
  std::filesystem::path settingsFile() { return fs::programFolder() / "Plotwise.ini"; }
};

TEST_F(DepthViewTest, AllCyclesStackWithCycleOneInFront) {
  DepthViewForm& view = open();
  EXPECT_EQ(view.windowTitle(), "Depth Profile Viewer");
  ASSERT_EQ(view.chart().seriesCount(), 3u);
  // The links follow the order of the cycles and the series the order of drawing, so a curve is
  // reached through its link and not by its cycle's place.
  const auto& links = view.links();
  ASSERT_EQ(links.size(), 3u);
  const double s = step();
  for (std::size_t p = 0; p < 3; ++p) {
    const chart::Series& curve = view.chart().series(*links[p].series);
    EXPECT_EQ(curve.style->colour, links[p].cycle == 2 ? 255 : 0);
    // Point 100 is the last of the spectrum but is compared with the curve's first value, as the
    // curve runs from low to high energy. The curves are raised by 0, 1 and 2 steps.
    const double raw = callMethod(spectra[2 * p].get(), "TDPoint", {100L}).toDouble();
    EXPECT_NEAR(curve.y(0), raw + p * s, 1e-6) << "cycle 1 lowest, at its true counts";
  }
  EXPECT_EQ(*links[0].series, 2u) << "cycle 1 is drawn last, in front";
  // Tracking another cycle must move the colour: cycle 3 turns red and cycle 2 goes back to black.
  view.dpTrack(3, "C 1s");
  EXPECT_EQ(view.status().panelText(1), "Cycle:3 of Element:C 1s");
  EXPECT_EQ(view.chart().series(*links[2].series).style->colour, 255);
  EXPECT_EQ(view.chart().series(*links[1].series).style->colour, 0);
}

TEST_F(DepthViewTest, OrientationOneLiftsCycleOneHighest) {
  DepthViewForm& view = open();
  view.toolbar().band("mnuGBand")->tool("mnuOrient")->trigger();
  EXPECT_EQ(view.settings().orient, 1);
  EXPECT_EQ(view.toolbar().band("mnuGBand")->tool("mnuOrient")->caption(), "Cycle 1 in Back");
  const auto& links = view.links();
  const double s = step();
  const double raw = callMethod(spectra[0].get(), "TDPoint", {100L}).toDouble();
  // With three cycles, turning the order round raises cycle 1 by two steps and draws it first,
  // behind the others.
  EXPECT_NEAR(view.chart().series(*links[0].series).y(0), raw + 2 * s, 1e-6);
  EXPECT_EQ(*links[0].series, 0u);
  EXPECT_EQ(loadPlotwise().orient, 1) << "the orientation is saved";
}

TEST_F(DepthViewTest, FirstCurrentLastRefillKeepsTheStagger) {
  DepthViewForm& view = open();
  view.toolbar().band("mnuView")->tool("mnuFCL")->trigger();
  ASSERT_EQ(view.chart().seriesCount(), 3u);
  EXPECT_EQ(view.chart().series(2).style->colour, 65280);
  const double s = step();
  // The offset is what remains when the raw count of cycle 2 is taken from its curve. It is kept,
  // because after the move to cycle 3 the same series must hold that spectrum's counts at the same
  // height.
  const double offset = view.chart().series(1).y(0) - callMethod(spectra[2].get(), "TDPoint", {100L}).toDouble();
  EXPECT_NEAR(offset, s, 1e-6);
  view.dpTrack(3, "C 1s");
  const chart::Series& red = view.chart().series(1);
  EXPECT_NEAR(red.y(0) - callMethod(spectra[4].get(), "TDPoint", {100L}).toDouble(), offset, 1e-6);
  EXPECT_EQ(view.links()[2].series, std::optional<std::size_t>(1));
}

TEST_F(DepthViewTest, SkippedCyclesDoNotShiftTheHighlight) {
  auto groups = objectOf(spectra[0].get(), "CompositionGroups");
  // Cycle 1 loses its only group and drops out, so cycle 2 is now the first link. A highlight
  // chosen by position would land on cycle 3.
  DetachCompositionGroup(objectOf(groups.get(), "Item", {Variant(1L)}).query<ICompositionGroup>().get(), 0);
  DepthViewForm& view = open();
  ASSERT_EQ(view.links().size(), 2u) << "a cycle without groups is left out";
  view.dpTrack(2, "C 1s");
  for (const auto& link : view.links())
    EXPECT_EQ(view.chart().series(*link.series).style->colour, link.cycle == 2 ? 255 : 0) << link.cycle;
}

TEST_F(DepthViewTest, SettingsBeyondTheControlsOpenWithTheDefaults) {
  std::filesystem::create_directories(settingsFile().parent_path());
  // The file has to be there before the window opens, as the settings are read then. The
  // separation and the view are both beyond what the controls allow, so each falls back: 0.05 for
  // the separation, and all cycles for the view.
  std::ofstream(settingsFile(), std::ios::binary) << "\"Seperation\",1E+308\r\n\"Orient\",0\r\n\"View\",7\r\n";
  DepthViewForm& view = open();
  ASSERT_EQ(view.chart().seriesCount(), 3u) << "all cycles";
  EXPECT_TRUE(view.toolbar().band("mnuView")->tool("mnuALL")->isChecked());
  EXPECT_EQ(view.toolbar().band("mnuGBand")->tool("mnuSpecSep")->text(), "0.05");
  const double s = step();
  for (std::size_t p = 0; p < 3; ++p) {
    const double raw = callMethod(spectra[2 * p].get(), "TDPoint", {100L}).toDouble();
    EXPECT_NEAR(view.chart().series(*view.links()[p].series).y(0), raw + p * s, 1e-6);
  }
}

TEST_F(DepthViewTest, TheSeparationIsCheckedAndSaved) {
  DepthViewForm& view = open();
  ui::Tool& field = *view.toolbar().band("mnuGBand")->tool("mnuSpecSep");
  // The three values fail in different ways: above .99, below 0 and not a number. Each time the
  // field must show the old value again and the setting must stay unchanged.
  for (const char* bad : {"1", "-0.1", "x"}) {
    dialogs.expectMsgBox("You have entered an invalid value for this field.  The valid ranges are 0 to .99.", ui::vbOK);
    field.setText(bad);
    EXPECT_EQ(field.text(), "0.05");
    EXPECT_EQ(view.settings().separation, 0.05);
  }
  EXPECT_FALSE(std::filesystem::exists(settingsFile()))
      << "nothing written for a refused value: " << fileText(settingsFile());
  field.setText(".2");
  // The value .2 is written as 0.2, and the file holds all four settings, not just the changed
  // one. The spelling of the keys is part of the file format, so it has to match what the reader
  // looks for.
  EXPECT_EQ(fileText(settingsFile()), "\"Seperation\",0.2\r\n\"Stagger\",#TRUE#\r\n\"Orient\",0\r\n\"View\",2\r\n");
  // The count takes in any file name that contains Plotwise, so a leftover temporary file beside
  // the settings would make it more than 1.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(fs::programFolder()))
    files += entry.path().filename().string().find("Plotwise") != std::string::npos;
  EXPECT_EQ(files, 1) << "no temporary file stays";
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(DepthViewTest, ThePointerReadsEnergyCountsAndLines) {
  const char* names[] = {"C 1s", "Ru 3d"};
  // The array has six columns by two rows, both counted from 0, and the column comes first in
  // put(). Only the name and the two ends of the energy range, columns 0, 4 and 5, are filled.
  com::SafeArray rows(VT_VARIANT, {{6, 0}, {2, 0}});
  for (LONG r = 0; r < 2; ++r) {
    rows.put(0, r, Variant(names[r]));
    rows.put(4, r, Variant(r == 0 ? 288.0 : 295.0));
    rows.put(5, r, Variant(r == 0 ? 292.0 : 300.0));
  }
  DepthViewForm& view = open();
  Variant table = Variant::fromArray(rows.Detach());
  view.setScofield(table);
  // The picture itself is not looked at. The drawing gives the chart its pixel layout, without
  // which calcXPos below has nothing to go by.
  view.chart().draw(*std::make_unique<chart::testing::RecordingCanvas>(), {0, 0, 800, 600});
  const chart::Series& curve = view.chart().series(*view.links()[1].series);
  // The energy is turned into a whole pixel, so the one read back can be slightly off, and only
  // its beginning is compared. 290 lies within 288 to 292 but below 295, so C 1s is the only line
  // named.
  view.pointerAt(static_cast<int>(std::lround(curve.calcXPos(290.0))));
  EXPECT_TRUE(view.status().panelText(2).startsWith("290")) << view.status().panelText(2).toStdString();
  EXPECT_TRUE(view.status().panelText(2).contains(" , Counts: "));
  EXPECT_EQ(view.status().panelText(3), "C 1s  ");
}

TEST_F(DepthViewTest, TheMarkedAreasEndsCrossTheStack) {
  DepthViewForm& view = open();
  auto mode = com::make<AreaModeDouble>();
  mode->link = com::createObject<IDispatch>("VornViewer.Dlink");
  putProperty(mode->link.get(), "DataX", Variant(289.0));
  putProperty(mode->link.get(), "DataDX", Variant(291.0));
  // The window is given the mode, the control and the spectrum chart before a spectrum is selected
  // and drawn. After that it must hold the two energies it can get only through the mode's link.
  view.setLauchObj(mode.get());
  view.setViewerCtl(&object());
  view.setGSControl(object().sharedSpectrumChart());
  callMethod(control(), "SetCurrentSpectrum", {SHORT{1}});
  drawn();
  EXPECT_EQ(view.DataX, 289.0);
  EXPECT_EQ(view.DataDX, 291.0);
  chart::testing::RecordingCanvas canvas;
  view.chart().draw(canvas, {0, 0, 800, 600});
  const chart::Series& first = view.chart().series(0);
  int crossing = 0;
  // Axis and frame lines are on the canvas too, so a line counts only if it is black, upright,
  // more than 50 pixels long and at the position of 289 or 291 eV. One line for each end makes 2.
  for (const auto& line : canvas.ofKind("line"))
    if (line.pen.colour == chart::clBlack && std::abs(line.points[0].y - line.points[1].y) > 50 &&
        std::abs(line.points[0].x - line.points[1].x) < 1e-9 &&
        (std::abs(line.points[0].x - first.calcXPos(289.0)) < 1e-6 ||
         std::abs(line.points[0].x - first.calcXPos(291.0)) < 1e-6))
      ++crossing;
  EXPECT_EQ(crossing, 2);
}

TEST(PlotwiseSettings, FilesReadBack) {
  struct Case {
    const char* text;
    double separation;
    bool stagger;
    long orient, view;
  };
  // Missing keys keep the defaults 0.05, true, 0 and 2, and keys match in any case. A value that
  // cannot be read ends the reading: in the third row Orient before it counts, but Stagger after
  // it stays true. A number that is merely out of range is dropped on its own, so in the row with
  // View 7 the Stagger that follows is still read as false.
  const Case cases[] = {
      {"\"View\",0\r\n", 0.05, true, 0, 0},
      {"\"SEPERATION\",.05\r\n\"stagger\",#FALSE#\r\n\"Orient\",1\r\n\"View\",1\r\n", 0.05, false, 1, 1},
      {"\"Orient\",1\r\n\"View\",x y\r\n\"Stagger\",#FALSE#\r\n", 0.05, true, 1, 2},
      {"\"Other\",3\r\n\"View\",1\r\n", 0.05, true, 0, 1},
      {"", 0.05, true, 0, 2},
      // Only what the controls allow: a separation of 0 to .99, orientation 0 or 1, view 0 to 2.
      {"\"Seperation\",0\r\n\"Orient\",1\r\n\"View\",0\r\n", 0, true, 1, 0},
      {"\"Seperation\",.99\r\n\"View\",2\r\n", 0.99, true, 0, 2},
      {"\"Seperation\",1E+308\r\n\"Orient\",2\r\n\"View\",7\r\n\"Stagger\",#FALSE#\r\n", 0.05, false, 0, 2},
      {"\"Seperation\",-.1\r\n\"Orient\",-1\r\n\"View\",-1\r\n", 0.05, true, 0, 2},
      {"\"Seperation\",#TRUE#\r\n\"Orient\",#TRUE#\r\n\"View\",3\r\n", 0.05, true, 0, 2}};
  for (const Case& entry : cases) {
    const PlotwiseSettings read = readPlotwise(entry.text);
    EXPECT_EQ(read.separation, entry.separation) << entry.text;
    EXPECT_EQ(read.stagger, entry.stagger) << entry.text;
    EXPECT_EQ(read.orient, entry.orient) << entry.text;
    EXPECT_EQ(read.view, entry.view) << entry.text;
  }
  // Each field differs from its default, so a setting lost in writing or reading would show up as
  // the default value.
  const PlotwiseSettings written{0.25, false, 1, 0};
  const PlotwiseSettings back = readPlotwise(plotwiseText(written));
  EXPECT_EQ(back.separation, 0.25);
  EXPECT_FALSE(back.stagger);
  EXPECT_EQ(back.orient, 1);
  EXPECT_EQ(back.view, 0);
}

}  // namespace
}  // namespace viewer::test
