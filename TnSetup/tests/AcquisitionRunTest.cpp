// Accumulation runs of the control panel on the real controller over the simulated boards:
// the request, the start, the live display, the handlers of a run and its stop.
#include <algorithm>

#include "PanelFixture.h"
#include "SetupMessages.h"
#include "chart/ChartWidget.h"

namespace setup_test {
namespace {

using namespace setup;

// The objects a run hides: running() wants them all invisible and idle() all visible, so a control
// that is left behind in either change fails the test.
constexpr int kHidden[] = {LB_Res, LB_Res2, LB_Aperture, LB_Xray, CB_XrayOperate, BT_ReadOnce, CB_Collect};

// Gives the tests a request typed into the panel and two predicates that compare the form's state
// with what the panel shows. Both must agree, so a run that ends without restoring its controls is
// not taken for idle.
class AcquisitionRunTest : public PanelTest {
 protected:
  // Writes column 2 of the control panel, where rows 3 to 6 hold centre, width, points and scans,
  // and ticks the scanned mode.
  void scannedRequest(double centre, double width, int npts, int scans) {
    panel().setNumberRC(3, 2, centre);
    panel().setNumberRC(4, 2, width);
    panel().setNumberRC(5, 2, npts);
    panel().setNumberRC(6, 2, scans);
    panel().setObjValue(CB_Scanned, 1);
  }
  chart::Series& series() { return form_->Chart1().chart().series(0); }
  bool running() {
    return form_->spState == ST_ACCUMULATING && panel().object(BT_Accumulate).text == "Stop" &&
           panel().object(CB_Pause).visible &&
           std::none_of(std::begin(kHidden), std::end(kHidden), [&](int id) { return panel().object(id).visible; });
  }
  // Beyond the reverse of running(), the display timer must be off, so a timer that outlives its
  // run is caught.
  bool idle() {
    return form_->spState == ST_IDLE && panel().object(BT_Accumulate).text == "Start Accumulation" &&
           !panel().object(CB_Pause).visible && !form_->Timer1().enabled() &&
           std::all_of(std::begin(kHidden), std::end(kHidden), [&](int id) { return panel().object(id).visible; });
  }
  // The same button starts and stops. The stopping click goes through withClockRunning, unlike the
  // clicks that start a run.
  void stop() {
    withClockRunning([&] { panel().clickObject(BT_Accumulate); });
  }
};

TEST_F(AcquisitionRunTest, AScannedRunShowsItsPointsLiveAndEndsWithTheCarbonLine) {
  form_->show();
  scannedRequest(285, 20, 128, 2);
  panel().clickObject(BT_Accumulate);
  ASSERT_TRUE(running());
  EXPECT_EQ(mode(), AcqModeScanned);
  EXPECT_EQ(panel().numberRC(3, 2), 285);
  EXPECT_EQ(form_->ScanRecord.step, 0.15625);
  ASSERT_EQ(series().count(), 128u);
  EXPECT_EQ(series().x(0), 275);
  EXPECT_EQ(series().x(127), 294.84375);
  // The sheet runs the other way from the chart: its first data row, 4, holds the highest energy,
  // which is chart point 127.
  EXPECT_EQ(data().numberRC(4, 1), 294.84375);
  EXPECT_EQ(data().formattedTextRC(4, 1), "294.84");
  EXPECT_TRUE(form_->Timer1().enabled());
  // Live points arrive with the timer while the run goes on.
  ASSERT_TRUE(runUntil([&] {
    // The state is part of the condition because a positive count seen after the end would not
    // prove that points arrive live.
    return form_->spState == ST_ACCUMULATING && std::ranges::any_of(series().yValues(), [](double y) { return y > 0; });
  }));
  EXPECT_EQ(mode(), AcqModeScanned);
  ASSERT_TRUE(runUntil([&] { return form_->spState == ST_IDLE; }));
  EXPECT_TRUE(idle());
  EXPECT_EQ(mode(), AcqModeNone);
  const auto& ys = series().yValues();
  const std::size_t peak = std::max_element(ys.begin(), ys.end()) - ys.begin();
  // One step of tolerance is needed since 284.8 is not on the grid: the neighbouring points are
  // 284.6875 and 284.84375.
  EXPECT_NEAR(series().x(peak), 284.8, 0.15625);
  // Point k of the data is chart point npts - 1 - k, row 4 + k of the sheet and element k of the record.
  for (LONG k = 0; k < 128; ++k) {
    EXPECT_EQ(series().y(127 - k), data().numberRC(4 + k, 2)) << k;
    EXPECT_EQ(form_->ScanRecord.sfaData.at<LONG>(k), data().numberRC(4 + k, 2)) << k;
  }
  EXPECT_EQ(data().numberRC(2, 3), 2);
  // The read-out at the maximum's column.
  form_->Chart1().grab();
  // Mouse positions are whole pixels, so the peak's x is turned into the nearest column. The
  // header must then show the point's own x and y, not the position of the mouse.
  const int column = static_cast<int>(std::lround(series().calcXPos(series().x(peak))));
  form_->Chart1MouseMove(0, column, 10);
  EXPECT_EQ(form_->Chart1().chart().header->text.at(0), cFormatted("%.2lf, %g", series().x(peak), series().y(peak)));
  form_->reject();
}

// Fifty scans keep the run going while the other controls are tried. The test then stops it and
// checks that handlers are gone and edits work again.
TEST_F(AcquisitionRunTest, DuringARunOnlyStopAndPauseReactAndStopRestoresTheIdlePanel) {
  scannedRequest(285, 20, 40, 50);
  panel().clickObject(BT_Accumulate);
  ASSERT_TRUE(running());
  // Edits beep and are cancelled; other objects do nothing.
  std::string text;
  panel().setActiveCell(3, 2);
  EXPECT_FALSE(panel().startEdit(text));
  EXPECT_EQ(dialogs.transcript().back(), "Beep");
  // Taken after the beep, so that the later comparison proves the ignored objects brought up
  // neither a dialog nor another beep.
  const std::size_t shown = dialogs.transcript().size();
  panel().clickObject(BT_ReadOnce);
  panel().setObjValue(CB_Fg, 1);
  VARIANT_BOOL on = VARIANT_TRUE;
  controller_->get_ChargeCompensatorGunOn(&on);
  EXPECT_FALSE(on);
  EXPECT_EQ(dialogs.transcript().size(), shown);
  // An empty handler shows that the click on BT_ReadOnce did not set up a single read beside the
  // run.
  EXPECT_FALSE(form_->EventSink().onReadComplete);
  // Pause and resume reach the controller.
  panel().setObjValue(CB_Pause, 1);
  panel().setObjValue(CB_Pause, 0);
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_EQ(mode(), AcqModeScanned);
  stop();
  EXPECT_TRUE(idle());
  EXPECT_EQ(mode(), AcqModeNone);
  EXPECT_FALSE(form_->EventSink().onSpectrumComplete);
  // The edit refused during the run must be accepted once it has stopped.
  EXPECT_TRUE(type(3, 2, "290"));
}

// The request gives seconds, the panel shows reads: 30 s at a dwell of 200 ms are 30000 / 200 =
// 150, and 1 s at 2000 ms is half a read, which is cut to 0.
TEST_F(AcquisitionRunTest, PreparingAnUnscannedRequestCountsReadsOfTheDetectorsDwell) {
  // The controller hands its detector to one holder at a time.
  auto setDwell = [&](LONG dwell) {
    // The pointer lives inside the lambda, so the detector is released before the form or the next
    // case needs it.
    com::ComPtr<IDetector> detector;
    ASSERT_EQ(controller_->GetDetector(detector.out()), S_OK);
    ASSERT_EQ(detector->put_DwellTime(dwell), S_OK);
  };
  struct Case {
    LONG dwell, seconds, reads;
  };
  for (const Case c : {Case{200, 30, 150}, Case{2000, 1, 0}}) {
    setDwell(c.dwell);
    TScanParams request;
    request.centerBe = 284.8;
    request.timeOrScans = c.seconds;
    request.npts = 64;
    request.windowWidth = 12;
    request.xraySelection = 3;
    form_->PrepareAcquisition(request);
    EXPECT_EQ(panel().numberRC(6, 2), c.reads);
    EXPECT_EQ(panel().numberRC(3, 2), 284.8);
    EXPECT_EQ(panel().object(CB_Scanned).value, 0);
    EXPECT_EQ(panel().object(CB_XrayOperate).value, 0);
    EXPECT_EQ(panel().object(LB_Xray).value, 3);
    // The record is sized by the request here; once the run starts, its size follows the
    // controller's number of points.
    EXPECT_EQ(form_->ScanRecord.sfaData.count(), 64);
  }
  // The start takes the controller's points and width.
  setDwell(200);
  // The last case left 0 reads in the cell, so a count is entered before the start.
  panel().setNumberRC(6, 2, 5);
  panel().clickObject(BT_Accumulate);
  ASSERT_TRUE(running());
  EXPECT_EQ(mode(), AcqModeUnscanned);
  LONG npts = 0;
  double width = 0;
  ASSERT_EQ(controller_->get_PointsInSpectrum(&npts), S_OK);
  ASSERT_EQ(controller_->get_WindowWidth(&width), S_OK);
  EXPECT_EQ(panel().numberRC(5, 2), npts);
  // The width shown is recomputed from the points the controller uses, so the requested 12 need
  // not survive the start.
  EXPECT_DOUBLE_EQ(panel().numberRC(4, 2), npts * form_->ScanRecord.step);
  EXPECT_EQ(form_->ScanRecord.timeOrScans, 5);
  EXPECT_EQ(form_->ScanRecord.sfaData.count(), npts);
  EXPECT_EQ(series().count(), static_cast<std::size_t>(npts));
  ASSERT_TRUE(runUntil([&] { return form_->spState == ST_IDLE; }));
  EXPECT_TRUE(idle());
}

// A refusal must come before the panel is touched, so the centre stays at 278. Once the X-rays
// operate, the same request goes through and its low end of 112 with a width of 20 gives the
// centre 112 + 20 / 2 = 122.
TEST_F(AcquisitionRunTest, PreparingARequestThatNeedsTheXRaysRefusesWhileTheyAreOff) {
  TScanParams request;
  request.scanned = true;
  request.lowBe = 112;
  request.windowWidth = 20;
  request.npts = 128;
  request.timeOrScans = 3;
  request.xrayMustOperate = true;
  // Switching on and then off leaves the X-rays off through the panel's own handler, whatever
  // their state was before.
  panel().setObjValue(CB_XrayOperate, 1);
  panel().setObjValue(CB_XrayOperate, 0);
  // The inner try checks the message and throws again, so that EXPECT_THROW still sees the type.
  EXPECT_THROW(
      {
        try {
          form_->PrepareAcquisition(request);
        } catch (const SetupError& e) {
          EXPECT_STREQ(e.what(),
                       "Please prepare X-ray gun and place it in operate mode before beginning this procedure.");
          throw;
        }
      },
      SetupError);
  EXPECT_EQ(panel().numberRC(3, 2), 278);
  panel().setObjValue(CB_XrayOperate, 1);
  form_->PrepareAcquisition(request);
  EXPECT_EQ(panel().numberRC(3, 2), 122);
  EXPECT_EQ(panel().numberRC(6, 2), 3);
  EXPECT_EQ(panel().object(CB_Scanned).value, 1);
  // An unbound form prepares nothing.
  TSpControllerForm unbound;
  dialogs.expectMsgBox("Spectrometer unavailable", ui::vbOK);
  unbound.PrepareAcquisition(request);
  EXPECT_EQ(unbound.ControlPanel().numberRC(3, 2), 278);
  // The record's array is not created either, so the refusal left no half-prepared acquisition.
  EXPECT_FALSE(unbound.ScanRecord.sfaData.get());
}

// With the interrupt silenced no read completes, which the form reports as a detector failure;
// answering Yes has to end the run on both the panel and the controller.
TEST_F(AcquisitionRunTest, ADetectorFailureAnsweredYesStopsTheRun) {
  scannedRequest(285, 20, 40, 5);
  panel().clickObject(BT_Accumulate);
  ASSERT_TRUE(running());
  boards_->silenceInterrupt(true);
  dialogs.expectMsgBox("Detector Failure, Abort?", ui::vbYes);
  // The outcome is kept in a variable so that the interrupt is restored before the assertion,
  // which leaves the test at once when it fails.
  const bool stopped = runUntil([&] { return form_->spState == ST_IDLE; });
  boards_->silenceInterrupt(false);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_TRUE(idle());
  EXPECT_EQ(mode(), AcqModeNone);
}

// Panel and controller are brought out of step on purpose. The first pause is refused while the
// panel still counts as running; the next one finds the controller idle, and that must bring the
// panel to idle as well.
TEST_F(AcquisitionRunTest, ARefusedPauseIsShownAndSetBackAndThePanelFollowsTheController) {
  scannedRequest(285, 20, 40, 5);
  panel().clickObject(BT_Accumulate);
  ASSERT_TRUE(running());
  // A run whose reads never end fails; the controller tells its client only when pumped.
  boards_->silenceInterrupt(true);
  for (int i = 0; i < 2000; ++i) clock_.advance(100);
  dialogs.expectMsgBox("Error in PauseDataAccumulation().\nUnable to pause", ui::vbOK);
  panel().setObjValue(CB_Pause, 1);
  EXPECT_EQ(dialogs.pending(), 0u);
  // The box was ticked by the click, so after the refusal the form has to clear it again or the
  // panel would show a pause that never happened.
  EXPECT_EQ(panel().object(CB_Pause).value, 0);
  EXPECT_TRUE(running());
  dialogs.expectMsgBox("Detector Failure, Abort?", ui::vbNo);
  // Waits for the controller's mode, not the form's state: after the answer No the form stays in
  // ST_ACCUMULATING, so waiting for ST_IDLE would not end.
  const bool failed = runUntil([&] { return mode() == AcqModeNone; });
  boards_->silenceInterrupt(false);
  ASSERT_TRUE(failed);
  EXPECT_EQ(dialogs.pending(), 0u);
  // No kept the panel running; the next pause finds the controller idle and stops it.
  EXPECT_TRUE(running());
  dialogs.expectMsgBox("Error in PauseDataAccumulation(). Not accumulating data", ui::vbOK);
  panel().setObjValue(CB_Pause, 1);
  EXPECT_TRUE(idle());
}

// Zero scans make the controller refuse the start. A click on the sheet turns the refusal into a
// message box, whereas a direct call of the handler lets the ComError through; both must leave the
// panel idle.
TEST_F(AcquisitionRunTest, ARefusedStartShowsTheControllersTextAndLeavesThePanelIdle) {
  scannedRequest(285, 20, 40, 0);
  dialogs.expectMsgBox("Spectrometer busy/locked", ui::vbOK);
  panel().clickObject(BT_Accumulate);
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_TRUE(idle());
  EXPECT_EQ(mode(), AcqModeNone);
  // A caller pressing the button itself gets the error.
  EXPECT_THROW(form_->SheetControlPanelObjClick("BT_Accumulate", BT_Accumulate), com::ComError);
  EXPECT_TRUE(idle());
  EXPECT_TRUE(type(3, 2, "290"));
}

// With 100 points, data point k belongs to chart point 99 - k and sheet row 4 + k: a block
// starting at 10 begins at chart point 89 and row 14.
TEST_F(AcquisitionRunTest, NewPointsGoToTheMirroredChartPointTheirRowAndTheRecord) {
  TScanParams request;
  request.npts = 100;
  form_->LoadScanRecord(request);
  form_->PrepareSpectrumDisplay(200, 0.1, 100);
  struct Case {
    LONG count, start;
    std::vector<LONG> chartPoints, rows;
  };
  const Case cases[] = {
      {3, 10, {89, 88, 87}, {14, 15, 16}},
      {4, 98, {1, 0}, {102, 103}},  // past the end: dropped
      {3, -2, {99}, {4}},           // before the start: dropped
  };
  LONG value = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    std::vector<LONG> values;
    // The counter runs on through the cases, so the values differ throughout and one left by an
    // earlier case cannot pass for a new one.
    for (LONG i = 0; i < c.count; ++i) values.push_back(++value * 10);
    form_->StoreNewPoints(values.data(), c.count, c.start);
    // For a start of -2 the first two values fall before point 0, so the comparison begins at
    // values[2], which is data point 0.
    const LONG first = std::max<LONG>(c.start, 0);
    for (std::size_t i = 0; i < c.chartPoints.size(); ++i) {
      const double expected = values[first - c.start + static_cast<LONG>(i)];
      EXPECT_EQ(series().y(c.chartPoints[i]), expected);
      EXPECT_EQ(data().numberRC(c.rows[i], 2), expected);
      EXPECT_EQ(form_->ScanRecord.sfaData.at<LONG>(c.rows[i] - 4), expected);
    }
  }
  // Row 104 would be point 100, one past the last, so it must stay empty after the block that ran
  // over the end.
  EXPECT_EQ(data().cellType(104, 2), sheet::CellType::Empty);
}

// The step is 1000 / 20000 = 0.05. Data point 19999 lies in row 4 + 19999 = 20003 and holds the
// lowest energy, 600 - 500 = 100.
TEST_F(AcquisitionRunTest, ARunOfMorePointsThanTheSheetHasRowsGrowsTheSheet) {
  scannedRequest(600, 1000, 20000, 1);
  panel().clickObject(BT_Accumulate);
  ASSERT_TRUE(running());
  EXPECT_EQ(series().count(), 20000u);
  EXPECT_EQ(data().numberRC(20003, 1), 100);
  stop();
  EXPECT_TRUE(idle());
}

TEST_F(AcquisitionRunTest, ALateReadCompletionAfterARebuildToFewerPointsStaysInRange) {
  scannedRequest(285, 20, 10, 1);
  panel().clickObject(BT_Accumulate);
  ASSERT_EQ(series().count(), 10u);
  // Delivers 128 values to a display of 10 points. Chart point 9 is data point 0, so its value
  // shows that the part that fits was still taken.
  form_->DetectorReadComplete(
      S_OK, com::Variant::fromArray(com::SafeArray::of(VT_I4, std::vector<LONG>(128, 4)).Detach()), 9);
  EXPECT_EQ(series().y(9), 4);
  stop();
}

TEST_F(AcquisitionRunTest, ClosingTheFormMidRunStopsTheAccumulation) {
  form_->show();
  scannedRequest(285, 20, 40, 50);
  panel().clickObject(BT_Accumulate);
  ASSERT_EQ(mode(), AcqModeScanned);
  // Closing has to stop the run first, so it goes through withClockRunning just as stop() does.
  withClockRunning([&] { form_->reject(); });
  EXPECT_EQ(mode(), AcqModeNone);
  EXPECT_EQ(form_->spState, ST_IDLE);
}

// Three points at 100, 101 and 102 carry 10, 20 and 30, so the header text tells which one was
// picked.
TEST_F(AcquisitionRunTest, TheReadOutPicksTheNearerPointAndATieTheHigherIndex) {
  form_->show();
  form_->PrepareSpectrumDisplay(100, 1, 3);
  for (std::size_t i = 0; i < 3; ++i) series().setY(i, 10.0 * (i + 1));
  form_->Chart1().grab();
  auto readOut = [&](double x) {
    form_->Chart1MouseMove(0, static_cast<int>(std::lround(series().calcXPos(x))), 5);
    return form_->Chart1().chart().header->text.at(0);
  };
  EXPECT_EQ(readOut(100), "100.00, 10");
  EXPECT_EQ(readOut(101.2), "101.00, 20");
  EXPECT_EQ(readOut(101.9), "102.00, 30");
  // Exactly halfway between points 1 and 2 under a pixel column.
  const int column = static_cast<int>(std::lround(series().calcXPos(101.5)));
  // A pixel column seldom lies at exactly 101.5, so point 1 is moved to make the tie exact. Were
  // the column at 101.4, point 1 would go to 2 × 101.4 - 102 = 100.8, leaving both points 0.6
  // away.
  const double halfway = series().xScreenToValue(column);
  series().setX(1, 2 * halfway - 102);
  // Compares without tolerance because rounding in the line above could break the tie, and the
  // read-out below would then prove nothing.
  ASSERT_EQ(halfway - series().x(1), series().x(2) - halfway);
  form_->Chart1MouseMove(0, column, 5);
  EXPECT_EQ(form_->Chart1().chart().header->text.at(0), "102.00, 30");
  form_->Chart1().chart().header.change([](chart::Titles& t) { t.text = {"Data"}; });
  form_->Chart1MouseMove(0, static_cast<int>(std::lround(series().calcXPos(103))), 5);
  // 103 lies beyond the last point, so the header keeps the text just set.
  EXPECT_EQ(form_->Chart1().chart().header->text.at(0), "Data");
  // A single point has no neighbour to compare with; it must still be read out, with the 0 of a
  // freshly prepared display.
  form_->PrepareSpectrumDisplay(100, 1, 1);
  form_->Chart1MouseMove(0, 3, 5);
  EXPECT_EQ(form_->Chart1().chart().header->text.at(0), "100.00, 0");
  form_->reject();
}

}  // namespace
}  // namespace setup_test
