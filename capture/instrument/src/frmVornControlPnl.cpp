/*
 * Runs a spectrometer from one window: it reads the instrument's state into the controls, starts a
 * scanned or unscanned accumulation and plots the counts as they arrive. The edit handlers turn
 * texts into the numbers a start needs, and ReadPanelParameters reruns them just before each
 * start. During a run a timer polls for new points and an event sink delivers finished spectra;
 * both write through putCount into the dataset and the chart series that mirrors it. The timer's
 * enabled state marks the panel's own run, and host acquisitions or scripts block starting and
 * aborting.
 */
#include "vorninstrument/frmVornControlPnl.h"

#include <algorithm>

#include "ui/PlacedControls.h"
#include "chart/Chart.h"
#include "com/Com.h"
#include "registry/Key.h"
#include "ui/DialogService.h"
#include "ui/Forms.h"
#include "ui/FrameContents.h"
#include "ui/Twips.h"
#include "vb/Conversions.h"
#include "vb/Dates.h"
#include "vorncore/RegistryValue.h"
#include "vorncore/SharedModules.h"
#include "vorncore/XrayConf.h"
#include "vorninstrument/InstrumentHostPort.h"
#include "vorninstrument/PanelTexts.h"
#include "vorninstrument/Signature.h"

namespace vorninstrument {

// Static, so the last spot, centre energy, count argument, dataset and cursor position outlive a
// single panel instance.
PanelVariables frmVornControlPnl::kept;

namespace {

using vorncore::SpotControllerType;

constexpr const char* kScriptRunningStart = "Please wait to start a scan untill after all MRS scans are complete.";
constexpr const char* kScriptRunningAbort = "Please do not use this button while MRS scans are running.";
// The order matters: readInstrument turns a dwell into a position in this list, and its fallback
// formula counts on steps of 25 from 200 downwards.
const QStringList kDwells = {"200", "175", "150", "125", "100", "75", "50", "25", "10"};
const chart::Colour kYellow = 0x00FFFF;
const char* kPaleYellow = "background-color: rgb(255, 255, 128);";

// Calls a getter that delivers through a pointer and hands the value back. T has to be the type
// the getter writes, because the address of a T is passed to it unchanged.
template <class T, class Get>
T read(ISpectrometerController* controller, Get get) {
  T value{};
  COM_CHECK((controller->*get)(&value));
  return value;
}

double number(const QLineEdit* box) { return vb::CDbl(box->text().toStdString()); }
long wholeNumber(const QString& text) { return vb::CLng(vb::CDbl(text.toStdString())); }

// An index outside the list clears the selection instead of being clamped. readInstrument relies
// on the resulting -1 to notice a spot that the list does not hold.
void selectIndex(QComboBox* box, long index) {
  box->setCurrentIndex(index >= 0 && index < box->count() ? static_cast<int>(index) : -1);
}

// A registry value as a whole number; 0 when missing or not a number.
double storedNumber(const registry::Key& key, const char* name) {
  const std::string text = vorncore::readText(key, name);
  return vb::IsNumeric(text) ? vb::CDbl(text) : 0;
}

// The read-out stands below its frame's title, as tall as its font needs; the frame grows to hold
// it. What it grew by.
int holdReadout(QGroupBox* frame, QLabel* readout) {
  const QRect contents = ui::frameContents(*frame);
  const int height = readout->fontMetrics().height() + 2;
  // With a font height of 16 the label is 18 high and needs 20. A contents area of 12 makes the
  // frame grow by 8, while one of 30 leaves it as it is.
  const int grown = std::max(0, height + 2 - contents.height());
  frame->resize(frame->width(), frame->height() + grown);
  readout->setGeometry(contents.left() + 2, contents.top() + 1, contents.width() - 4, height);
  return grown;
}

}  // namespace

frmVornControlPnl::frmVornControlPnl(InstrumentHostPort& host)
    : ui::Form("frmVornControlPnl"), host_(host), events_(com::make<controllerclient::DetectorEventSink>()) {
  using namespace ui::controls;
  setWindowTitle(" Vorn Control Panel");
  resize(5955, 8040);
  Label2 = label(this, "Label2", "Spectrometer Controles", {8, 4, 380, 18});
  chkFloodG = checkBox(this, "chkFloodG", "Flood Gun", {16, 24, 110, 20});
  chkFloodG->setToolTip("Charge Neutralizern starts, If box checked, when START clicked");
  chkIonG = checkBox(this, "chkIonG", "Ion Gun", {16, 46, 110, 20});
  chkIonG->setToolTip("Ion Gun starts, If box check, when START is clicked");
  chkXrayOperate = checkBox(this, "chkXrayOperate", "X-ray Gun Operate", {16, 68, 140, 20});
  label(this, "lblAperture", "Aperture", {160, 24, 60, 18});
  cboAperture = comboBox(this, "cboAperture", {"None", "One", "Both"}, {224, 22, 80, 22});
  cboAperture->setCurrentIndex(0);

  lblCBE = label(this, "lblCBE", "CBE", {16, 100, 70, 18});
  txtCBE = textBox(this, "txtCBE", {90, 98, 70, 22});
  txtCBE->setToolTip("Center Binding Energy for collection window");
  lblSpot = label(this, "lblSpot", "Spot size", {16, 126, 70, 18});
  cboSpot = comboBox(this, "cboSpot", {}, {90, 124, 110, 22});
  cboSpot->setToolTip("Select spot size");
  lblRes = label(this, "lblRes", "Resolution", {16, 152, 70, 18});
  cboRes = comboBox(this, "cboRes", {}, {90, 150, 70, 22});
  cboRes->setToolTip("Select Spectrometer Resolution");
  lblScanTime = label(this, "lblScanTime", "Capture T", {16, 178, 70, 18});
  txtTime = textBox(this, "txtTime", {90, 176, 70, 22});
  txtTime->setText("15");
  txtTime->setToolTip("Capture Time or Averaging Time in seconds");

  chkScan = checkBox(this, "chkScan", "Scans", {220, 100, 70, 20});
  chkScan->setToolTip("check enables scan mode");
  txtScans = textBox(this, "txtScans", {300, 98, 70, 22});
  txtScans->setText("1");
  txtScans->setToolTip("Enter number of scans");
  lblWW = label(this, "lblWW", "Window", {220, 126, 70, 18});
  txtWW = textBox(this, "txtWW", {300, 124, 70, 22});
  txtWW->setText("20");
  txtWW->setToolTip("Enter scan window width in ev");
  lblStep = label(this, "lblStep", "ev/step", {220, 152, 70, 18});
  txtEvstp = textBox(this, "txtEvstp", {300, 150, 70, 22});
  txtEvstp->setText("1");
  txtEvstp->setMaxLength(5);
  txtEvstp->setToolTip("Step size for scan in ev");
  lblAcqt = label(this, "lblAcqt", "Time/step", {220, 178, 70, 18});
  cboAcqt = comboBox(this, "cboAcqt", {}, {300, 176, 70, 22});
  cboAcqt->setToolTip("data collection time per step entered in milliseconds");
  for (ui::TextBox* box : {txtCBE, txtTime, txtScans, txtWW, txtEvstp}) box->setAlignment(Qt::AlignRight);

  cmdStart = button(this, "cmdStart", "&START *", {16, 210, 110, 30});
  cmdStart->setToolTip("Starts data capture and turns on guns.  If scan running it will be restarted.");
  cmdStart->setStyleSheet("background-color: rgb(255, 255, 0);");
  cmdStart->setDefault(true);
  cmdStop = button(this, "cmdStop", "Abort", {140, 210, 110, 30});
  cmdStop->setToolTip("Stops data capture and turns off guns");
  cmdClose = button(this, "cmdClose", "Exit", {264, 210, 110, 30});
  fmScans = placed(new QGroupBox("Scans", this), "fmScans", {16, 244, 170, 26});
  ScanIndicator = label(fmScans, "ScanIndicator", "", {4, 4, 160, 18});
  fmCountRate = placed(new QGroupBox("Count Rate", this), "fmCountRate", {200, 244, 170, 26});
  lblCountRate = label(fmCountRate, "lblCountRate", "", {4, 4, 160, 18});
  // The two frames stand side by side, so the chart has to move by the larger growth and not by
  // the sum of both.
  int grown = 0;
  for (auto [frame, box] : {std::pair{fmScans, ScanIndicator}, {fmCountRate, lblCountRate}}) {
    box->setAlignment(Qt::AlignCenter);
    box->setStyleSheet(kPaleYellow);
    box->hide();
    grown = std::max(grown, holdReadout(frame, box));
  }
  setScanBoxes(false);

  // What the read-outs' frames grew by moves the chart down and lengthens the window.
  resize(5955, 8040 + ui::pixelsToTwips(grown));
  TChart1 = placed(
      new chart::ChartWidget(this), "TChart1",
      {ui::twipsToPixels(120), ui::twipsToPixels(4080) + grown, ui::twipsToPixels(5655), ui::twipsToPixels(3855)});
  TChart1->chart().addSeries(chart::scLine);
  TChart1->chart().aspect.change([](chart::Aspect& aspect) { aspect.view3D = false; });
  TChart1->chart().legend.change([](chart::Legend& legend) { legend.visible = false; });

  Timer1.setInterval(250);
  // The timer stays off until beginAccumulation has a dataset to fill, because the tick handler
  // uses kept.panelDataset without a null check.
  Timer1.setEnabled(false);
  connectHandlers();
}

// The sink's callbacks capture this, so the connection has to end before the panel's members go; a
// later event would otherwise call into a destroyed object.
frmVornControlPnl::~frmVornControlPnl() { events_->disconnect(); }

// The outer layer for the control, timer and sink handlers: a std::exception becomes a message
// naming the handler and does not escape into the Qt event loop or the COM caller. Other exception
// types pass through.
void frmVornControlPnl::guarded(const char* name, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    ui::msgBox(std::string("Error in ") + name + " handler: " + error.what(), ui::vbOKOnly | ui::vbExclamation);
  }
}

void frmVornControlPnl::connectHandlers() {
  // The name and the member pointer are copied into the connected lambda, since it runs long after
  // this function has returned.
  const auto on = [this](auto* control, auto signal, const char* name, void (frmVornControlPnl::*handler)()) {
    connect(control, signal, this, [this, name, handler] { guarded(name, [&] { (this->*handler)(); }); });
  };
  // Qt emits clicked and activated for user actions only, not for setChecked or setCurrentIndex.
  // That lets readInstrument show the instrument's state without the handlers writing it back.
  on(chkFloodG, &QCheckBox::clicked, "chkFloodG_Click", &frmVornControlPnl::chkFloodG_Click);
  on(chkIonG, &QCheckBox::clicked, "chkIonG_Click", &frmVornControlPnl::chkIonG_Click);
  on(chkXrayOperate, &QCheckBox::clicked, "chkXrayOperate_Click", &frmVornControlPnl::chkXrayOperate_Click);
  on(chkScan, &QCheckBox::clicked, "chkScan_Click", &frmVornControlPnl::chkScan_Click);
  on(cboAperture, &QComboBox::activated, "cboAperture_Click", &frmVornControlPnl::cboAperture_Click);
  on(cmdStart, &QPushButton::clicked, "Accumulate_Button", &frmVornControlPnl::cmdStart_Click);
  on(cmdStop, &QPushButton::clicked, "Abort_Button", &frmVornControlPnl::cmdStop_Click);
  on(cmdClose, &QPushButton::clicked, "Exit_Button", &frmVornControlPnl::cmdClose_Click);
  on(txtCBE, &QLineEdit::editingFinished, "txtCBE_LostFocus", &frmVornControlPnl::txtCBE_LostFocus);
  on(txtTime, &QLineEdit::editingFinished, "txtTime_LostFocus", &frmVornControlPnl::txtTime_LostFocus);
  on(txtScans, &QLineEdit::editingFinished, "txtScans_LostFocus", &frmVornControlPnl::txtScans_LostFocus);
  on(txtWW, &QLineEdit::editingFinished, "txtWW_LostFocus", &frmVornControlPnl::txtWW_LostFocus);
  on(txtEvstp, &QLineEdit::editingFinished, "txtEvstp_LostFocus", &frmVornControlPnl::txtEvstp_LostFocus);
  on(cboSpot, &QComboBox::activated, "cboSpot_LostFocus", &frmVornControlPnl::cboSpot_LostFocus);
  on(cboRes, &QComboBox::activated, "cboRes_LostFocus", &frmVornControlPnl::cboRes_LostFocus);
  on(cboAcqt, &QComboBox::activated, "cboAcqt_LostFocus", &frmVornControlPnl::cboAcqt_LostFocus);
  Timer1.onTimer = [this] { guarded("Timer1", [this] { Timer1_Timer(); }); };
  events_->onHalfScanComplete = [this](LONG count, const VARIANT& buffer) {
    guarded("OnHalfScanComplete", [&] { onHalfScanComplete(count, buffer); });
  };
  events_->onSpectrumComplete = [this] { guarded("OnSpectrumComplete", [this] { onSpectrumComplete(); }); };
  TChart1->chart().afterDraw.add([this](chart::ChartCanvas& canvas) {
    // Errors are dropped here and not sent through guarded, because this runs with every drawing
    // of the chart and a message box each time would make the panel unusable.
    try {
      afterDraw(canvas);
    } catch (const std::exception&) {}
  });
  TChart1->chart().mouseMoveEvent.add(
      [this](int, int x, int y) { guarded("TChart1_MouseMove", [&] { mouseMove(x, y); }); });
}

void frmVornControlPnl::formLoad() {
  scanMode_ = 0;
  if (!spectrometer_) spectrometer_ = vorncore::GetSpectrometerController();
  events_->connect(spectrometer_.get());
  // The controller may be busy with the host's work, so a leftover accumulation is aborted only
  // when neither a script nor a host acquisition is running.
  if (!host_.ScriptRunning() && !host_.AcquisitionActive()) COM_CHECK(spectrometer_->AbortAccumulation());
  readSpotType();
  fillSpots();
  lblScanTime->setText("Capture T");
  cboRes->addItems({"1", "2", "3", "4"});
  cboAcqt->addItems(kDwells);
  txtCBE->setText("285");
  txtTime->setText("15");
  // setText does not emit editingFinished, so the number behind a box has to be set along with its
  // text, here and for evStep_ below.
  windowWidth_ = 20;
  txtWW->setText("20");
  txtScans->setText("1");
  evStep_ = 1;
  txtEvstp->setText("1");
  readInstrument();
  readFlags();
}

void frmVornControlPnl::readSpotType() {
  SpotControllerType = 0;
  auto xrays = registry::Key::create(HKEY_LOCAL_MACHINE, vorncore::XrayConf::kXRayKey);
  const std::string stored = vorncore::readText(xrays, "SpotType");
  if (!stored.empty()) {
    SpotControllerType = vb::CLng(vb::CDbl(stored));
    return;
  }
  // No type is stored yet, so the chooser form is shown, and whatever SpotControllerType holds
  // once it returns is written to the registry. It was reset to 0 above, so 0 is stored if nothing
  // changes it.
  vorncore::XrayConf::EnsureXRaySourceDefaults();
  ui::Form& chooser = ui::forms().load("frmConfSpot");
  chooser.show(true, this);
  ui::forms().unload("frmConfSpot");
  xrays.writeDword("SpotType", static_cast<DWORD>(SpotControllerType));
}

void frmVornControlPnl::fillSpots() {
  cboSpot->clear();
  const long type = SpotControllerType;
  // Type 0 lists one spot, types 1 to 3 list five, type 4 lists nine, and any other type leaves
  // the box empty. The position in the list is later cast to EnumSpotSize, so the entries must
  // stay in that order.
  const long entries = type == 0 ? 1 : (type >= 1 && type <= 3 ? 5 : (type == 4 ? 9 : 0));
  for (long i = 0; i < entries; ++i)
    cboSpot->addItem(QString::fromStdString(vorncore::XrayConf::SpotSizeName(type, i)));
  cboSpot->setCurrentIndex(-1);
}

void frmVornControlPnl::readInstrument() {
  ISpectrometerController* c = spectrometer_.get();
  // Each reading stands alone: if one getter fails, its control keeps its earlier state and the
  // remaining steps still run.
  const auto step = [](const std::function<void()>& body) {
    try {
      body();
    } catch (const std::exception&) {}
  };
  step([&] { chkFloodG->setChecked(read<VARIANT_BOOL>(c, &ISpectrometerController::get_ChargeCompensatorGunOn)); });
  step([&] { chkIonG->setChecked(read<VARIANT_BOOL>(c, &ISpectrometerController::get_IonGunEtching)); });
  step([&] { chkXrayOperate->setChecked(read<VARIANT_BOOL>(c, &ISpectrometerController::get_XRayActive)); });
  step([&] { selectIndex(cboAperture, read<EnumAperture>(c, &ISpectrometerController::get_ApertureSetting)); });
  step([&] {
    const auto spot = read<EnumSpotSize>(c, &ISpectrometerController::get_XRaySpotSetting);
    if (spot == 0) {
      com::ComPtr<IXRaySource> source;
      COM_CHECK(c->GetXRaySource(source.out()));
      COM_CHECK(source->put_SpotSize(static_cast<EnumSpotSize>(kept.espot)));
    }
    selectIndex(cboSpot, spot);
  });
  // No spot answered, or one the list does not hold: the panel's last choice, else the first entry,
  // so that Start has a spot to set.
  if (cboSpot->currentIndex() < 0 && cboSpot->count() > 0)
    cboSpot->setCurrentIndex(kept.espot >= 0 && kept.espot < cboSpot->count() ? static_cast<int>(kept.espot) : 0);
  step([&] {
    // resIndex_ counts from 0 while the box shows 1 to 4, so a reading of 2 selects the entry "3".
    resIndex_ = read<LONG>(c, &ISpectrometerController::get_AnalyzerResolution);
    selectIndex(cboRes, resIndex_);
  });
  step([&] {
    const LONG dwell = read<LONG>(c, &ISpectrometerController::get_DetectorDwell);
    const int listed = kDwells.indexOf(QString::number(dwell));
    // A dwell missing from the list is placed by formula: 60 gives 8 - 2.4 = 5.6, cut to 5, which
    // is the entry "75". A dwell of 250 gives -2, and selectIndex then clears the selection.
    selectIndex(cboAcqt, listed >= 0 ? listed : static_cast<long>(vb::Int(8 - dwell / 25.0)));
  });
  for (ui::TextBox* box : {txtCBE, txtTime, txtScans, txtWW, txtEvstp}) box->setSelection(0, 8);
}

void frmVornControlPnl::readFlags() {
  auto configuration = registry::Key::open(HKEY_LOCAL_MACHINE, kConfigurationKey);
  // Without the configuration key the flags and detector widths keep the values they already have.
  if (!configuration) return;
  // The three flags carry separate bits, 1, 2 and 4, so they can be combined into one number
  // without overlapping.
  flgSig_ = IsFlagSet(vorncore::readText(*configuration, "Sig")) ? 1 : 0;
  flgHlin_ = IsFlagSet(vorncore::readText(*configuration, "HLin")) ? 2 : 0;
  flgDither_ = IsFlagSet(vorncore::readText(*configuration, "Dither")) ? 4 : 0;
  // DetWidthRes1 to DetWidthRes4 go to positions 0 to 3, which matches the zero-based resIndex_
  // that showScanTime looks up.
  for (int i = 0; i < 4; ++i)
    detWidthByRes_[static_cast<std::size_t>(i)] =
        storedNumber(*configuration, ("DetWidthRes" + std::to_string(i + 1)).c_str());
}

long frmVornControlPnl::dwellMs() const { return wholeNumber(cboAcqt->currentText()); }

void frmVornControlPnl::showScanTime() {
  // A cleared resolution box gives -1, so the range check comes before the array access; the width
  // then counts as 0.
  const double detectorWidth =
      resIndex_ >= 0 && resIndex_ < 5 ? detWidthByRes_[static_cast<std::size_t>(resIndex_)] : 0;
  txtTime->setText(QString::fromStdString(
      ScanTimeText(wholeNumber(txtScans->text()), number(txtWW), number(txtEvstp), dwellMs(), detectorWidth)));
}

void frmVornControlPnl::txtCBE_LostFocus() {
  kept.centerBe = number(txtCBE);
  // The low edge matters only to a scanned start, as an unscanned one passes the centre itself. A
  // centre of 285 with a window of 20 gives 275.
  if (scanMode_ == 1) lowBe_ = kept.centerBe - windowWidth_ / 2;
  txtCBE->setSelection(0, 8);
}

void frmVornControlPnl::cboSpot_LostFocus() { kept.espot = cboSpot->currentIndex(); }

void frmVornControlPnl::cboRes_LostFocus() {
  resIndex_ = cboRes->currentIndex();
  if (scanMode_ == 1) showScanTime();
}

void frmVornControlPnl::txtScans_LostFocus() {
  kept.countArg = wholeNumber(txtScans->text());
  showScanTime();
  txtScans->setSelection(0, 8);
}

void frmVornControlPnl::txtWW_LostFocus() {
  windowWidth_ = number(txtWW);
  // The point count depends on both window and step, so this handler and txtEvstp_LostFocus each
  // recompute it. The low edge uses kept.centerBe, which must therefore be current.
  pointCount_ = PointCount(windowWidth_, evStep_);
  lowBe_ = kept.centerBe - windowWidth_ / 2;
  showScanTime();
  txtWW->setSelection(0, 8);
}

void frmVornControlPnl::txtEvstp_LostFocus() {
  evStep_ = number(txtEvstp);
  pointCount_ = PointCount(windowWidth_, evStep_);
  showScanTime();
  txtEvstp->setSelection(0, 8);
}

void frmVornControlPnl::cboAcqt_LostFocus() {
  // countArg has two meanings: a number of dwells in unscanned mode and a number of scans in
  // scanned mode. Changing the dwell alters the first but not the second, so scanned mode only
  // refreshes the displayed time.
  if (scanMode_ == 0)
    kept.countArg = vb::CLng(ParseDurationSeconds(txtTime->text().toStdString()) * 1000.0 / dwellMs());
  else
    showScanTime();
}

void frmVornControlPnl::txtTime_LostFocus() {
  // Seconds become a number of dwells: 15 s at 100 ms gives 150, and at 175 ms it gives 85.7,
  // rounded to 86.
  kept.countArg = vb::CLng(ParseDurationSeconds(txtTime->text().toStdString()) * 1000.0 / dwellMs());
  txtTime->setSelection(0, 8);
}

void frmVornControlPnl::ReadPanelParameters() {
  // The order counts. The centre is read before txtWW_LostFocus derives the low edge from it, and
  // txtScans_LostFocus comes last so that the scan count replaces the dwell count
  // txtTime_LostFocus has just put in countArg. The aperture step writes to the instrument, so
  // spectrometer_ must be set before this is called.
  cboSpot_LostFocus();
  txtCBE_LostFocus();
  cboRes_LostFocus();
  cboAcqt_LostFocus();
  txtTime_LostFocus();
  cboAperture_Click();
  if (chkScan->isChecked()) {
    txtWW_LostFocus();
    txtEvstp_LostFocus();
    txtScans_LostFocus();
  }
}

// The time box changes roles with the mode: unscanned, the user types it and the scan boxes are
// locked; scanned, it shows a total worked out from those boxes and is itself locked.
void frmVornControlPnl::setScanBoxes(bool scanned) {
  // A style sheet first: clearing one brings back the palette it found, which the lock then sets.
  for (ui::TextBox* box : {txtScans, txtWW, txtEvstp}) {
    box->setStyleSheet(scanned ? "" : "background-color: palette(window); color: gray;");
    box->setEnabled(scanned);
    box->setLocked(!scanned);
    box->setFocusPolicy(scanned ? Qt::StrongFocus : Qt::NoFocus);
  }
  lblScanTime->setText(scanned ? "Scan Time" : "Capture T");
  lblScanTime->show();
  txtTime->setStyleSheet(scanned ? "background-color: rgb(192, 255, 255);" : "");
  txtTime->setLocked(scanned);
  txtTime->setFocusPolicy(scanned ? Qt::NoFocus : Qt::StrongFocus);
  txtTime->setEnabled(true);
  txtTime->setToolTip(scanned ? "Display only. Total time for Scan" : "Capture Time or Averaging Time in seconds");
}

void frmVornControlPnl::chkScan_Click() {
  scanMode_ = chkScan->isChecked() ? 1 : 0;
  setScanBoxes(scanMode_ == 1);
  if (scanMode_ == 1) {
    showScanTime();
    kept.countArg = wholeNumber(txtScans->text());
  } else {
    txtTime->setText("15");
    // Resets the argument from a scan count to a dwell count, matching the 15 seconds just put in
    // the box; at 50 ms that is 300.
    kept.countArg = vb::CLng(15 * 1000.0 / dwellMs());
  }
}

void frmVornControlPnl::chkXrayOperate_Click() {
  if (!spectrometer_) spectrometer_ = vorncore::GetSpectrometerController();
  com::ComPtr<IXRaySource> source;
  COM_CHECK(spectrometer_->GetXRaySource(source.out()));
  COM_CHECK(source->put_XRayActive(chkXrayOperate->isChecked() ? VARIANT_TRUE : VARIANT_FALSE));
}

void frmVornControlPnl::cboAperture_Click() {
  com::ComPtr<IAperture> aperture;
  COM_CHECK(spectrometer_->GetAperture(aperture.out()));
  COM_CHECK(aperture->put_Aperture(static_cast<EnumAperture>(cboAperture->currentIndex())));
}

void frmVornControlPnl::chkFloodG_Click() {
  com::ComPtr<IChargeCompensation> gun;
  COM_CHECK(spectrometer_->GetChargeCompensator(gun.out()));
  VARIANT_BOOL on = VARIANT_FALSE;
  COM_CHECK(gun->get_GunOn(&on));
  // VARIANT_TRUE is -1, so the cast to bool is needed: compared as integers, a checked box would
  // be 1 against -1 and look different even with the gun on.
  if (chkFloodG->isChecked() != static_cast<bool>(on))
    COM_CHECK(gun->put_GunOn(chkFloodG->isChecked() ? VARIANT_TRUE : VARIANT_FALSE));
}

void frmVornControlPnl::chkIonG_Click() {
  const bool etching = read<VARIANT_BOOL>(spectrometer_.get(), &ISpectrometerController::get_IonGunEtching);
  // Returning when the states already agree avoids beginning an etch that is running or aborting
  // one that is not.
  if (chkIonG->isChecked() == etching) return;
  com::ComPtr<IIonGun> gun;
  COM_CHECK(spectrometer_->GetIonGun(gun.out()));
  COM_CHECK(chkIonG->isChecked() ? gun->BeginEtch() : gun->AbortEtch());
}

long frmVornControlPnl::acquisitionMode() const {
  return read<EnumAcquisitionMode>(spectrometer_.get(), &ISpectrometerController::get_AcquisitionMode);
}

void frmVornControlPnl::cmdStart_Click() {
  if (host_.AcquisitionActive() || host_.ScriptRunning()) {
    ui::msgBox(kScriptRunningStart);
    return;
  }
  // A start can fail after the switches were disabled or the run was marked as the panel's own.
  // That state is undone here, and the rethrow lets guarded report the error.
  try {
    beginAccumulation();
  } catch (...) {
    endOwnAcquisition(true);
    throw;
  }
}

void frmVornControlPnl::beginAccumulation() {
  spectrometer_ = vorncore::GetSpectrometerController();
  // Connected again here because the controller was just fetched anew and may not be the object
  // the sink was listening to.
  events_->connect(spectrometer_.get());
  COM_CHECK(spectrometer_->AbortAccumulation());
  ReadPanelParameters();
  {
    // The controller starts no accumulation while its sub-objects are held.
    com::ComPtr<IDetector> detector;
    COM_CHECK(spectrometer_->GetDetector(detector.out()));
    COM_CHECK(detector->put_DwellTime(dwellMs()));
    com::ComPtr<IXRaySource> source;
    COM_CHECK(spectrometer_->GetXRaySource(source.out()));
    COM_CHECK(source->put_SpotSize(static_cast<EnumSpotSize>(kept.espot)));
  }
  // Both controls write straight to the instrument when used, so they stay disabled during the run
  // until endOwnAcquisition(true) enables them again.
  cboAperture->setEnabled(false);
  chkXrayOperate->setEnabled(false);
  COM_CHECK(spectrometer_->AbortAccumulation());
  // The modes describe the energy range differently: scanned passes point count, low edge and
  // width, while unscanned passes the centre and gets step, low edge and point count back. Those
  // three results are not used, since the dataset below reads its values from the controller.
  if (scanMode_ == 1) {
    COM_CHECK(
        spectrometer_->BeginScannedAccumulation(flgHlin_, kept.countArg, pointCount_, lowBe_, windowWidth_, resIndex_));
  } else {
    double step = 0, low = 0;
    LONG npts = 0;
    COM_CHECK(spectrometer_->BeginUnscannedAccumulation(correctionFlags(), static_cast<int>(resIndex_), kept.countArg,
                                                        kept.centerBe, &step, &low, &npts));
  }
  ISpectrometerController* c = spectrometer_.get();
  // Read after the accumulation has begun, so the buffer, the dataset and the series all take the
  // controller's own point count and not pointCount_.
  const LONG n = read<LONG>(c, &ISpectrometerController::get_PointsInSpectrum);
  panelBuffer_.assign(static_cast<std::size_t>(n), 0);
  auto engine = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
  com::SafeArray data = com::SafeArray::of(VT_I4, panelBuffer_);
  com::ComPtr<ISpectrumDataset> dataset;
  COM_CHECK(engine->CreateSpectrumDataset(
      read<double>(c, &ISpectrometerController::get_Lowbe), read<double>(c, &ISpectrometerController::get_Stepsize), n,
      read<LONG>(c, &ISpectrometerController::get_NumScans), read<LONG>(c, &ISpectrometerController::get_DetectorDwell),
      read<LONG>(c, &ISpectrometerController::get_AnalyzerResolution), com::Bstr("Raw"), data.get(), dataset.out()));
  COM_CHECK(dataset->put_IsScanned(acquisitionMode() == AcqModeScanned ? VARIANT_TRUE : VARIANT_FALSE));
  COM_CHECK(dataset->put_StartTime(vb::Now()));
  COM_CHECK(dataset->put_ExperimentName(com::Bstr("Vorn Control Panel")));
  kept.panelDataset = dataset;

  auto& series = TChart1->chart().series(0);
  {
    chart::BatchedChanges batch(TChart1->chart());
    series.clear();
    // Points go in from the last index to the first, so dataset index i sits at series position n
    // - 1 - i. putCount and mouseMove both depend on this reversal.
    for (LONG i = n - 1; i >= 0; --i) {
      double energy = 0;
      COM_CHECK(dataset->BEofIndex(i, &energy));
      series.addXY(energy, 0);
    }
  }
  // Set only once the dataset and series are ready, because from here on timer ticks and sink
  // events write into them.
  ownAcquisition_ = true;
  Timer1.setEnabled(true);
  LONG scans = 0;
  COM_CHECK(dataset->get_NScans(&scans));
  ScanIndicator->setText(QString("0/%1").arg(scans));
  ScanIndicator->show();
  lblCountRate->setText(QString::number(read<LONG>(c, &ISpectrometerController::get_CountRate)));
  lblCountRate->show();
}

// Ends the panel's bookkeeping only and does not abort the controller, so callers that need an
// abort issue it first. Switching the timer off also makes both sink handlers ignore later events.
void frmVornControlPnl::endOwnAcquisition(bool enableSwitches) {
  ownAcquisition_ = false;
  Timer1.setEnabled(false);
  ScanIndicator->hide();
  lblCountRate->hide();
  if (enableSwitches) {
    chkXrayOperate->setEnabled(true);
    cboAperture->setEnabled(true);
  }
}

void frmVornControlPnl::putCount(long index, LONG count) {
  COM_CHECK(kept.panelDataset->put_DPoint(index, count));
  LONG npts = 0;
  COM_CHECK(kept.panelDataset->get_Npts(&npts));
  // The series is stored in reverse: with 21 points, index 0 goes to position 20 and index 20 to
  // position 0.
  TChart1->chart().series(0).setY(static_cast<std::size_t>(npts - 1 - index), count);
}

void frmVornControlPnl::Timer1_Timer() {
  ISpectrometerController* c = spectrometer_.get();
  // The controller has finished or was stopped elsewhere. This is also how a run ends after
  // onSpectrumComplete, which leaves the timer on.
  if (acquisitionMode() == AcqModeNone) {
    TChart1->chart().repaint();
    endOwnAcquisition(true);
    return;
  }
  // The call takes the array's address and may replace it, so ownership is given up first and
  // taken back in received. That happens before the result is checked, so the array still has an
  // owner if the check throws.
  SAFEARRAY* buffer = com::SafeArray::of(VT_I4, panelBuffer_).Detach();
  LONG returned = 0, begin = 0;
  const HRESULT advised = c->AdviseNewData(static_cast<LONG>(panelBuffer_.size()), &buffer, &returned, &begin);
  com::SafeArray received(buffer);
  COM_CHECK(advised);
  {
    chart::BatchedChanges batch(TChart1->chart());
    // The values returned are a slice starting at begin: with begin 10 and three values, indices
    // 10, 11 and 12 are updated.
    for (LONG k = 0; k < returned; ++k) putCount(begin + k, received.at<LONG>(received.lbound() + k));
  }
  double low = 0, high = 0;
  // A failure here is tolerated, and the yellow markers then stay at the last known window.
  if (SUCCEEDED(c->GetDetectorWindow(&low, &high))) {
    windowLowBe_ = low;
    windowHighBe_ = high;
  }
  LONG scans = 0;
  COM_CHECK(kept.panelDataset->get_NScans(&scans));
  // Only unscanned progress is polled here; for scanned runs the text comes from
  // onHalfScanComplete.
  if (acquisitionMode() == AcqModeUnscanned)
    ScanIndicator->setText(QString("%1/%2").arg(read<LONG>(c, &ISpectrometerController::get_ScanCount)).arg(scans));
  const std::string rate = CountRateText(read<LONG>(c, &ISpectrometerController::get_CountRate));
  host_.BigDisplay("Count Rate: " + rate);
  lblCountRate->setText(QString::fromStdString(rate));
}

void frmVornControlPnl::onHalfScanComplete(long halfScanCount, const VARIANT& buffer) {
  // The timer is enabled only during a run started by this panel, so an event that arrives outside
  // one is ignored.
  if (!Timer1.enabled()) return;
  LONG scans = 0;
  COM_CHECK(kept.panelDataset->get_NScans(&scans));
  ScanIndicator->setText(QString("%1/%2 scans").arg(halfScanCount).arg(scans));
  // Earlier counts only update the progress text. When the count reaches the dataset's number of
  // scans, the run is aborted, marked as ended and its buffer stored as the final spectrum.
  if (halfScanCount != scans) return;
  COM_CHECK(spectrometer_->AbortAccumulation());
  endOwnAcquisition(true);
  // The event's buffer belongs to the sender, so the array is detached from a copy and counts can
  // own it without touching the original.
  com::Variant copy(buffer);
  com::SafeArray counts(copy.Detach().parray);
  std::vector<LONG> values;
  for (LONG i = counts.lbound(); i <= counts.ubound(); ++i) values.push_back(counts.at<LONG>(i));
  StoreFinalSpectrum(values);
}

void frmVornControlPnl::onSpectrumComplete() {
  if (!Timer1.enabled()) return;
  SAFEARRAY* data = nullptr;
  COM_CHECK(spectrometer_->GetSpectrumData(&data));
  com::SafeArray counts(data);
  std::vector<LONG> values;
  for (LONG i = counts.lbound(); i <= counts.ubound(); ++i) values.push_back(counts.at<LONG>(i));
  // The run is not ended here: the timer keeps ticking until it finds the controller idle, and
  // that tick enables the switches again.
  StoreFinalSpectrum(values);
}

void frmVornControlPnl::StoreFinalSpectrum(const std::vector<LONG>& counts) {
  LONG npts = 0;
  COM_CHECK(kept.panelDataset->get_Npts(&npts));
  {
    chart::BatchedChanges batch(TChart1->chart());
    // Bounded by both lengths, so a shorter buffer leaves the remaining points with their last
    // polled values and a longer one is cut off.
    for (LONG i = 0; i < npts && static_cast<std::size_t>(i) < counts.size(); ++i)
      putCount(i, counts[static_cast<std::size_t>(i)]);
  }
  COM_CHECK(kept.panelDataset->put_EndTime(vb::Now()));
  ScanIndicator->hide();
  lblCountRate->hide();
  TChart1->chart().repaint();
}

void frmVornControlPnl::cmdStop_Click() {
  if (host_.AcquisitionActive() || host_.ScriptRunning()) {
    ui::msgBox(kScriptRunningAbort);
    return;
  }
  // The controller is told to stop only if this panel started the run; otherwise the click just
  // resets the panel's own display.
  if (ownAcquisition_) COM_CHECK(spectrometer_->AbortAccumulation());
  endOwnAcquisition(true);
  TChart1->chart().repaint();
}

void frmVornControlPnl::cmdClose_Click() { unload(); }

void frmVornControlPnl::formUnload() {
  host_.setToolChecked("mnuVornCntPnl", false);
  // While the host is scanning, neither its accumulation nor its dwell time may be disturbed, so
  // this whole block is skipped.
  if (spectrometer_ && !host_.ScriptRunning() && !host_.AcquisitionActive()) {
    if (ownAcquisition_ && acquisitionMode() != AcqModeNone) COM_CHECK(spectrometer_->AbortAccumulation());
    com::ComPtr<IDetector> detector;
    COM_CHECK(spectrometer_->GetDetector(detector.out()));
    COM_CHECK(detector->put_DwellTime(100));
  }
  // The switches are left alone because the panel is going away. The sink is disconnected before
  // the controller reference is dropped, and formLoad fetches a controller again when it finds
  // none.
  endOwnAcquisition(false);
  events_->disconnect();
  spectrometer_ = nullptr;
}

void frmVornControlPnl::afterDraw(chart::ChartCanvas& canvas) {
  chart::Chart& chart = TChart1->chart();
  const chart::RectF plot = chart.chartRect();
  const auto inside = [&](double x, double y) {
    return x >= plot.left && x < plot.right && y >= plot.top && y < plot.bottom;
  };
  const chart::Series& series = chart.series(0);
  // The cursor is a series position, not a dataset index, and stands at 0 until the mouse has
  // moved over a spectrum. The check below covers a position left from a longer spectrum or one
  // outside the current range.
  const long cursor = kept.cursorIndex.value_or(0);
  if (cursor >= 0 && static_cast<std::size_t>(cursor) < series.count()) {
    const double x = series.x(static_cast<std::size_t>(cursor));
    const double y = series.y(static_cast<std::size_t>(cursor));
    const std::string header = QString::number(x, 'f', 2).toStdString() + ", " + vb::CStr(y);
    chart.header.change([&](chart::Titles& titles) {
      if (titles.text.empty()) titles.text.emplace_back();
      titles.text[0] = header;
    });
    const double px = series.calcXPos(x);
    const double py = series.calcYPos(y);
    // The mark is 20 pixels tall and is drawn only if its centre lies in the plot, so a zoomed or
    // scrolled chart gets no mark outside its axes.
    if (inside(px, py)) canvas.line(px, py - 10, px, py + 10);
  }
  if (spectrometer_ && acquisitionMode() != AcqModeNone) {
    const double y0 = chart.leftAxis().calcPosValue(chart.leftAxis().minimum());
    canvas.setPen(chart::Pen{kYellow});
    // The two markers show the detector window last reported to the timer. They are 8 pixel
    // squares centred on the bottom edge of the plot, and each is left out when its energy falls
    // outside the visible range.
    for (double energy : {windowLowBe_, windowHighBe_}) {
      const double x = chart.bottomAxis().calcPosValue(energy);
      if (x >= plot.left && x < plot.right) canvas.rectangle({x - 4, y0 - 4, x + 4, y0 + 4});
    }
  }
}

void frmVornControlPnl::mouseMove(int x, int y) {
  if (!kept.panelDataset) return;
  if (x < 0 || x >= TChart1->width() || y < 0 || y >= TChart1->height()) return;
  const double energy = TChart1->chart().series(0).xScreenToValue(x);
  LONG index = 0, npts = 0;
  COM_CHECK(kept.panelDataset->IndexofBE(energy, &index));
  COM_CHECK(kept.panelDataset->get_Npts(&npts));
  // Turns the dataset index into the reversed series position: with 21 points, index 5 becomes 15.
  // The repaint then lets afterDraw show the cursor and its header text.
  kept.cursorIndex = npts - index - 1;
  TChart1->chart().repaint();
}

}  // namespace vorninstrument
