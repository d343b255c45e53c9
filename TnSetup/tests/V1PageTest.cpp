// The V1 Curves page on the real controller over the simulated boards, whose lens passes most
// on a true line of its own.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <fstream>

#include "CText.h"
#include "ControlForm.h"
#include "ControlPanel.h"
#include "SetupFixture.h"
#include "SetupMessages.h"
#include "V1Manager.h"
#include "V1Registry.h"
#include "V1Sheet.h"
#include "chart/ChartWidget.h"
#include "fs/MachineRoot.h"
#include "registry/Key.h"
#include "sim/InstrumentSettings.h"
#include "sim/LensTransmission.h"
#include "sheettesting/CutCells.h"
#include "ui/PageControl.h"

namespace setup_test {
namespace {

using namespace setup;

// RES 4's true line through V1 875 at the Vr of 84 eV (1239.5) and V1 300 at that of 1100 eV (223.5).
constexpr double kTrueSlope = 575.0 / 1016.0;
// Solving the line for the high energy's point gives an intercept of about 173.51: 300 - 223.5 *
// 0.56594. Put back at Vr 1239.5, the line gives 701.49 + 173.51 = 875, the other point.
constexpr double kTrueOffset = 300 - 223.5 * kTrueSlope;

// The bar is in thousandths of the decade 10^exponent, and the exponent is the smallest whose
// decade still holds the counts. So 1000 fills decade 3 (bar 1000), while 1001 moves to decade 4
// and shows 100.
struct CountRateCase {
  std::int64_t counts;
  int exponent, bar;
};

// GoogleTest finds this overload through the argument's namespace and prints the case with it
// instead of its raw bytes.
void PrintTo(const CountRateCase& c, std::ostream* os) { *os << c.counts << " counts"; }

class CountRateScaleTest : public ::testing::TestWithParam<CountRateCase> {};

TEST_P(CountRateScaleTest, ShowsTheDecadeAndTheShareOfIt) {
  const auto scale = ScaleCountRate(GetParam().counts);
  EXPECT_EQ(scale.exponent, GetParam().exponent);
  EXPECT_EQ(scale.bar, GetParam().bar);
}

// The values sit on the edges: zero, which has no logarithm, then an exact power of ten and its
// successor. 99999 is 999.99 thousandths of 10^5 and must give 999, so the share is cut off, not
// rounded up to a full bar.
INSTANTIATE_TEST_SUITE_P(Counts, CountRateScaleTest,
                         ::testing::Values(CountRateCase{0, 0, 0}, CountRateCase{1, 0, 1000},
                                           CountRateCase{1000, 3, 1000}, CountRateCase{1001, 4, 100},
                                           CountRateCase{99999, 5, 999}));

// Tests call open() once, after any registry values they want in place, then drive the sheet
// through click(), type() or direct cell writes. A run is finished when click(BT_Run) returns;
// what must be seen or done during it hangs on the memo's textChanged signal, since each logged
// line fires it in the middle of the click.
class V1PageTest : public SetupTest {
 protected:
  // The form was given a plain pointer to the controller, so it goes first and the controller's
  // reference is dropped after it. Closing the form needs the clock running, as clicks do.
  void TearDown() override {
    withClockRunning([&] { form_.reset(); });
    controller_ = nullptr;
  }
  // The instrument's true RES 4 line, then the form bound to the controller.
  void open(double slope = kTrueSlope, double offset = kTrueOffset) {
    // The true line is written before the driver starts, so that the simulation has it in the
    // registry from the beginning.
    auto truth = registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Simulation");
    truth.writeString("V1SlopeRes4", cFormattedTruth(slope));
    truth.writeString("V1OffsetRes4", cFormattedTruth(offset));
    startDriver();
    controller_ = makeController().query<ISpectrometerController>();
    reopen();
  }
  // The old form is destroyed before the new one is built. A bare assignment would construct the
  // new form first, and it would load the set-up before the old one had stored its own at the
  // close.
  void reopen() {
    if (form_) withClockRunning([&] { form_.reset(); });
    form_ = std::make_unique<TSpControllerForm>();
    form_->SetController(controller_.get());
    form_->PageControl1().setCurrentIndex(TSpControllerForm::PageV1Curves);
  }
  // Seventeen significant digits bring a double back from text unchanged, so the simulated line is
  // the one the tests compute with.
  static std::string cFormattedTruth(double value) { return cFormatted("%.17g", value); }
  sheet::Book& book() { return form_->V1ParamsBook(); }
  V1CurveManager& manager() { return form_->V1Manager(); }
  // Splitting an empty memo still yields one empty string, so last() may be called on the result
  // at any time.
  QStringList log() { return form_->MemoV1().toPlainText().split('\n'); }
  bool logged(const QString& line) { return log().contains(line); }
  // Clicks an object of the sheet while the clock runs.
  void click(int id) {
    withClockRunning([&] { book().clickObject(id); });
  }
  // Goes through the sheet's edit path, where an entry can be refused; the result is false then.
  // Tests that just need a number in a cell write it with setNumberRC instead.
  bool type(int row, int col, const std::string& text) {
    book().setActiveCell(row, col);
    return book().endEdit(text);
  }
  // Takes test indexes from 0 to 7: index / 2 is the resolution counted from zero and an odd index
  // is the high energy, so 6 and 7 are RES 4 low and high. All boxes are cleared first because the
  // built-in set-up already includes RES 4.
  void includeOnly(std::initializer_list<int> tests) {
    for (int i = 0; i < kV1Tests; ++i) book().setObjValue(CB_V1_R1LBE + i, 0);
    for (int i : tests) book().setObjValue(CB_V1_R1LBE + i, 1);
  }
  sheet::Fill fillOf(int row, int col) { return book().cellFormat(row, col).fill; }
  chart::Series& series() { return form_->ChartV1().chart().series(0); }
  std::string chartTitle() { return form_->ChartV1().chart().header->text.at(0); }

  // Kept apart from the form so that reopen() can bind a second form to the same running
  // controller.
  com::ComPtr<ISpectrometerController> controller_;
  std::unique_ptr<TSpControllerForm> form_;
};

TEST_F(V1PageTest, TheOpenedPageShowsTheBuiltInSetUpAndTheStoredLines) {
  open();
  EXPECT_EQ(book().textRC(5, 3), "Low BE");
  EXPECT_EQ(book().textRC(15, 3), "High BE");
  EXPECT_EQ(book().textRC(22, 6), "RES 4");
  EXPECT_EQ(book().object(LB_V1_Spot).items, "100;200;400;800;50;L;L2;L3");
  EXPECT_EQ(book().object(BT_Run).text, "Run Test");
  EXPECT_EQ(book().object(BT_Calculate).text, "Calculate");
  EXPECT_EQ(book().object(BT_Update).text, "Update registry");
  const V1TestSet defaults = V1CurveManager::DefaultTestParameters();
  for (int i = 0; i < kV1Tests; ++i) {
    // The tests lie in pairs of rows, three rows apart: index 0 is row 5, index 3 is row 9 and
    // index 7 is row 15.
    const int row = TestRow(i / 2, i % 2);
    EXPECT_EQ(book().numberRC(row, ColTestBE), defaults[i].TestBE) << row;
    EXPECT_EQ(book().numberRC(row, ColV1End), defaults[i].V1End) << row;
    EXPECT_EQ(book().numberRC(row, ColTimePerStep), defaults[i].TimePerStep) << row;
    // In the built-in set-up RES 4's two tests are the ones ticked, which is why several tests
    // below run without calling includeOnly().
    EXPECT_EQ(book().object(CB_V1_R1LBE + i).value, i >= 6 ? 1 : 0) << row;
    // Each Include box sits in the middle of its cell.
    const auto& at = book().object(CB_V1_R1LBE + i).position;
    // Object positions count in cells from the sheet's edge, so column c spans c - 1 to c and its
    // middle is c - 0.5.
    EXPECT_NEAR((at.x1 + at.x2) / 2, static_cast<int>(ColInclude) - 0.5, 1e-9);
    EXPECT_NEAR((at.y1 + at.y2) / 2, row - 0.5, 1e-9);
  }
  // Vr falls one for one with the binding energy: 84 eV gives 1239.5 and 1100 eV gives 223.5, a
  // difference of 1016 both ways.
  EXPECT_NEAR(book().numberRC(14, ColVrMax), 1239.5, 1e-6);
  EXPECT_NEAR(book().numberRC(15, ColVrMax), 223.5, 1e-6);
  // No configuration stored yet: the table's fallbacks.
  EXPECT_EQ(book().numberRC(22, ColStoredSlope), 0.5);
  EXPECT_EQ(book().numberRC(22, ColStoredIntercept), 100);
  EXPECT_TRUE(logged(QString("Error opening registry key ") + kConfigurationKey +
                     ": The system cannot find the file specified."));
  // No set-up stored yet: the built-in one, and no error.
  EXPECT_FALSE(logged("******Errors Loading V1 control form*****"));
  EXPECT_FALSE(book().textRC(1, 12).empty());
  // The filled Review cell marks the test whose curve the chart shows, at first RES 1 low.
  EXPECT_EQ(fillOf(5, ColReview).foreground, 0x00FFFFu);
  EXPECT_EQ(fillOf(5, ColReview).pattern, 1);
  EXPECT_EQ(chartTitle(), "Res 1 low be at 0.00 eV");
  EXPECT_EQ(series().count(), 0u);
  EXPECT_FALSE(form_->PanelControl().isVisible());
}

TEST_F(V1PageTest, ASingleFailedReadOfTheStoredLinesIsLogged) {
  // The key exists and holds nine of the ten values, so opening it succeeds and the one missing
  // offset is the sole reason for an error line.
  auto configuration = registry::Key::create(HKEY_LOCAL_MACHINE, kConfigurationKey);
  for (int res = 1; res <= 5; ++res) {
    configuration.writeString("V1SlopeRes" + std::to_string(res), "0.5");
    if (res != 3) configuration.writeString("V1OffsetRes" + std::to_string(res), "100");
  }
  open();
  EXPECT_EQ(log().filter("Error reading registry value V1").size(), 1);
  EXPECT_TRUE(logged("Error reading registry value V1OffsetRes3: The system cannot find the file specified."));
}

TEST_F(V1PageTest, RunCalculateAndUpdateFindTheInstrumentsLine) {
  open();
  EXPECT_TRUE(type(14, ColTimePerStep, "2"));
  book().setNumberRC(14, ColTimePerStep, 2);
  book().setNumberRC(15, ColTimePerStep, 2);
  click(BT_Run);
  EXPECT_EQ(form_->procState, SP_NONE);
  EXPECT_EQ(book().object(BT_Run).text, "Run Test");
  EXPECT_FALSE(manager().IsTestRunning);
  const QStringList lines = log();
  // The scan lines are counted from the heading on, because opening the page has already logged
  // the missing configuration key.
  const int begin = lines.indexOf("----Beginning V1 calibration scans----");
  ASSERT_GE(begin, 0);
  EXPECT_EQ(lines.at(begin + 1), "Starting res 4 low be");
  EXPECT_EQ(lines.filter("Starting res").size(), 2) << "only RES 4 is included";
  // Both ends of a range are measured: 800 to 1100 in steps of 25 makes 13 points for the low
  // test, and the high test, which starts at 250, adds 18.
  EXPECT_EQ(lines.filter("Count Rate at").size(), 13 + 18);
  // Both true maxima fall on a step (800 + 3 * 25 = 875), so the result can be compared exactly.
  EXPECT_EQ(book().numberRC(14, ColV1Max), 875);
  EXPECT_EQ(book().numberRC(15, ColV1Max), 300);
  EXPECT_EQ(book().cellType(5, ColV1Max), sheet::CellType::Empty);
  EXPECT_EQ(form_->BarV1CountRate().value(), 0);

  click(BT_Calculate);
  // Calculate walks through all resolutions, not just those that ran, and logs a skip where a
  // maximum is absent. The low energy is the one named, although both are empty here.
  for (int res = 1; res <= 3; ++res)
    EXPECT_TRUE(logged(QString("Calculate: skipping res %1 due to invalid value for V1Max at lowbe").arg(res)));
  // The slope is the V1 difference over the Vr difference, (300 - 875) / (223.5 - 1239.5) =
  // 0.5659, and the intercept follows from it as about 173.51.
  EXPECT_NEAR(book().numberRC(22, ColNewSlope), kTrueSlope, kTrueSlope * 1e-3);
  EXPECT_NEAR(book().numberRC(22, ColNewIntercept), kTrueOffset, kTrueOffset * 1e-3);
  EXPECT_EQ(book().cellType(19, ColNewSlope), sheet::CellType::Empty);

  click(BT_Update);
  const double slope = book().numberRC(22, ColNewSlope), offset = book().numberRC(22, ColNewIntercept);
  auto configuration = registry::Key::create(HKEY_LOCAL_MACHINE, kConfigurationKey);
  EXPECT_EQ(configuration.readString("V1SlopeRes4"), cFormatted("%lf", slope));
  EXPECT_EQ(configuration.readString("V1OffsetRes4"), cFormatted("%lf", offset));
  // Update writes a resolution without a new line too, with the slope it had stored: here the
  // fallback 0.5, now as text with six decimals.
  EXPECT_EQ(configuration.readString("V1SlopeRes1"), "0.500000");
  // The Stored columns show what went through that six-decimal text, hence the tolerance of 1e-6.
  EXPECT_NEAR(book().numberRC(22, ColStoredSlope), slope, 1e-6);
  EXPECT_NEAR(book().numberRC(22, ColStoredIntercept), offset, 1e-6);
  // The Configuration page shows them.
  auto& cfg = form_->SheetCfg();
  // Stays false if no row bears the name, so a missing row fails the test just like a wrong value.
  bool shown = false;
  for (int row = 1; row <= cfg.lastRow(); ++row)
    if (cfg.textRC(row, 1) == "V1SlopeRes4") shown = cfg.textRC(row, 2) == cFormatted("%lf", slope);
  EXPECT_TRUE(shown);

  // Once the controller loads its configuration again, RES 4 counts on the true line.
  dialogs.expectMsgBox("Errors in reading detector coefficients", ui::vbOK);
  ASSERT_EQ(controller_->InitializeSpectrometer(VARIANT_TRUE), S_OK);
  com::ComPtr<IAnalyzer> analyzer;
  ASSERT_EQ(controller_->GetAnalyzer(analyzer.out()), S_OK);
  // Resolutions count from zero at this interface, so 3 is RES 4; the lens call below uses the
  // same index.
  ASSERT_EQ(analyzer->put_resolution(3), S_OK);
  ASSERT_EQ(analyzer->put_AnalyzerEnergy(500), S_OK);
  const auto truth = sim::InstrumentSettings::fromRegistry();
  // Dividing the board words by their calibrations gives back Vr and V1. The transmission comes
  // this close to 1 when that V1 lies on the instrument's true line, so the check covers the whole
  // way from the registry to the boards.
  EXPECT_GT(sim::lensTransmission(truth, 3, boards_->vrWord() / truth.calV0Q41, boards_->v1Word() / truth.calV1Q41),
            0.999);
}

// After a run, Calculate and a reading of the detector from the panel every sheet of the form,
// each on its page, shows its numbers whole
// (the configuration's long texts are the registry's own and run under their neighbours).
TEST_F(V1PageTest, AfterARunEverySheetShowsItsNumbersWhole) {
  open();
  book().setNumberRC(14, ColTimePerStep, 1);
  book().setNumberRC(15, ColTimePerStep, 1);
  // Views count as visible only once the form is shown; without this the loop below would pass
  // over all of them and find nothing cut.
  form_->show();
  click(BT_Run);
  click(BT_Calculate);
  withClockRunning([&] { form_->ControlPanel().clickObject(BT_ReadOnce); });
  // Stops here if the reading left no number, since an empty panel would pass the check for cut
  // numbers without testing anything.
  ASSERT_EQ(form_->ControlPanel().cellType(15, 2), sheet::CellType::Number) << "the panel shows the Vr";
  std::vector<std::string> cut;
  for (int page = 0; page < form_->PageControl1().count(); ++page) {
    withClockRunning([&] { form_->PageControl1().setCurrentIndex(page); });
    // The search returns the sheets of all pages; the visibility test leaves those of the current
    // page and any that stand outside the pages.
    for (auto* view : form_->findChildren<sheet::SheetView*>())
      if (view->isVisible())
        for (const std::string& cell : sheet::testing::cutCells(*view)) {
          // An entry of cutCells begins with the cell's address, followed by a space, so the part
          // before the space can be parsed. Texts are then passed over and just numbers are
          // collected.
          const auto address = sheet::parseAddress(cell.substr(0, cell.find(' ')));
          ASSERT_TRUE(address) << cell;
          if (view->book().cellType(address->row, address->col) == sheet::CellType::Number)
            cut.push_back(view->objectName().toStdString() + " " + cell);
        }
  }
  EXPECT_EQ(cut, std::vector<std::string>{});
}

// RES 4's low test runs up to 1100 V; a line steeper through the high test's maximum puts the
// low test's beyond that.
TEST_F(V1PageTest, AMaximumAtTheEndOfTheRangeIsReported) {
  // The line still passes through V1 300 at Vr 223.5, but at 1239.5 it reaches 300 + 875 = 1175.
  // Counts therefore rise up to the last step, 1100.
  const double steeper = 875.0 / 1016.0;
  open(steeper, 300 - 223.5 * steeper);
  book().setNumberRC(14, ColTimePerStep, 2);
  book().setNumberRC(15, ColTimePerStep, 2);
  click(BT_Run);
  // The end of the range is still entered as the maximum; the log line is what tells the user that
  // the peak may lie further on.
  EXPECT_EQ(book().numberRC(14, ColV1Max), 1100);
  EXPECT_TRUE(
      logged("Res 4 low be: the most counts lie at the end of the V1 range (1100); raise V1 End and run the "
             "test again"))
      << log().join("\n").toStdString();
  EXPECT_EQ(log().filter("the most counts lie at the end").size(), 1) << "the high test's maximum lies inside";
}

TEST_F(V1PageTest, OffTheStepsTheMaximaLieWithinHalfAStep) {
  open(0.55, 190);
  includeOnly({6, 7});
  book().setNumberRC(14, ColTimePerStep, 1);
  book().setNumberRC(15, ColTimePerStep, 1);
  click(BT_Run);
  // The true maximum is 871.7 and the nearest step 875, well within half of the 25 V step. For the
  // high test it is 312.9, with 5 as half the step there.
  EXPECT_NEAR(book().numberRC(14, ColV1Max), 0.55 * 1239.5 + 190, 12.5);
  EXPECT_NEAR(book().numberRC(15, ColV1Max), 0.55 * 223.5 + 190, 5);
}

TEST_F(V1PageTest, PreparationFaultsSkipTheirTestAndTheRunGoesOn) {
  open();
  // Two tests with faults come before a good one, so the run has to get past both to reach RES 4
  // low.
  includeOnly({0, 1, 6});
  book().setNumberRC(5, ColV1End, 700);  // equal to V1 Start
  book().setNumberRC(6, ColTimePerStep, 0.5);
  book().setNumberRC(14, ColTimePerStep, 1);
  // The range 800 to 850 ends below the true maximum of 875, so the last step wins and 850 is
  // expected.
  book().setNumberRC(14, ColV1End, 850);
  click(BT_Run);
  EXPECT_TRUE(logged("Skipping res 1 low be: V1 End must be greater than V1 Start"));
  EXPECT_TRUE(logged("Skipping res 1 high be: Invalid time/step"));
  EXPECT_TRUE(logged("Starting res 4 low be"));
  EXPECT_EQ(book().numberRC(14, ColV1Max), 850);

  includeOnly({});
  // Taken before the click so that mid() yields just the lines of the second run. With no box
  // ticked this is the heading alone.
  const int before = log().size();
  click(BT_Run);
  EXPECT_EQ(log().mid(before), QStringList{"----Beginning V1 calibration scans----"});
}

TEST_F(V1PageTest, EqualVrAtBothEnergiesSkipsTheResolution) {
  open();
  // The maxima are written by hand, so Calculate can be tried without a run.
  book().setNumberRC(8, ColV1Max, 800);
  book().setNumberRC(9, ColV1Max, 300);
  // With equal Vr the slope's divisor would be zero; the resolution is skipped and its result cell
  // stays empty.
  book().setNumberRC(9, ColVrMax, book().numberRC(8, ColVrMax));
  click(BT_Calculate);
  EXPECT_TRUE(logged("Calculate: skipping res 2 due to Vr being equal at high and low binding energies"));
  EXPECT_EQ(book().cellType(20, ColNewSlope), sheet::CellType::Empty);
  // A hand-entered maximum counts like a measured one and is marked.
  book().setNumberRC(9, ColVrMax, 200);
  EXPECT_TRUE(type(9, ColV1Max, "310"));
  EXPECT_EQ(fillOf(9, ColV1Max).pattern, 1);
  click(BT_Calculate);
  const double vrLow = book().numberRC(8, ColVrMax);
  // For RES 2 the low Vr is 1486.6 - 84 - 59.71 = 1342.89, which makes the slope -490 / -1142.89 =
  // 0.4287.
  EXPECT_NEAR(book().numberRC(20, ColNewSlope), (310 - 800) / (200 - vrLow), 1e-9);
}

TEST_F(V1PageTest, AnAbortDuringTheFirstTestStartsNoOtherAndLeavingThePageIsRefused) {
  open();
  book().setNumberRC(14, ColTimePerStep, 1);
  // A marker value: an aborted test must leave the maximum that stood there before.
  book().setNumberRC(14, ColV1Max, 123);
  int points = 0;
  QObject::connect(&form_->MemoV1(), &QPlainTextEdit::textChanged, [&] {
    // Lines other than count rates return before the counter moves, and the counter lets the rest
    // through at the second point alone. Without it the lines logged by the abort itself, or by
    // later points, would enter the block again.
    if (!log().last().startsWith("Count Rate at") || ++points != 2) return;
    EXPECT_TRUE(manager().IsTestRunning);
    EXPECT_EQ(book().object(BT_Run).text, "Abort Test");
    EXPECT_EQ(form_->procState, SP_V1_CURVES);
    // Calculate only beeps while the test runs, and the page stays.
    book().clickObject(BT_Calculate);
    dialogs.expectMsgBox("Abort V1 test before switching", ui::vbOK);
    form_->PageControl1().setCurrentIndex(TSpControllerForm::PageAcquisition);
    EXPECT_EQ(form_->PageControl1().currentIndex(), TSpControllerForm::PageV1Curves);
    book().clickObject(BT_Run);
  });
  click(BT_Run);
  EXPECT_TRUE(logged("----User Abort----"));
  // RES 4 high was included as well, so a single start line shows that the abort ended the whole
  // run and not just the current scan.
  EXPECT_EQ(log().filter("Starting res").size(), 1);
  EXPECT_EQ(book().numberRC(14, ColV1Max), 123);
  EXPECT_FALSE(manager().IsTestRunning);
  EXPECT_EQ(form_->procState, SP_NONE);
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_TRUE(std::ranges::count(dialogs.transcript(), std::string("Beep")) == 1);
  // Once the run is over the same page change goes through, with no box expected.
  form_->PageControl1().setCurrentIndex(TSpControllerForm::PageAcquisition);
  EXPECT_EQ(form_->PageControl1().currentIndex(), TSpControllerForm::PageAcquisition);
}

TEST_F(V1PageTest, TheReviewSwitchesCurvesAndFollowsARunningOneLive) {
  open();
  includeOnly({6, 7});
  book().setNumberRC(14, ColTimePerStep, 1);
  book().setNumberRC(15, ColTimePerStep, 1);
  book().setActiveCell(14, ColReview);
  // The review follows the selection event, so the test raises it after moving the active cell.
  book().events().selChange();
  EXPECT_EQ(fillOf(14, ColReview).foreground, 0x00FFFFu);
  // The previous mark is gone when the Review cell has the same fill as its neighbour in the row;
  // no particular colour is assumed.
  EXPECT_EQ(fillOf(5, ColReview), fillOf(5, ColTestBE));
  std::size_t seenDuringRun = 0;
  QObject::connect(&form_->MemoV1(), &QPlainTextEdit::textChanged, [&] {
    // At this line the chart still holds the low curve, so the count is that of the completed low
    // scan.
    if (log().last() == "Starting res 4 high be") seenDuringRun = series().count();
  });
  click(BT_Run);
  EXPECT_EQ(seenDuringRun, 13u) << "the reviewed low curve drew its points as they came";
  // Each test that starts is reviewed: the chart showed the high curve as it ran.
  EXPECT_EQ(chartTitle(), "Res 4 high be at 1100.00 eV");
  EXPECT_EQ(series().count(), 18u);
  EXPECT_EQ(series().x(0), 250);
  EXPECT_EQ(fillOf(15, ColReview).foreground, 0x00FFFFu);
  EXPECT_EQ(fillOf(14, ColReview), fillOf(14, ColTestBE));
  book().setActiveCell(14, ColReview);
  book().events().selChange();
  // The points of both tests are kept after the run, and selecting a row puts its curve back: 13
  // points from 800 instead of 18 from 250.
  EXPECT_EQ(series().count(), 13u);
  EXPECT_EQ(series().x(0), 800);
  EXPECT_EQ(chartTitle(), "Res 4 low be at 84.00 eV");
}

TEST_F(V1PageTest, TheChartShowsTheRunningCurveUnderItsName) {
  open();
  includeOnly({6});
  book().setNumberRC(14, ColTimePerStep, 1);
  std::vector<std::pair<std::string, std::size_t>> seen;
  QObject::connect(&form_->MemoV1(), &QPlainTextEdit::textChanged, [&] {
    // Title and count are copied at the moment the line is logged; after the run just the final
    // state could be read.
    if (log().last().startsWith("Count Rate at")) seen.emplace_back(chartTitle(), series().count());
  });
  click(BT_Run);
  ASSERT_EQ(seen.size(), 13u);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].first, "Res 4 low be at 84.00 eV");
    // The first count line must already find one point in the series, so the point is added before
    // its line is logged.
    EXPECT_EQ(seen[i].second, i + 1) << "the point is drawn as it comes";
  }
}

TEST_F(V1PageTest, ATestBeTypedAsTextIsRefusedAndANumberUpdatesItsVr) {
  open();
  dialogs.expectMsgBox("Invalid value for test be 84eV", ui::vbOK);
  EXPECT_FALSE(type(8, ColTestBE, "84eV"));
  EXPECT_EQ(book().numberRC(8, ColTestBE), 84);
  EXPECT_EQ(dialogs.pending(), 0u);
  EXPECT_TRUE(type(8, ColTestBE, "284"));
  // A new energy recomputes Vr in the same row: 1486.6 - 284 - 59.7075 = 1142.8925 for RES 2.
  EXPECT_NEAR(book().numberRC(8, ColVrMax), 1486.6 - 284 - 59.7074726431291, 1e-6);
  EXPECT_FALSE(type(3, 2, "x")) << "a label";
  EXPECT_EQ(book().textRC(3, 2), "Spot");
}

TEST_F(V1PageTest, AHandEntered1200IsStoredAtTheCloseAndRefusedAtTheNextOpening) {
  open();
  // The edit accepts 1200 although the reader of the stored set-up does not. The limit thus shows
  // up at the next opening, where the built-in 1100 takes its place.
  EXPECT_TRUE(type(9, ColTestBE, "1200"));
  book().setNumberRC(9, ColTestBE, 1200);
  reopen();
  EXPECT_TRUE(logged("Value out of bounds in registry value ParamsRes2High; "));
  EXPECT_EQ(book().numberRC(9, ColTestBE), 1100);
  // Refusing the entry does not rewrite it: the stored text keeps the 1200 until a form stores the
  // set-up again.
  EXPECT_EQ(registry::Key::create(HKEY_LOCAL_MACHINE, kSetupKey).readString("ParamsRes2High"), "0,1200,200,350,10,15");
}

TEST_F(V1PageTest, AFormThatNeverShowedTheSetUpStoresNone) {
  open();
  book().setNumberRC(14, ColTimePerStep, 7);
  reopen();
  const auto stored = registry::Key::create(HKEY_LOCAL_MACHINE, kSetupKey).readString("ParamsRes4Low");
  {
    // This form gets no controller, so its sheet stays empty. Storing that at the end of the block
    // would overwrite the set-up, which is compared afterwards.
    TSpControllerForm unbound;
    EXPECT_EQ(unbound.V1ParamsBook().cellType(14, ColTimePerStep), sheet::CellType::Empty);
  }
  EXPECT_EQ(registry::Key::create(HKEY_LOCAL_MACHINE, kSetupKey).readString("ParamsRes4Low"), stored);
  // The fields are Include, test energy, V1 start, V1 end, step and time per step; the 7 proves
  // that the first form did store at its close.
  EXPECT_EQ(stored, "1,84,800,1100,25,7");
}

TEST_F(V1PageTest, AStoreThatFailsAtTheCloseGoesToTheErrorLog) {
  open();
  // The hive is locked just around the close, when the set-up is stored, and opened again before
  // anything else needs to write.
  registry::setHiveReadOnly(HKEY_LOCAL_MACHINE, true);
  withClockRunning([&] { form_.reset(); });
  registry::setHiveReadOnly(HKEY_LOCAL_MACHINE, false);
  // The form is gone by now and has no memo to log to, so the message is looked for in the file.
  std::ifstream file(fs::programFolder() / "SetupErr.log");
  std::string text((std::istreambuf_iterator<char>(file)), {});
  EXPECT_NE(text.find("Error saving V1 curve parameters: Access is denied."), std::string::npos) << text;
}

TEST_F(V1PageTest, ACommitOfTheConfigurationAfterUpdateKeepsTheNewLine) {
  open();
  book().setNumberRC(22, ColNewSlope, 0.61);
  book().setNumberRC(22, ColNewIntercept, 190.25);
  click(BT_Update);
  dialogs.expectMsgBox("Write changes to registry and update spectrometer?", ui::vbOK);
  // The commit writes what the Configuration page holds. Had Update left the old 0.5 and 100
  // there, this would put them back over the new line.
  withClockRunning([&] { form_->BtnCfgCommitClick(); });
  auto configuration = registry::Key::create(HKEY_LOCAL_MACHINE, kConfigurationKey);
  EXPECT_EQ(configuration.readString("V1SlopeRes4"), "0.610000");
  EXPECT_EQ(configuration.readString("V1OffsetRes4"), "190.250000");
}

TEST_F(V1PageTest, RunTestRefusesWhileAnotherProcedureRuns) {
  open();
  form_->procState = SP_DAC;
  dialogs.expectMsgBox("Stop ongoing procedures before starting this test", ui::vbOK);
  click(BT_Run);
  EXPECT_FALSE(logged("----Beginning V1 calibration scans----"));
  EXPECT_EQ(dialogs.pending(), 0u);
  // Set back before TearDown destroys the form, since no such procedure is really running.
  form_->procState = SP_NONE;
}

}  // namespace
}  // namespace setup_test
