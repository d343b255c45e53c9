/*
 * Runs the V1 calibration page: eight tests, a low and a high binding energy for each of four
 * resolutions, are edited on a sheet, measured, fitted to lines and stored. Sheet events enter
 * through handlers set in the constructor, and the Run button leads through RunTests, PrepareTest
 * and runTest to a blocking TV1Curve::Run, whose callbacks update the chart, log and count rate.
 * Those callbacks also carry AbortRequested back to the curve, which is how a click on the same
 * button stops a run. The V1 maxima on the sheet, measured or typed, feed CalculateSlopes, and
 * UpdateRegistry then writes the resulting lines.
 */
#include "V1Manager.h"

#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <cmath>

#include "CText.h"
#include "ControlForm.h"
#include "SetupErrorLog.h"
#include "SetupMessages.h"
#include "V1Sheet.h"
#include "chart/ChartWidget.h"
#include "sheet/qt/SheetView.h"
#include "trace/Trace.h"
#include "ui/DialogService.h"
#include "ui/FailedCheck.h"
#include "ui/SlotGuard.h"

namespace setup {
namespace {

// Colours hold blue in the high byte and red in the low one, so this is full green and red.
constexpr sheet::Colour kYellow = 0x00FFFF;
constexpr sheet::Colour kRunningColour = 0xFFC0C0;  // red 192, green 192, blue 255
constexpr int kHandEnteredPaletteEntry = 22;

const char* rangeText(int range) { return range == 0 ? "low be" : "high be"; }

// Each resolution takes three rows, two tests and one row that is no test: 5 and 6 are tests, 7 is
// not, and the last test is row 15.
bool isTestRow(int row) { return row >= 5 && row <= 15 && (row - 5) % 3 != 2; }
// Meaningful only for rows that pass isTestRow. Row 12 gives 7 / 3 = 2 here and 7 % 3 = 1 below:
// resolution index 2, high binding energy.
int resOfRow(int row) { return (row - 5) / 3; }
int rangeOfRow(int row) { return (row - 5) % 3; }
bool isLineRow(int row) { return row >= LineRow(0) && row <= LineRow(3); }

chart::Series& curveSeries(TSpControllerForm& form) { return form.ChartV1().chart().series(0); }

void setChartTitle(TSpControllerForm& form, const std::string& title) {
  form.ChartV1().chart().header.change([&](chart::Titles& t) { t.text = {title}; });
}

}  // namespace

// Finds the smallest power of ten that is not below the count, and the count's share of it in
// thousandths. 2500 gives exponent 4 and bar 250; 1000 gives exponent 3 and a full bar of 1000.
// Counts below 1 use exponent 0, so 0 shows an empty bar.
CountRateScale ScaleCountRate(std::int64_t readCounts) {
  const std::int64_t x = readCounts < 1 ? 1 : readCounts;
  int exponent = 0;
  double decade = 1;
  while (decade < static_cast<double>(x)) {
    decade *= 10;
    ++exponent;
  }
  return {exponent, static_cast<int>(std::trunc(static_cast<double>(readCounts) / decade * 1000))};
}

// Entry 2 * res + range holds Include, TestBE, V1Start, V1End, V1Step and TimePerStep, in that
// order. Only the two tests of the last resolution are included by default.
V1TestSet V1CurveManager::DefaultTestParameters() {
  return {{{false, 84, 700, 875, 25, 30},
           {false, 1100, 180, 320, 10, 30},
           {false, 84, 750, 925, 25, 15},
           {false, 1100, 200, 350, 10, 15},
           {false, 84, 800, 975, 25, 15},
           {false, 1100, 225, 380, 10, 15},
           {true, 84, 800, 1100, 25, 10},
           {true, 1100, 250, 420, 10, 10}}};
}

// The event handlers are wrapped in runGuarded and capture this object, so the destructor has to
// take them out again.
V1CurveManager::V1CurveManager(TSpControllerForm& form) : m_form(form), sheet_(form.V1ParamsBook()) {
  auto& events = sheet_.events();
  events.endEdit = [this](std::string& text, bool& cancel) { ui::runGuarded([&] { SheetEndEdit(text, cancel); }); };
  events.selChange = [this] { ui::runGuarded([&] { SheetSelChange(); }); };
  events.objClick = [this](const std::string&, int id) { ui::runGuarded([&] { SheetObjClick(id); }); };
  for (int id = CB_V1_R1LBE; id <= CB_V1_R4HBE; ++id) {
    sheet::ObjectPosition at = sheet_.object(id).position;
    const double width = at.x2 - at.x1, height = at.y2 - at.y1;
    // Centres each check box within its cell, positions being counted in cells: a box 0.4 wide
    // that starts at 3.1 moves to 3.3 and ends at 3.7.
    at.x1 = std::floor(at.x1) + (1 - width) / 2;
    at.y1 = std::floor(at.y1) + (1 - height) / 2;
    at.x2 = at.x1 + width;
    at.y2 = at.y1 + height;
    sheet_.objSetPos(id, at);
  }
  // Sampled before ReviewCurve colours its first cell; setLook builds the other looks from this
  // fill and returns to it for Plain.
  plainLook_ = sheet_.cellFormat(5, ColTestBE).fill;
  ShowRegistryValues();
  ReviewCurve(0, 0);
  for (const auto& line : table_.ReadLog()) log(line);
}

V1CurveManager::~V1CurveManager() {
  // Rows that were never filled hold no set-up to keep.
  if (setUpShown_) {
    V1TestSet params;
    for (int index = 0; index < kV1Tests; ++index) params[index] = testRow(index);
    try {
      // An exception must not leave a destructor, so a failed save is only traced and logged.
      WriteTestParameters(params);
    } catch (const std::exception& e) {
      trace::printf("%s", e.what());
      LogSetupError(e.what());
    }
  }
  auto& events = sheet_.events();
  // The handlers hold a pointer to this manager and must not be called once it is gone.
  events.endEdit = nullptr;
  events.selChange = nullptr;
  events.objClick = nullptr;
}

void V1CurveManager::setRunCaption(const char* caption) {
  sheet_.object(BT_Run).text = caption;
  m_form.V1SheetView().refresh();
}

void V1CurveManager::log(const std::string& line) {
  QPlainTextEdit& memo = m_form.MemoV1();
  memo.appendPlainText(QString::fromStdString(line));
  memo.moveCursor(QTextCursor::End);
}

void V1CurveManager::setLook(int row, int col, Look look) {
  // Starts from the plain fill and not from the cell's present one, so looks replace each other
  // and do not mix.
  sheet::Fill fill = plainLook_;
  switch (look) {
    case Look::Plain: break;
    case Look::Reviewed: fill = {1, kYellow, plainLook_.background}; break;
    case Look::HandEntered: fill = {1, sheet_.paletteEntry(kHandEnteredPaletteEntry), plainLook_.background}; break;
    case Look::Running: fill = {1, kRunningColour, plainLook_.background}; break;
  }
  sheet::FormatChange change;
  change.fill = fill;
  sheet_.applyFormat(sheet::Range{row, col, row, col}, change);
}

// Writes vr only on success; the V1 that the controller calculates along with it is dropped.
bool V1CurveManager::vrOf(double be, int res, double& vr) {
  ISpectrometerController* controller = m_form.Spectrometer();
  double v0 = 0, v1 = 0;
  if (!controller || FAILED(controller->CalculateV0V1ByRes(be, res, &v0, &v1))) return false;
  vr = v0;
  return true;
}

// The index is 2 * res + range: 5 is resolution index 2, high binding energy. testRow reads back
// the same cells and check box.
void V1CurveManager::showTestRow(int index, const V1TestParams& p) {
  const int row = TestRow(index / 2, index % 2);
  sheet_.setNumberRC(row, ColTestBE, p.TestBE);
  sheet_.setNumberRC(row, ColV1Start, p.V1Start);
  sheet_.setNumberRC(row, ColV1End, p.V1End);
  sheet_.setNumberRC(row, ColV1Step, p.V1Step);
  sheet_.setNumberRC(row, ColTimePerStep, p.TimePerStep);
  sheet_.setObjValue(CB_V1_R1LBE + index, p.Include ? 1 : 0);
}

V1TestParams V1CurveManager::testRow(int index) const {
  const int row = TestRow(index / 2, index % 2);
  auto number = [&](int col) { return sheet_.numberRC(row, col); };
  return {sheet_.object(CB_V1_R1LBE + index).value != 0,
          number(ColTestBE),
          number(ColV1Start),
          number(ColV1End),
          number(ColV1Step),
          number(ColTimePerStep)};
}

// Problems are collected and logged together at the end, so one bad row does not keep the others
// from being shown. Without a spectrometer the rows are not filled and setUpShown_ is not set,
// which keeps the destructor from saving blank rows.
void V1CurveManager::LoadTestParameters() {
  std::vector<std::string> errors;
  sheet_.setTextRC(1, 12, QLocale().toString(QDate::currentDate(), QLocale::ShortFormat).toStdString());
  if (!m_form.Spectrometer()) {
    errors.push_back("Unable to access Spectrometer controller");
  } else {
    // The defaults go in first, so if reading the stored parameters raises, the page still has a
    // set-up to show.
    V1TestSet params = DefaultTestParameters();
    try {
      ReadTestParameters(params);
    } catch (const std::exception& e) {
      trace::printf("%s", e.what());
      errors.push_back(e.what());
    }
    setUpShown_ = true;
    for (int index = 0; index < kV1Tests; ++index) {
      showTestRow(index, params[index]);
      const int row = TestRow(index / 2, index % 2);
      double vr = 0;
      if (vrOf(params[index].TestBE, index / 2, vr)) {
        sheet_.setNumberRC(row, ColVrMax, vr);
      } else {
        sheet_.setTextRC(row, ColVrMax, "#ERROR#");
        errors.push_back("Error calculating Vr at " + cFormatted("%g", params[index].TestBE));
      }
    }
  }
  if (errors.empty()) return;
  log("******Errors Loading V1 control form*****");
  for (const auto& line : errors) log(line);
}

// The column ranges rely on the order of the Col constants: a column placed between two of them
// becomes editable as well.
bool V1CurveManager::editable(int row, int col) const {
  if (row == 1) return col == 4 || col == 8 || col == 12;
  if (isTestRow(row)) return col >= ColTestBE && col <= ColV1Max;
  return isLineRow(row) && col >= ColNewSlope && col <= ColStoredIntercept;
}

void V1CurveManager::SheetEndEdit(std::string& text, bool& cancel) {
  const int row = sheet_.row(), col = sheet_.col();
  if (!editable(row, col)) {
    cancel = true;
    return;
  }
  // Marks a typed value as such; CalculateSlopes sets the cell back to the plain look when it
  // writes its own result.
  if (isLineRow(row) && (col == ColNewSlope || col == ColNewIntercept)) setLook(row, col, Look::HandEntered);
  if (isTestRow(row) && col == ColV1Max) setLook(row, col, text.empty() ? Look::Plain : Look::HandEntered);
  if (isTestRow(row) && col == ColTestBE && m_form.Spectrometer()) {
    try {
      const char* end = nullptr;
      // The whole text has to be a finite number: "84x" is refused because parsing stops before
      // its end. An empty cell counts as 0.
      const double be = text.empty() ? 0 : cToDouble(text.c_str(), &end);
      if (!text.empty() && (end == text.c_str() || *end || !std::isfinite(be)))
        raiseError("Invalid value for test be " + text);
      double vr = 0;
      // If the controller cannot calculate Vr, the edit is still accepted and the old Vr stays in
      // its cell.
      if (vrOf(be, resOfRow(row), vr)) sheet_.setNumberRC(row, ColVrMax, vr);
    } catch (const SetupError& e) {
      ui::msgBox(e.what(), ui::vbOKOnly | ui::vbExclamation, "TnSetup");
      cancel = true;
    }
  }
}

void V1CurveManager::SheetSelChange() {
  const int row = sheet_.row();
  if (sheet_.col() != ColReview || !isTestRow(row)) return;
  // Selecting the curve already on show does nothing, which spares the chart a rebuild.
  if (resOfRow(row) != reviewedRes_ || rangeOfRow(row) != reviewedRange_) ReviewCurve(resOfRow(row), rangeOfRow(row));
}

void V1CurveManager::ReviewCurve(int res, int range) {
  UI_CHECK(res < 5 && res >= 0 && range >= 0 && range <= 1);
  if (res < 0 || res > 4 || range < 0 || range > 1) return;
  // Rows of res 4 lie below the page's tests: its looks are not shown.
  if (reviewedRes_ < 4) setLook(TestRow(reviewedRes_, reviewedRange_), ColReview, Look::Plain);
  // The old mark was removed first, so reviewing the same row again leaves it marked.
  if (res < 4) setLook(TestRow(res, range), ColReview, Look::Reviewed);
  reviewedRes_ = static_cast<std::int16_t>(res);
  reviewedRange_ = static_cast<std::int16_t>(range);
  const TV1Curve& curve = Curve(res, range);
  auto& series = curveSeries(m_form);
  // The chart is rebuilt from the counts stored so far. For a curve still being measured,
  // CurvePoint then adds the later points to this series.
  series.clear();
  for (int i = 0; i < curve.PointCount(); ++i)
    series.addXY(curve.V1Start + i * curve.V1Step, static_cast<double>(curve.CountAt(i)));
  setChartTitle(m_form, cFormatted("Res %d %s at %.2lf eV", res + 1, rangeText(range), curve.TestBE));
}

void V1CurveManager::SheetObjClick(int id) {
  switch (id) {
    case BT_Run:
      // One button both starts and stops. During a run this click is handled while the curve waits
      // for a read and pumps messages.
      if (IsTestRunning) {
        AbortTests();
      } else if (m_form.procState != SP_NONE || m_form.spState != ST_IDLE) {
        ui::msgBox("Stop ongoing procedures before starting this test", ui::vbOKOnly | ui::vbExclamation, kSetupTitle);
      } else {
        RunTests();
      }
      break;
    // Calculating and updating are refused with a beep during a run, since the run is still
    // writing V1 maxima to the sheet.
    case BT_Calculate: IsTestRunning ? ui::beep() : CalculateSlopes(); break;
    case BT_Update: IsTestRunning ? ui::beep() : UpdateRegistry(); break;
    default: break;
  }
}

void V1CurveManager::RunTests() {
  TSpControllerForm::RunningProcedure running(m_form);
  AbortRequested = false;
  IsTestRunning = true;
  log("----Beginning V1 calibration scans----");
  setRunCaption("Abort Test");
  UI_CHECK(m_form.procState == SP_NONE && m_form.spState == ST_IDLE);
  m_form.procState = SP_V1_CURVES;
  try {
    // AbortRequested is looked at before each test, so an abort ends the whole series and not just
    // the current curve.
    for (int i = 0; i < kV1Tests && !AbortRequested; ++i) {
      const int res = i / 2, range = i % 2;
      if (sheet_.object(CB_V1_R1LBE + i).value == 0) continue;
      std::string error;
      if (!PrepareTest(curves_[i], res, range, error)) {
        log(cFormatted("Skipping res %d %s: %s", res + 1, rangeText(range), error.c_str()));
        // A test with unusable parameters is logged and passed over; the remaining ones still run.
        continue;
      }
      try {
        // Has its own handler, so a failure during one measurement skips that test only. What is
        // raised outside it ends the series.
        runTest(res, range);
      } catch (const std::exception& e) {
        log(cFormatted("Skipping res %d %s due to exception: %s", res + 1, rangeText(range), e.what()));
      }
    }
  } catch (const std::exception& e) {
    ui::msgBox(e.what(), ui::vbOKOnly | ui::vbCritical, "Spectrometer setup");
    log(cFormatted("Abort due to exception: %s", e.what()));
  }
  setCountRate(0);
  // Has to be cleared before MarkRunningRow, which would otherwise colour the row of resolution 0
  // as running instead of only removing the marks.
  IsTestRunning = false;
  MarkRunningRow(0, 0);
  setRunCaption("Run Test");
  m_form.procState = SP_NONE;
}

// Measures one prepared curve and puts its maximum on the sheet; PrepareTest must have succeeded
// for it first.
void V1CurveManager::runTest(int res, int range) {
  log(cFormatted("Starting res %d %s", res + 1, rangeText(range)));
  TV1Curve& curve = Curve(res, range);
  curve.OnPoint = [this](TV1Curve& c, int index, std::int64_t counts, bool& abort) {
    CurvePoint(c, index, counts, abort);
  };
  curve.OnCountRate = [this](TV1Curve& c, std::int64_t counts, bool& abort) { CurveCountRate(c, counts, abort); };
  curve.OnQueryAbort = [this](TV1Curve& c, bool& abort) { CurveQueryAbort(c, abort); };
  MarkRunningRow(res, range);
  // The chart shows the curve being measured.
  ReviewCurve(res, range);
  // Blocks until the curve is complete, aborted or failed, while window messages are still
  // handled. An aborted curve is not Valid, so the V1 maximum already on the sheet stays.
  curve.Run(m_form.Spectrometer());
  if (curve.Valid) {
    UI_CHECK(curve.V1Max() >= 0);
    const int row = TestRow(res, range);
    sheet_.setNumberRC(row, ColV1Max, curve.V1Max());
    // A measured value takes the place of a typed one, so the hand-entered mark goes.
    setLook(row, ColV1Max, Look::Plain);
    // The curve still rises there: its true maximum may lie beyond V1 End.
    if (curve.PointCount() > 1 && curve.V1Max() == curve.V1Start + (curve.PointCount() - 1) * curve.V1Step)
      log(
          cFormatted("Res %d %s: the most counts lie at the end of the V1 range (%g); raise V1 End and run the test "
                     "again",
                     res + 1, rangeText(range), curve.V1Max()));
  }
  setCountRate(0);
}

bool V1CurveManager::PrepareTest(TV1Curve& curve, int res, int range, std::string& error) {
  const V1TestParams p = testRow(2 * res + range);
  ISpectrometerController* controller = m_form.Spectrometer();
  com::ComPtr<IAnalyzer> analyzer;
  double vr = 0;
  // The tests run in order and the first failure gives the message. They are written as negations
  // so that NaN in a cell fails them as well.
  if (!(p.TimePerStep >= 1))
    error = "Invalid time/step";
  else if (!(p.V1Step > 0))
    error = "V1 step must be positive";
  else if (!(p.V1Start >= 0))
    error = "V1 voltages must be positive";
  else if (!(p.V1End > p.V1Start))
    error = "V1 End must be greater than V1 Start";
  else if (!controller)
    error = "Unable to access spectrometer";
  else if (FAILED(controller->GetAnalyzer(analyzer.out())) || !analyzer)
    error = "Unable to access analyzer";
  else if (FAILED(analyzer->CalculateV0(p.TestBE, &vr)))
    error = "Failure calculating Vr";
  if (!error.empty()) return false;
  // Must come before the setters, because it puts time, resolution and spot back to their
  // defaults.
  curve.Initialize(p.TestBE, p.V1Start, p.V1End, p.V1Step);
  curve.SetVr(vr);
  // Fractions of a second are cut off, 15.9 becoming 15, and large values are capped before the
  // cast, which would be undefined for them.
  curve.SetTimePerStep(p.TimePerStep < INT32_MAX ? static_cast<int>(p.TimePerStep) : INT32_MAX);
  curve.SetResolution(res);
  // The list counts from 0 and spots from 1. With no selection, if the list reports -1, the result
  // is 0, which SetSpot ignores, leaving the default spot.
  curve.SetSpot(sheet_.object(LB_V1_Spot).value + 1);
  sheet_.setNumberRC(TestRow(res, range), ColVrMax, vr);
  return true;
}

void V1CurveManager::MarkRunningRow(int res, int range) {
  // All rows are cleared first, so at most one is shown as running.
  for (int i = 0; i < kV1Tests; ++i) setLook(TestRow(i / 2, i % 2), ColRes, Look::Plain);
  if (IsTestRunning) setLook(TestRow(res, range), ColRes, Look::Running);
  runningRes_ = static_cast<std::int16_t>(res);
  runningRange_ = static_cast<std::int16_t>(range);
}

void V1CurveManager::setCountRate(std::int64_t readCounts) {
  const CountRateScale scale = ScaleCountRate(readCounts);
  m_form.CountRateLabel().setText(QString("10^%1").arg(scale.exponent));
  m_form.BarV1CountRate().setValue(scale.bar);
}

void V1CurveManager::CurveCountRate(TV1Curve&, std::int64_t readCounts, bool& abort) {
  setCountRate(readCounts);
  abort = AbortRequested;
  // Cleared as soon as the abort is passed to the curve, while RunTests is still on its way out.
  // Until that ends, procState keeps SheetObjClick from starting a second run.
  IsTestRunning = !AbortRequested;
}

void V1CurveManager::CurvePoint(TV1Curve& curve, int index, std::int64_t, bool& abort) {
  abort = AbortRequested;
  IsTestRunning = !AbortRequested;
  if (abort) return;
  const double v1 = index * curve.V1Step + curve.V1Start;
  // The curve stores a point before it calls back, so this index already exists.
  const std::int64_t counts = curve.CountAt(index);
  // Another curve may have been selected for review during the run; its chart must not receive
  // these points. ReviewCurve draws them from the stored counts when the user comes back.
  if (curveIndex(curve) == 2 * reviewedRes_ + reviewedRange_) {
    curveSeries(m_form).addXY(v1, static_cast<double>(counts));
    m_form.ChartV1().chart().repaint();
    setChartTitle(m_form, cFormatted("Res %d %s at %.2f eV", runningRes_ + 1, rangeText(runningRange_), curve.TestBE));
  }
  log(cFormatted("Count Rate at %.2f was %lld", v1, static_cast<long long>(counts)));
}

// Asked repeatedly while a read is pending, so an abort does not have to wait for the read to
// finish.
void V1CurveManager::CurveQueryAbort(TV1Curve&, bool& abort) { abort = AbortRequested; }

// Only raises the flag; the run itself stops when one of the curve's callbacks next reports it.
void V1CurveManager::AbortTests() {
  AbortRequested = true;
  setRunCaption("Run Test");
  if (IsTestRunning) log("----User Abort----");
}

// Tells an empty or text cell from a real 0, and leaves `value` unchanged for it.
bool V1CurveManager::numberIn(int row, int col, double& value) const {
  if (sheet_.cellType(row, col) != sheet::CellType::Number) return false;
  value = sheet_.numberRC(row, col);
  return true;
}

// Puts the line V1 = slope * Vr + intercept through the two maxima of each resolution. Maxima of
// 800 at Vr 100 and 300 at Vr 1100 give a slope of -500 / 1000 = -0.5 and an intercept of 800 + 50
// = 850. A resolution that lacks a maximum is logged and skipped, and its cells keep their
// contents.
void V1CurveManager::CalculateSlopes() {
  for (int res = 0; res < 4; ++res) {
    double vr[2] = {}, v1Max[2] = {};
    bool skipped = false;
    for (int range = 0; range < 2 && !skipped; ++range) {
      const TV1Curve& curve = Curve(res, range);
      const int row = TestRow(res, range);
      // A valid curve supplies the Vr it was measured at; otherwise the sheet's Vr is used. The
      // maximum is taken from the sheet in both cases, so a typed correction counts.
      vr[range] = curve.Valid ? curve.Vr : sheet_.numberRC(row, ColVrMax);
      if (!numberIn(row, ColV1Max, v1Max[range])) {
        log(cFormatted("Calculate: skipping res %d due to invalid value for V1Max at %s", res + 1,
                       range == 0 ? "lowbe" : "highbe"));
        skipped = true;
      }
    }
    if (skipped) continue;
    // Equal Vr values would make the slope a division by zero.
    if (vr[1] == vr[0]) {
      log(cFormatted("Calculate: skipping res %d due to Vr being equal at high and low binding energies", res + 1));
      continue;
    }
    const double slope = (v1Max[1] - v1Max[0]) / (vr[1] - vr[0]);
    const double intercept = v1Max[0] - vr[0] * slope;
    sheet_.setNumberRC(LineRow(res), ColNewSlope, slope);
    sheet_.setNumberRC(LineRow(res), ColNewIntercept, intercept);
    setLook(LineRow(res), ColNewSlope, Look::Plain);
    setLook(LineRow(res), ColNewIntercept, Look::Plain);
  }
}

// Only cells that hold a number change the table, so a resolution without a new line keeps the
// values the table already has.
void V1CurveManager::UpdateRegistry() {
  for (int res = 0; res < 4; ++res) {
    double value = 0;
    if (numberIn(LineRow(res), ColNewSlope, value)) table_.SetSlope(res, value);
    if (numberIn(LineRow(res), ColNewIntercept, value)) table_.SetIntercept(res, value);
  }
  table_.Write();
  if (!table_.WriteLog().empty()) {
    log("------Update Registry-----");
    for (const auto& line : table_.WriteLog()) log(line);
  }
  // The table is read again after the write, so the stored columns show what reading returns and
  // not what was meant to be written.
  table_.Read();
  if (!table_.ReadLog().empty()) {
    log("------Update Registry-----");
    for (const auto& line : table_.ReadLog()) log(line);
  }
  ShowRegistryValues();
  // The configurator takes the new values, so that its next commit does not write old ones back.
  m_form.FillConfigurationSheet();
}

void V1CurveManager::ShowRegistryValues() {
  for (int res = 0; res < 4; ++res) {
    sheet_.setNumberRC(LineRow(res), ColStoredSlope, table_.Slope(res));
    sheet_.setNumberRC(LineRow(res), ColStoredIntercept, table_.Intercept(res));
  }
}

}  // namespace setup
