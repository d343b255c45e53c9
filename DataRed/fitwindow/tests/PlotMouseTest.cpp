// The plot's own mouse handling: the selection rectangle and the cursor marker.
#include <QLabel>
#include <QPushButton>

#include "FitWindowFixture.h"

namespace spectrel::fitwindow::testing {
namespace {

// Puts a bare plot on screen without the fit window around it. The handler set in the constructor
// collects each reported rectangle in selections, so a test drags first and then looks at what was
// collected.
class PlotMouseTest : public ui::testing::UiTest {
 protected:
  PlotMouseTest() {
    plot.resize(500, 300);
    plot.show();
    // Lets the pending show and resize events run, so that the drawing area has its size before a
    // test aims at pixels in it.
    QApplication::processEvents();
    plot.OnSelectionRectangle = [this](const QRect &rectangle) { selections.push_back(rectangle); };
  }

  // Both points are in the drawing area's own pixels, and the release comes at the point the move
  // reached.
  void drag(QPoint from, QPoint to) {
    QTest::mousePress(plot.DrawingArea(), Qt::LeftButton, {}, from);
    QTest::mouseMove(plot.DrawingArea(), to);
    QTest::mouseRelease(plot.DrawingArea(), Qt::LeftButton, {}, to);
  }

  TSpecWndX plot{nullptr, {}, TwoPeaks(), kPoints, kPoints *kStep, kLowBe, "C 1s"};
  std::vector<QRect> selections;
};

TEST_F(PlotMouseTest, OnlyRectanglesOfNinePixelsEachWaySelect) {
  EXPECT_TRUE(plot.IsCursorEnabled());
  // This drag moves 8 pixels across and 40 down, the next 40 across and 8 down: a long side does
  // not make up for a short one.
  drag(QPoint(100, 100), QPoint(108, 140));
  drag(QPoint(100, 100), QPoint(140, 108));
  EXPECT_TRUE(selections.empty());
  // Drawn from the lower right to the upper left, yet the rectangle must come back with (110, 80)
  // as its top left corner.
  drag(QPoint(150, 120), QPoint(110, 80));
  ASSERT_EQ(selections.size(), 1u);
  EXPECT_EQ(selections[0], QRect(QPoint(110, 80), QPoint(150, 120)));
  EXPECT_TRUE(plot.IsCursorEnabled()) << "the marker is back after the selection";
}

TEST_F(PlotMouseTest, APlotMouseHandlerTakesThePressInstead) {
  std::vector<Qt::MouseButton> presses;
  plot.OnPlotMouseDown = [&](Qt::MouseButton button, Qt::KeyboardModifiers, int, int) { presses.push_back(button); };
  // At 60 pixels each way this drag is long enough to select, so the empty list is due to the
  // handler.
  drag(QPoint(100, 100), QPoint(160, 160));
  EXPECT_TRUE(selections.empty());
  EXPECT_EQ(presses, std::vector<Qt::MouseButton>{Qt::LeftButton});
}

TEST_F(FitWindowTest, FitWhileAnotherHoldsTheListIsRefused) {
  clickAt(289.0);
  // The window's own hold has to go first, so that the list is free for another holder.
  ASSERT_TRUE(list().ClearHolder(window.get()));
  // Only the address counts, as the holder's identity; the value is not used.
  const int otherHolder = 0;
  ASSERT_TRUE(list().SetHolder(&otherHolder));
  // The script must know the box before the click that opens it.
  script.expectMsgBox("Fit Manager unable to initialize", ui::vbOK);
  QTest::mouseClick(window->ButtonFit, Qt::LeftButton);
  EXPECT_NEAR(peak(0).Value(PKFIT::ptMean), 289.0, 0.05) << "nothing was fitted";
  EXPECT_EQ(script.transcript().back(), "MsgBox \"Fit Manager unable to initialize\" -> 1");
}

// A region whose counts sag between equal ends, shown without a given background: no background lies under its
// peaks, and Begin Fit says so instead of fitting.
class FitWindowBackgroundTest : public ui::testing::UiTest {};

TEST_F(FitWindowBackgroundTest, BeginFitOnARegionWithoutABackgroundSaysWhy) {
  FitWindowSetup setup = TwoPeakSetup();
  // The counts start at 2000, sink to 1400 at i = kPoints / 2 and climb back towards 2000, so they
  // lie below a line joining the ends.
  for (std::size_t i = 0; i < setup.counts.size(); ++i)
    setup.counts[i] = 2000 - static_cast<std::int32_t>(600.0 * std::sin(static_cast<double>(i) * M_PI / kPoints));
  setup.background.clear();
  TFormSpectrumChild window;
  LoadFitWindow(window, setup);
  window.show();
  QApplication::processEvents();
  TSpecWndX &plot = *window.Plot();
  QTest::mouseClick(plot.DrawingArea(), Qt::LeftButton, {},
                    QPoint(plot.PixelOfBe(289.0), plot.Mapping().YOfValue(1800)));
  ASSERT_EQ(window.PeakList()->PeakCount(), 1u);
  const double mean = window.PeakList()->PeakAt(0)->Value(PKFIT::ptMean);
  const std::string refusal = BackgroundRefusal(*window.PeakList());
  // Finding the text at position 0 means the message starts with it; what follows the bracket is
  // left open.
  ASSERT_EQ(refusal.rfind("The background could not be fitted under these peaks: its area is not positive (", 0), 0u);
  script.expectMsgBox(refusal, ui::vbOK);
  QTest::mouseClick(window.ButtonFit, Qt::LeftButton);
  EXPECT_EQ(script.transcript().back(), "MsgBox \"" + refusal + "\" -> 1");
  EXPECT_EQ(window.HintBox->text().toStdString(), refusal);
  EXPECT_EQ(window.PeakList()->PeakAt(0)->Value(PKFIT::ptMean), mean) << "nothing was fitted";
  EXPECT_EQ(window.CurrentState(), TFormSpectrumChild::State::EditPeaks);
}

}  // namespace
}  // namespace spectrel::fitwindow::testing
