/*
 * Drives the fit window with simulated mouse input and checks its peaks, boxes, table, curves and
 * returned result. The FitWindowTest cases work on a window the fixture has loaded and shown; the
 * FitWindowRunTest cases go through RunFitWindow, which returns once the window has closed, so
 * their actions are scripted before the call. Energy rises towards the left of the plot, which
 * decides the sign of the expected shifts. Dragged values are compared within a few pixels' worth
 * of energy or counts, because the mouse cannot place them more finely.
 */
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <thread>

#include "FitWindowFixture.h"

namespace spectrel::fitwindow::testing {
namespace {

// Energy and counts that one pixel of the plot stands for.
double energyPerPixel(TSpecWnd& plot) { return std::fabs(plot.BeOfPixel(0) - plot.BeOfPixel(1)); }
// The rows have height - 1 steps between them: a view of 4000 counts on 401 rows gives 10 counts
// per pixel.
double countsPerPixel(TSpecWnd& plot) {
  return static_cast<double>(plot.View().top - plot.View().bottom) / (plot.DrawingArea()->height() - 1);
}

// Positions are relative to the widget itself, so they may be negative or lie beyond its size when
// the drag leaves it.
void drag(QWidget* widget, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton) {
  QTest::mousePress(widget, button, {}, from);
  QTest::mouseMove(widget, to);
  QTest::mouseRelease(widget, button, {}, to);
}

// Gives the middle of the foot, not of the rectangle: top + height is the row just below the last
// one, so top 10 and height 20 give 30. A peak's box stands on the background at that row.
QPoint centreOf(const QRect& r) { return QPoint(r.left() + r.width() / 2, r.top() + r.height()); }

TEST_F(FitWindowTest, ClickAddsAPeakStandingOnTheBackground) {
  clickAt(289.0);
  clickAt(285.0);  // the spectrum lies below the background here
  ASSERT_EQ(list().PeakCount(), 2u);
  EXPECT_NEAR(peak(0).Value(PKFIT::ptMean), 289.0, energyPerPixel(plot()));
  // Near 289 eV the spectrum is the 3000-count peak on a level of 100 plus the flank of the second
  // peak. Less the background of 200 that leaves about 3000, and 150 allows for the flank and the
  // pixel hit.
  EXPECT_NEAR(peak(0).Value(PKFIT::ptHeight), 3200.0 - kBackground, 150.0);
  // The spectrum is near 100 and the background 200, so the difference would be negative; the new
  // peak gets a height of 10 instead.
  EXPECT_DOUBLE_EQ(peak(1).Value(PKFIT::ptHeight), 10.0);
  EXPECT_NEAR(peak(1).Value(PKFIT::ptWidth), 1.1, 1e-9);
  EXPECT_NEAR(peak(1).Value(PKFIT::ptGauss), 0.8, 1e-9);
  EXPECT_EQ(peak(1).ParamState(PKFIT::ptGauss), PKFIT::ParamStatus::Fixed);
  EXPECT_EQ(peak(1).ParamState(PKFIT::ptAsymm), PKFIT::ParamStatus::Fixed);
  EXPECT_EQ(peak(1).ParamState(PKFIT::ptMean), PKFIT::ParamStatus::Free);
  // Row 0 of the table holds the headings, so row 2 is the second peak. A "#" marks a fixed
  // parameter.
  EXPECT_EQ(cell(2, 1), "Pk02");
  EXPECT_EQ(cell(2, 10), "#");
  EXPECT_EQ(cell(2, 7), "10");
  EXPECT_EQ(window->BoxOf(&peak(1))->toolTip(), "Pk02");
}

TEST_F(FitWindowTest, TheLowestFreeNumberNamesANewPeak) {
  clickAt(286.0);
  clickAt(292.0);
  PKFIT::Peak* first = &peak(0);
  window->TMIDeletePkClick(*window->BoxOf(first));
  ASSERT_EQ(list().PeakCount(), 1u);
  // The remaining peak keeps its name but moves up to index 0 and table row 1.
  EXPECT_EQ(peak(0).Name(), "Pk02");
  EXPECT_EQ(cell(1, 1), "Pk02");
  clickAt(288.0);
  // The freed name is used again, yet the new peak is appended after Pk02: names do not follow the
  // order of the list.
  EXPECT_EQ(peak(1).Name(), "Pk01");
  EXPECT_EQ(cell(2, 1), "Pk01");
}

TEST_F(FitWindowTest, DraggedBoxStopsOnTheEndsOfTheFitRange) {
  clickAt(290.0);
  PeakWindow* box = window->BoxOf(&peak(0));
  struct Case {
    int shift;
    std::int32_t endIndex;
  };
  // Both shifts reach far past the fit range. Dragging right lowers the energy and stops at index
  // 40, 284 eV; the second case starts from there and goes left to index 160, 296 eV.
  for (const Case& c : {Case{2000, kFitFirst}, Case{-2000, kFitLast}}) {
    const QPoint inside(box->width() / 2, box->height() / 2);
    drag(box, inside, inside + QPoint(c.shift, 0));
    const QPoint end = plot().PointToPixel(c.endIndex, kBackground);
    EXPECT_EQ(centreOf(box->geometry()), end) << c.shift;
    EXPECT_NEAR(peak(0).Value(PKFIT::ptMean), kLowBe + c.endIndex * kStep, 2 * energyPerPixel(plot())) << c.shift;
  }
}

TEST_F(FitWindowTest, DragWithTheRightButtonDoesNotMove) {
  clickAt(290.0);
  PeakWindow* box = window->BoxOf(&peak(0));
  const QRect before = box->geometry();
  // The same movement with the left button would shift the box, as the neighbouring tests show.
  drag(box, QPoint(box->width() / 2, 10), QPoint(box->width() / 2 + 50, 10), Qt::RightButton);
  EXPECT_EQ(box->geometry(), before);
}

TEST_F(FitWindowTest, LeftEdgeResizeChangesWidthAndMeanButNotHeight) {
  clickAt(289.0);
  PeakWindow* box = window->BoxOf(&peak(0));
  const double mean = peak(0).Value(PKFIT::ptMean);
  const double width = peak(0).Value(PKFIT::ptWidth);
  const double height = peak(0).Value(PKFIT::ptHeight);
  const int shift = 20;
  // Grabs one pixel inside the left edge and pulls it 20 pixels outwards. The right edge stays, so
  // the width grows by the full distance and the mean by half of it, upwards because energy rises
  // to the left.
  drag(box, QPoint(1, box->height() / 2), QPoint(1 - shift, box->height() / 2));
  const double grown = shift * energyPerPixel(plot());
  EXPECT_NEAR(peak(0).Value(PKFIT::ptWidth), width + grown, 3 * energyPerPixel(plot()));
  EXPECT_NEAR(peak(0).Value(PKFIT::ptMean), mean + grown / 2, 2 * energyPerPixel(plot()));
  EXPECT_NEAR(peak(0).Value(PKFIT::ptHeight), height, countsPerPixel(plot()));
  EXPECT_EQ(cell(1, 3).toStdString(), Printed("%.2f", peak(0).Value(PKFIT::ptMean)));
}

TEST_F(FitWindowTest, TopEdgeResizeChangesOnlyTheHeight) {
  clickAt(289.0);
  PeakWindow* box = window->BoxOf(&peak(0));
  const double mean = peak(0).Value(PKFIT::ptMean);
  const double height = peak(0).Value(PKFIT::ptHeight);
  const int shift = 30;
  // From row 1 to row -29 is 30 pixels up, which should add 30 times the counts per pixel.
  drag(box, QPoint(box->width() / 2, 1), QPoint(box->width() / 2, 1 - shift));
  EXPECT_NEAR(peak(0).Value(PKFIT::ptHeight), height + shift * countsPerPixel(plot()), 3 * countsPerPixel(plot()));
  EXPECT_NEAR(peak(0).Value(PKFIT::ptMean), mean, 2 * energyPerPixel(plot()));
}

// A peak of 10 counts on the flat background: its box stands tall enough to grab, and
// dragging it (the low box or a tall one) moves the peak's centre only.
TEST_F(FitWindowTest, ALowPeaksBoxCanBeGrabbedAndMovingABoxKeepsItsSize) {
  clickAt(285.0);
  clickAt(289.0);
  // Index 0 is the low peak at 285 eV and index 1 the tall one at 289 eV.
  for (std::size_t i : {0u, 1u}) {
    SCOPED_TRACE(i);
    PeakWindow* box = window->BoxOf(&peak(i));
    EXPECT_GE(box->height(), PeakWindow::kLeast);
    const double width = peak(i).Value(PKFIT::ptWidth);
    const double height = peak(i).Value(PKFIT::ptHeight);
    const double mean = peak(i).Value(PKFIT::ptMean);
    const QPoint inside(box->width() / 2, box->height() / 2);
    drag(box, inside, inside + QPoint(-30, 0));
    EXPECT_NEAR(peak(i).Value(PKFIT::ptMean), mean + 30 * energyPerPixel(plot()), 2 * energyPerPixel(plot()));
    // Compared exactly, unlike the mean: a move must not work width or height out again from the
    // box's pixels, which would round them.
    EXPECT_EQ(peak(i).Value(PKFIT::ptWidth), width);
    EXPECT_EQ(peak(i).Value(PKFIT::ptHeight), height);
  }
}

TEST_F(FitWindowTest, FitWithNothingFreeStaysInEditPeaks) {
  clickAt(289.0);
  // A new peak starts with ptGauss and ptAsymm fixed, so fixing these three leaves nothing free.
  for (PKFIT::ParamType type : {PKFIT::ptMean, PKFIT::ptHeight, PKFIT::ptWidth}) window->FixAll(type);
  EXPECT_EQ(cell(1, 2), "#");
  // The answer has to be registered before the click, since the message box opens while the click
  // is being handled.
  script.expectMsgBox("No free parameters to fit", ui::vbOK);
  QTest::mouseClick(window->ButtonFit, Qt::LeftButton);
  EXPECT_EQ(window->CurrentState(), TFormSpectrumChild::State::EditPeaks);
  EXPECT_TRUE(window->RBEditMode->isChecked());
  EXPECT_TRUE(window->BoxOf(&peak(0))->isVisible());
  EXPECT_TRUE(list().IsHeld()) << "the window holds its list again";
  EXPECT_EQ(window->HintBox->text(), "Hints go here");
}

TEST_F(FitWindowTest, FitShowsPeakCurvesAndChiSquare) {
  clickAt(289.0);
  // The two clicks give the fit starting values near the true means of 289.0 and 290.5 eV.
  clickAt(290.6);
  QTest::mouseClick(window->ButtonFit, Qt::LeftButton);
  EXPECT_EQ(window->CurrentState(), TFormSpectrumChild::State::DisplayPeaks);
  EXPECT_TRUE(window->RBDisplayMode->isChecked());
  EXPECT_TRUE(window->HintBox->text().startsWith("Chi square was "));
  EXPECT_FALSE(window->BoxOf(&peak(0))->isVisible());
  const TColProperties* sum = plot().Model().FindSeriesByName("Peak Sum");
  ASSERT_NE(sum, nullptr);
  EXPECT_TRUE(sum->visible);
  EXPECT_EQ(sum->colour, 0xFFFF00u);
  ASSERT_NE(plot().Model().FindSeriesByName("Pk01"), nullptr);
  EXPECT_TRUE(plot().Model().FindSeriesByName("Pk01")->visible);
  EXPECT_NEAR(peak(0).Value(PKFIT::ptMean), 289.0, 0.1);

  window->RBEditMode->click();
  EXPECT_EQ(window->CurrentState(), TFormSpectrumChild::State::EditPeaks);
  EXPECT_TRUE(window->BoxOf(&peak(0))->isVisible());
  // Going back to editing hides the curves but keeps their series, so they can still be found by
  // name.
  EXPECT_FALSE(plot().Model().FindSeriesByName("Pk01")->visible);
  EXPECT_FALSE(plot().Model().FindSeriesByName("Peak Sum")->visible);
}

TEST_F(FitWindowTest, RightPressBeforeTheFirstPeakShowsTheEmptyTable) {
  EXPECT_TRUE(window->PageControl1->isVisible());
  EXPECT_FALSE(window->PanelPkTable->isVisible());
  QTest::mousePress(area(), Qt::RightButton, {}, QPoint(100, 100));
  EXPECT_FALSE(window->PageControl1->isVisible());
  EXPECT_TRUE(window->PanelPkTable->isVisible());
  // One row means the headings alone: the right press switches to the table without adding a peak.
  EXPECT_EQ(window->StringGridPkTable->rowCount(), 1);
  EXPECT_EQ(list().PeakCount(), 0u);

  clickAt(289.0);
  // Removing the last peak brings back the help page, and the next click shows the table again
  // with numbering restarted at Pk01.
  window->TMIDeletePkClick(*window->BoxOf(&peak(0)));
  EXPECT_TRUE(window->PageControl1->isVisible()) << "the help page is back";
  clickAt(290.0);
  EXPECT_TRUE(window->PanelPkTable->isVisible());
  EXPECT_EQ(cell(1, 1), "Pk01");
}

TEST_F(FitWindowTest, BackgroundIsAMaroonSeriesOverTheFitRange) {
  const TColProperties* background = plot().Model().FindSeriesByName("Background");
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(background->colour, 0x800000u);
  EXPECT_EQ(background->firstIndex, static_cast<std::uint32_t>(kFitFirst));
  // Both ends of the range count: 160 - 40 + 1 = 121 points.
  EXPECT_EQ(background->count, static_cast<std::uint32_t>(kFitLast - kFitFirst + 1));
  EXPECT_FALSE(plot().ScrollBar()->isVisible());
  EXPECT_EQ(window->windowTitle(), "C 1s");
  EXPECT_FALSE(window->SetFitRegion(kFitFirst, kFitLast, {})) << "a peak state is active";
}

// Has no window of its own, because RunFitWindow creates the one under test.
class FitWindowRunTest : public ui::testing::UiTest {};

TEST_F(FitWindowRunTest, CloseBoxCancelsAndTheNextWindowOpensWhereTheLastClosed) {
  QRect closedAt;
  script.expectForm("FormSpectrumChild", [&](ui::ModalDialog& shown) {
    auto& window = dynamic_cast<TFormSpectrumChild&>(shown);
    const QPoint centre = window.frameGeometry().center();
    EXPECT_LE((centre - window.screen()->availableGeometry().center()).manhattanLength(), 8) << "first is centred";
    // Puts the table in place of the help page, so the geometry recorded below is that of a window
    // with the table.
    QTest::mouseClick(window.Plot()->DrawingArea(), Qt::LeftButton, {}, QPoint(200, 100));
    // Wholly on the screen, where it is not moved onto it.
    window.setGeometry(60, 90, 700, 560);
    closedAt = window.geometry();
    window.close();
  });
  EXPECT_EQ(RunFitWindow(TwoPeakSetup()).outcome, FitWindowOutcome::Cancelled);
  script.expectForm("FormSpectrumChild", [&](ui::ModalDialog& shown) {
    auto& window = dynamic_cast<TFormSpectrumChild&>(shown);
    // The help page below the plot until the first click, the table then: the plot keeps its size.
    EXPECT_EQ(window.geometry(), closedAt.adjusted(0, 0, 0, kHelpHeight - kTableHeight));
    QTest::mouseClick(window.Plot()->DrawingArea(), Qt::LeftButton, {}, QPoint(200, 100));
    // The second window opened taller by the difference between help page and table; the first
    // click takes that away and leaves the recorded geometry.
    EXPECT_EQ(window.geometry(), closedAt);
    QTest::mouseClick(window.ButtonCancelTable, Qt::LeftButton);
  });
  const FitWindowResult second = RunFitWindow(TwoPeakSetup());
  EXPECT_EQ(second.outcome, FitWindowOutcome::Cancelled);
  // The click did add a peak, but a cancelled run reports none.
  EXPECT_TRUE(second.report.peaks.empty());
}

TEST_F(FitWindowRunTest, AnotherThreadGetsNoWindow) {
  std::string failure;
  std::thread caller([&] {
    // The exception has to be caught inside the thread, since one that leaves a std::thread's
    // function ends the program.
    try {
      RunFitWindow(TwoPeakSetup());
    } catch (const SpectrelError& error) { failure = error.what(); }
  });
  // Joining first makes it valid to read failure here, and an empty text would show that nothing
  // was thrown.
  caller.join();
  EXPECT_EQ(failure, "The peak fit window opens only in the application's main thread");
}

TEST_F(FitWindowRunTest, SaveReturnsThePeaksOfTheWindow) {
  script.expectForm("FormSpectrumChild", [&](ui::ModalDialog& shown) {
    auto& window = dynamic_cast<TFormSpectrumChild&>(shown);
    TSpecWnd& plot = *window.Plot();
    // The energy sets where the peak goes; its height is taken from the spectrum, so row 50 is
    // just a place to click.
    QTest::mouseClick(plot.DrawingArea(), Qt::LeftButton, {}, QPoint(plot.PixelOfBe(289.0), 50));
    QTest::mouseClick(window.BtnSaveFit, Qt::LeftButton);
  });
  const FitWindowResult result = RunFitWindow(TwoPeakSetup());
  EXPECT_EQ(result.outcome, FitWindowOutcome::Saved);
  ASSERT_EQ(result.report.peaks.size(), 1u);
  EXPECT_EQ(result.report.peaks[0].name, "Pk01");
}

}  // namespace
}  // namespace spectrel::fitwindow::testing
