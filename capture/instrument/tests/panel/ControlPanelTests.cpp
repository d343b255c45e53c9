/*
 * Exercises the instrument control panel as an operator would, by clicks and typed values, against
 * simulated boards on a virtual clock. The fixture registers the servers, declares the forms and
 * starts the driver; its helpers open the panel, feed its controls and let time pass until a
 * condition holds. One long test then walks through blocks in a fixed order. The blocks share the
 * process-wide controller, the registry and the recording host, so the spot type, script flags and
 * open or closed panel left by one block are the starting point of the next.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <algorithm>

#include "../SpectrumFixture.h"
#include "chart/Chart.h"
#include "charttesting/RecordingCanvas.h"
#include "com/Module.h"
#include "controller/ControllerEnd.h"
#include "enginetesting/EngineFixture.h"
#include "kernel/Clock.h"
#include "kernel/Synch.h"
#include "registry/Key.h"
#include "ui/Forms.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "ui/FrameContents.h"
#include "uitesting/UiTest.h"
#include "vorncore/RegistryValue.h"
#include "vorncore/SharedModules.h"
#include "vorncore/XrayConf.h"
#include "vorncoretesting/RecordingPorts.h"
#include "vorninstrument/InstrumentForms.h"
#include "vorninstrumenttesting/RecordingHost.h"
#include "vorninstrument/Signature.h"
#include "vorninstrument/Tracker.h"
#include "uitesting/FormCheck.h"
#include "vorninstrument/frmConfSpot.h"
#include "vorninstrument/frmSignature.h"
#include "vorninstrument/frmVornControlPnl.h"

namespace vorninstrument {
namespace {

// The panel on the program's controller over the simulated boards, on the virtual clock. The
// controller is one per process and kept by its accessor: this program has this test alone.
class ControlPanelTest : public controller::EngineTest {
 protected:
  // The application must exist before any widget is made, and the forms must be declared before
  // the registry can load them by name. The panel itself is not loaded here, because its first
  // opening raises a dialog that the test has to script beforehand.
  ControlPanelTest() {
    ui::testing::application();
    EXPECT_EQ(com::registerServerLibrary(SPECTREL_LIBRARY), S_OK);
    EXPECT_EQ(com::registerServerLibrary(TARNEX_CONTROLLER_LIBRARY), S_OK);
    registry::Key::create(HKEY_LOCAL_MACHINE, kConfigurationKey);
    defineInstrumentForms(host);
    startDriver();
  }
  // This also runs when an ASSERT has left the test early with the panel still open. The form goes
  // first because it works on the controller, and the clock is kept moving so that a wait on the
  // controller's thread during either step can end.
  ~ControlPanelTest() override {
    withClockRunning([] {
      ui::forms().unload("frmVornControlPnl");
      controller::endSpectrometerController();
    });
  }

  // Looked up afresh at each call, since the test closes and reopens the panel; a reference kept
  // across a close would dangle. The result of find is dereferenced unchecked, so the panel must
  // be loaded.
  frmVornControlPnl& panel() { return static_cast<frmVornControlPnl&>(*ui::forms().find("frmVornControlPnl")); }
  void openPanel() {
    ui::forms().load("frmVornControlPnl").show();
    QApplication::processEvents();
  }
  // Setting the index from code does not emit activated, which Qt reserves for a user's choice, so
  // it is emitted by hand for the panel's handler to run. A missing entry fails the test but
  // returns from this helper only; the caller goes on.
  static void choose(QComboBox* box, const QString& entry) {
    const int index = box->findText(entry);
    ASSERT_GE(index, 0) << entry.toStdString();
    box->setCurrentIndex(index);
    emit box->activated(index);
  }
  // As with activated, setText alone does not emit editingFinished, so a handler that takes over a
  // finished entry would not run without the explicit signal.
  static void type(ui::TextBox* box, const QString& text) {
    box->setText(text);
    emit box->editingFinished();
  }
  long mode() {
    EnumAcquisitionMode value = AcqModeNone;
    COM_CHECK(vorncore::GetSpectrometerController()->get_AcquisitionMode(&value));
    return value;
  }
  // Lets the program run, its events and timers served, while the clock moves on, until `done`
  // holds; false when it still does not after `limitMs`. The clock keeps moving inside the
  // handlers too, as an accumulation's end waits for the controller's thread.
  bool runUntil(const std::function<bool()>& done, std::uint64_t limitMs = 600000) {
    bool reached = false;
    withClockRunning([&] {
      const ULONGLONG end = GetTickCount64() + limitMs;
      // The condition is tested before the first sleep, so one that already holds returns at once.
      // The limit counts virtual milliseconds: the default 600000 is ten minutes of simulated
      // time, not of waiting.
      while (!(reached = done()) && GetTickCount64() < end) {
        // Each round moves on by 50 ms, then serves the controller's messages before Qt's events,
        // so that the panel's handlers see what the controller has just delivered.
        Sleep(50);
        controller::pump();
        QApplication::processEvents();
      }
    });
    return reached;
  }
  // Draws the panel's chart as the widget does, the after-draw listeners included.
  chart::testing::RecordingCanvas draw() {
    chart::testing::RecordingCanvas canvas;
    auto& chart = panel().TChart1->chart();
    chart.draw(canvas,
               {0, 0, static_cast<double>(panel().TChart1->width()), static_cast<double>(panel().TChart1->height())});
    return canvas;
  }

  // As members, both exist before the constructor body hands the host to the forms, and both
  // outlive the destructor body that unloads the panel.
  testing::RecordingHost host;
  ui::ScriptedDialogs script;
};

// A read-out stands inside its frame's contents, below the title, with room for its whole text.
::testing::AssertionResult readable(const QLabel* readout) {
  // The cast is unchecked, so the label must be a direct child of a group box. That also puts its
  // geometry and the frame's contents in the same coordinates, which the containment test below
  // needs.
  const QRect contents = ui::frameContents(*static_cast<const QGroupBox*>(readout->parentWidget()));
  const QFontMetrics metrics = readout->fontMetrics();
  const std::string name = readout->objectName().toStdString() + " \"" + readout->text().toStdString() + "\"";
  // Tested first because an empty text has no width and would pass the size check below.
  if (readout->text().trimmed().isEmpty()) return ::testing::AssertionFailure() << name << " shows nothing";
  if (!readout->isVisible()) return ::testing::AssertionFailure() << name << " is hidden";
  if (!contents.contains(readout->geometry()))
    return ::testing::AssertionFailure() << name << " leaves its frame's contents, " << contents.height() << " px tall";
  if (readout->height() < metrics.height() || readout->width() < metrics.horizontalAdvance(readout->text()))
    return ::testing::AssertionFailure() << name << " is " << readout->width() << " x " << readout->height() << " px";
  return ::testing::AssertionSuccess();
}

TEST_F(ControlPanelTest, WorksTheInstrumentByHandBesideTheScriptRunsAndReloadsASavedSignature) {
  {
    SCOPED_TRACE("without a spot type the operator is asked for it");
    // The expectation has to be queued before the panel opens, since the modal dialog appears
    // inside that call. Choosing option 4 is what later puts 4 into SpotType and fills the spot
    // list with the names of type 4.
    script.expectForm("frmConfSpot", [](ui::ModalDialog& dialog) {
      auto& chooser = dynamic_cast<frmConfSpot&>(dialog);
      EXPECT_EQ(chooser.windowTitle(), "Configure Type of Spot Control");
      EXPECT_EQ(chooser.Option1[4]->text(), "Q85 - Line / Spot Source");
      chooser.Option1[4]->click();
      chooser.cmbClose->click();
    });
    openPanel();
    EXPECT_EQ(script.pending(), 0u);
    auto xrays = registry::Key::create(HKEY_LOCAL_MACHINE, vorncore::XrayConf::kXRayKey);
    EXPECT_EQ(xrays.readDword("SpotType"), 4u);
    ASSERT_EQ(panel().cboSpot->count(), 9);
    EXPECT_EQ(panel().cboSpot->itemText(0).toStdString(), vorncore::XrayConf::SpotSizeName(4, 0));
    EXPECT_EQ(panel().cboSpot->currentIndex(), 0) << "the fresh boards answer no spot: the first entry, for Start";
    EXPECT_EQ(panel().windowTitle(), " Vorn Control Panel");
    for (const std::string& cut : ui::testing::cutTexts(panel())) ADD_FAILURE() << cut;
    EXPECT_EQ(panel().cmdStart->text(), "&START *");
  }
  {
    SCOPED_TRACE("an unscanned capture of 1:30 at 200 ms reads 450 times");
    choose(panel().cboAcqt, "200");
    type(panel().txtTime, "1:30");
    // 1:30 is 90 s, or 90000 ms, and 90000 / 200 gives 450 reads.
    EXPECT_EQ(panel().countArg(), 450);
  }
  {
    SCOPED_TRACE("a scanned C 1s region grows live, peaks at 284.8 eV and ends after its one pass");
    panel().chkScan->click();
    ASSERT_EQ(panel().scanMode(), 1);
    for (ui::TextBox* box : {panel().txtScans, panel().txtWW, panel().txtEvstp}) {
      EXPECT_TRUE(box->isEnabled() && !box->locked());
      EXPECT_EQ(box->palette().color(QPalette::Base), Qt::white) << "the window background once scanning";
    }
    EXPECT_TRUE(panel().txtTime->locked()) << "the scan time is shown, not typed";
    choose(panel().cboSpot, panel().cboSpot->itemText(1));
    choose(panel().cboRes, "3");
    choose(panel().cboAcqt, "100");
    type(panel().txtCBE, "285");
    type(panel().txtWW, "20");
    type(panel().txtEvstp, "0.1");
    type(panel().txtScans, "1");
    // A window of 20 eV in steps of 0.1 eV has 200 intervals and so 201 points. Centred on 285 eV
    // it starts at 285 - 20 / 2 = 275 eV.
    EXPECT_EQ(panel().pointCount(), 201);
    EXPECT_EQ(panel().lowBe(), 275);
    const auto shown = script.transcript().size();
    panel().cmdStart->click();
    // An unexpected message box would lengthen the transcript. The last entry is read only when
    // the comparison fails, so the text of that box appears in the failure.
    EXPECT_EQ(script.transcript().size(), shown) << script.transcript().back();
    EXPECT_EQ(mode(), AcqModeScanned);
    EXPECT_TRUE(panel().Timer1.enabled());
    EXPECT_FALSE(panel().cboAperture->isEnabled());
    const auto& series = panel().TChart1->chart().series(0);
    ASSERT_EQ(series.count(), 201u);
    EXPECT_LT(series.x(0), series.x(200)) << "ascending energy";
    const auto counted = [&] {
      return std::count_if(series.yValues().begin(), series.yValues().end(), [](double y) { return y > 0; });
    };
    ASSERT_TRUE(runUntil([&] { return counted() > 0; }, 300000));
    // Taken in the middle of the pass, so that the larger number at its end shows the chart
    // filling as counts arrive and not all at once.
    const auto early = counted();
    EXPECT_TRUE(readable(panel().ScanIndicator));
    EXPECT_TRUE(readable(panel().lblCountRate));
    EXPECT_TRUE(panel().Timer1.enabled()) << "still acquiring after the first counts";
    ASSERT_TRUE(runUntil([&] { return !panel().Timer1.enabled(); }));
    EXPECT_GT(counted(), early);
    EXPECT_TRUE(panel().cboAperture->isEnabled()) << "enabled again after the pass that ends it";
    EXPECT_TRUE(panel().chkXrayOperate->isEnabled());
    const auto peak = std::max_element(series.yValues().begin(), series.yValues().end()) - series.yValues().begin();
    const double step = series.x(1) - series.x(0);
    // Points lie 0.1 eV apart, so the nearest one is at most 0.05 eV from the line. With the first
    // point at 275 eV, 284.8 eV falls on index 98.
    EXPECT_LE(std::abs(series.x(static_cast<std::size_t>(peak)) - 284.8), step / 2)
        << "the point nearest the C 1s line";

    auto dataset = frmVornControlPnl::kept.panelDataset;
    ASSERT_TRUE(dataset);
    LONG npts = 0, count = 0;
    COM_CHECK(dataset->get_Npts(&npts));
    // The dataset runs against the chart's ascending energy, so the index is mirrored: series
    // point 98 of 201 is dataset point 201 - 1 - 98 = 102.
    COM_CHECK(dataset->get_DPoint(npts - 1 - static_cast<LONG>(peak), &count));
    EXPECT_EQ(count, series.y(static_cast<std::size_t>(peak))) << "dataset point i is series point Npts - 1 - i";
    com::Bstr history, name;
    COM_CHECK(dataset->get_History(history.out()));
    COM_CHECK(dataset->get_ExperimentName(name.out()));
    EXPECT_EQ(com::view(history.get()), "Raw");
    EXPECT_EQ(com::view(name.get()), "Vorn Control Panel");
    ASSERT_TRUE(host.bigDisplay.starts_with("Count Rate: ")) << host.bigDisplay;
    // The prefix has 12 characters, so the whole text is 18 long whatever the rate.
    EXPECT_EQ(host.bigDisplay.size(), std::string("Count Rate: ").size() + 6) << "the rate right-aligned in six";

    SCOPED_TRACE("the pointer over the peak reads it back, and so does a tracker");
    COM_CHECK(dataset->put_ObjectRef(com::make<testing::Binding>(0).get()));
    vorncore::testing::RecordingViewerControl viewer;
    viewer.spectrum = dataset;
    std::shared_ptr<chart::Chart> chart(panel().TChart1->sharedChart());
    Tracker tracker(chart, viewer);
    std::vector<std::pair<double, double>> tracked;
    tracker.Track.add([&](double energy, double counts, bool) { tracked.emplace_back(energy, counts); });
    draw();
    // A pointer stands on whole pixels, hence the rounding. The chart is drawn before the move, so
    // that the pixel position matches its present size, and again after it, so that the after-draw
    // listeners run with the pointer in place.
    chart->mouseMove(0, {std::round(series.calcXPos(series.x(static_cast<std::size_t>(peak)))), 60});
    draw();
    const std::string expected =
        QString::number(series.x(static_cast<std::size_t>(peak)), 'f', 2).toStdString() + ", " + std::to_string(count);
    EXPECT_EQ(chart->header->text.at(0), expected);
    ASSERT_FALSE(tracked.empty());
    EXPECT_NEAR(tracked.back().first, series.x(static_cast<std::size_t>(peak)), 1e-9);
    EXPECT_EQ(tracked.back().second, count);
  }
  {
    SCOPED_TRACE("a handler that fails says so and leaves the panel usable");
    // The pointer keeps the detector until this block ends. Its release there is what lets the
    // later blocks acquire again.
    com::ComPtr<IDetector> held;  // the controller lends its detector to one client at a time
    COM_CHECK(vorncore::GetSpectrometerController()->GetDetector(held.out()));
    script.expectMsgBox("Error in Accumulate_Button handler: ", ui::vbOK);
    panel().cmdStart->click();
    EXPECT_EQ(script.pending(), 0u);
    ASSERT_FALSE(script.transcript().empty());
    EXPECT_NE(script.transcript().back().find("Detector Locked/Busy"), std::string::npos) << script.transcript().back();
    EXPECT_EQ(mode(), AcqModeNone);
    EXPECT_FALSE(panel().Timer1.enabled());
    EXPECT_TRUE(panel().cboAperture->isEnabled());
    EXPECT_TRUE(panel().cmdStart->isEnabled());
  }
  {
    SCOPED_TRACE("Start and Abort are refused while a script runs, between its rows as well");
    // The second pass has a script running but no acquisition active, the state between two rows,
    // and the buttons must still refuse. The loop leaves scriptRunning set, which the Exit block
    // below relies on.
    for (bool active : {true, false}) {
      host.scriptRunning = true;
      host.acquisitionActive = active;
      script.expectMsgBox("Please wait to start a scan untill after all MRS scans are complete.", ui::vbOK);
      panel().cmdStart->click();
      script.expectMsgBox("Please do not use this button while MRS scans are running.", ui::vbOK);
      panel().cmdStop->click();
      EXPECT_EQ(script.pending(), 0u);
      EXPECT_EQ(mode(), AcqModeNone) << "nothing started";
    }
  }
  {
    SCOPED_TRACE("Exit leaves the script's accumulation alone");
    auto spectrometer = vorncore::GetSpectrometerController();
    COM_CHECK(spectrometer->BeginScannedAccumulation(2, 1, 101, 280, 10, 2));
    panel().cmdClose->click();
    QApplication::processEvents();
    EXPECT_FALSE(ui::forms().isLoaded("frmVornControlPnl"));
    EXPECT_EQ(mode(), AcqModeScanned);
    EXPECT_EQ(host.tools.back(), (std::pair<std::string, bool>{"mnuVornCntPnl", false}));
    // Exit left this accumulation running, so it is ended here; otherwise the next block would
    // begin one on top of it.
    withClockRunning([&] { COM_CHECK(spectrometer->AbortAccumulation()); });
  }
  {
    SCOPED_TRACE("opened outside a script run, the panel stops what accumulates and shows the dwell");
    // With both flags cleared the panel no longer yields to a script, so the accumulation begun
    // below is one it may stop on opening.
    host.scriptRunning = host.acquisitionActive = false;
    auto spectrometer = vorncore::GetSpectrometerController();
    COM_CHECK(spectrometer->BeginScannedAccumulation(2, 1, 101, 280, 10, 2));
    withClockRunning([&] { openPanel(); });
    EXPECT_EQ(mode(), AcqModeNone);
    LONG dwell = 0;
    COM_CHECK(spectrometer->get_DetectorDwell(&dwell));
    EXPECT_EQ(panel().cboAcqt->currentText().toLong(), dwell);
    withClockRunning([&] { panel().cmdClose->click(); });
    COM_CHECK(spectrometer->get_DetectorDwell(&dwell));
    EXPECT_EQ(dwell, 100) << "Exit leaves the detector at 100 ms";
  }
  {
    SCOPED_TRACE("a non-monochromated source: its one spot entry is selected and Start acquires");
    // Written while the panel is closed, because the spot list is built anew for the type found at
    // opening. A type is now stored, so no dialog is scripted.
    registry::Key::create(HKEY_LOCAL_MACHINE, vorncore::XrayConf::kXRayKey).writeDword("SpotType", 0);
    withClockRunning([&] { openPanel(); });
    ASSERT_EQ(panel().cboSpot->count(), 1);
    EXPECT_EQ(panel().cboSpot->currentText(), "Other");
    const auto shown = script.transcript().size();
    panel().cmdStart->click();
    EXPECT_EQ(script.transcript().size(), shown) << script.transcript().back();
    EXPECT_NE(mode(), AcqModeNone);
    withClockRunning([&] {
      panel().cmdStop->click();
      panel().cmdClose->click();
    });
    EXPECT_EQ(mode(), AcqModeNone);
  }
  {
    SCOPED_TRACE("a saved signature is reloaded by the controller, and only then said so");
    auto& signature = static_cast<frmSignature&>(ui::forms().load("frmSignature"));
    signature.show();
    vorncore::testing::RecordingViewerControl viewer;
    // All 128 channels hold the same count of 9, and the file is expected to hold 1.0 for each:
    // the signature keeps the channels relative to one another, not the raw counts.
    viewer.document = testing::document({testing::spectrum(280, 1, std::vector<LONG>(128, 9))});
    signature.gsc = &viewer;
    signature.Capturebtn->click();
    // The controller's own notice of a fresh machine's coefficients comes first.
    script.expectMsgBox("Detector coefficient information missing from the registry", ui::vbOK);
    script.expectMsgBox("New signature values have been save and reloaded for use.", ui::vbOK);
    withClockRunning([&] { signature.SaveBtn->click(); });
    EXPECT_EQ(script.pending(), 0u);
    EXPECT_EQ(readSignature(signaturePathStoringDefault()), std::vector<double>(128, 1.0));
    EXPECT_EQ(historyFiles(signaturePathStoringDefault()).size(), 1u);
    // The form still points at the viewer, which is local to this block, so it is unloaded before
    // the viewer goes.
    ui::forms().unload("frmSignature");
  }
}

}  // namespace
}  // namespace vorninstrument
