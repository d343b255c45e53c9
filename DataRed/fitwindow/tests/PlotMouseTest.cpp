// The plot's own mouse handling: the selection rectangle and the cursor marker.
#include <QPushButton>

#include "FitWindowFixture.h"

namespace spectrel::fitwindow::testing {
namespace {

class PlotMouseTest : public ui::testing::UiTest {
 protected:
  PlotMouseTest() {
    plot.resize(500, 300);
    plot.show();
    QApplication::processEvents();
    plot.OnSelectionRectangle = [this](const QRect &rectangle) { selections.push_back(rectangle); };
  }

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
  drag(QPoint(100, 100), QPoint(108, 140));
  drag(QPoint(100, 100), QPoint(140, 108));
  EXPECT_TRUE(selections.empty());
  drag(QPoint(150, 120), QPoint(110, 80));
  ASSERT_EQ(selections.size(), 1u);
  EXPECT_EQ(selections[0], QRect(QPoint(110, 80), QPoint(150, 120)));
  EXPECT_TRUE(plot.IsCursorEnabled()) << "the marker is back after the selection";
}

TEST_F(PlotMouseTest, APlotMouseHandlerTakesThePressInstead) {
  std::vector<Qt::MouseButton> presses;
  plot.OnPlotMouseDown = [&](Qt::MouseButton button, Qt::KeyboardModifiers, int, int) { presses.push_back(button); };
  drag(QPoint(100, 100), QPoint(160, 160));
  EXPECT_TRUE(selections.empty());
  EXPECT_EQ(presses, std::vector<Qt::MouseButton>{Qt::LeftButton});
}

TEST_F(FitWindowTest, FitWhileAnotherHoldsTheListIsRefused) {
  clickAt(289.0);
  ASSERT_TRUE(list().ClearHolder(window.get()));
  const int otherHolder = 0;
  ASSERT_TRUE(list().SetHolder(&otherHolder));
  script.expectMsgBox("Fit Manager unable to initialize", ui::vbOK);
  QTest::mouseClick(window->ButtonFit, Qt::LeftButton);
  EXPECT_NEAR(peak(0).Value(PKFIT::ptMean), 289.0, 0.05) << "nothing was fitted";
  EXPECT_EQ(script.transcript().back(), "MsgBox \"Fit Manager unable to initialize\" -> 1");
}

}  // namespace
}  // namespace spectrel::fitwindow::testing
