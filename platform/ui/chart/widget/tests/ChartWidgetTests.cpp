/*
 * Tests the widget by what it shows and by how often it draws its layers. Most tests change the
 * chart, paint through shown() and count pixels of a colour or compare layerDraws() with a number
 * read before the change; others send mouse and key events and look at what the chart reports.
 * LiveSeriesTest and PacedLayersTest extend the first fixture, the one with three flat lines, the
 * other with a clock moved by hand. Colour numbers have red in the lowest byte: 0x0000FF is red
 * and 0xFF0000 blue.
 */
#include <QImage>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <QVBoxLayout>

#include "uitesting/UiTest.h"
#include "chart/ChartWidget.h"
#include "chart/Outputs.h"

namespace chart {
namespace {

// A widget of 400 x 300 with a plain chart, so that a pixel of a series' colour can come only from
// that series.
class ChartWidgetTest : public ui::testing::UiTest {
 protected:
  ChartWidgetTest() {
    widget.resize(400, 300);
    plain(widget.chart());
  }

  // Flat, without legend, grid or colours behind the series.
  static void plain(Chart& c) {
    c.aspect.change([](Aspect& a) { a.view3D = false; });
    c.legend.change([](Legend& l) { l.visible = false; });
    c.panel.change([](Panel& p) { p.colour = clWhite; });
    c.backWall.change([](Wall& w) { w.colour = clWhite; });
    c.leftAxis().settings.change([](AxisSettings& s) { s.gridPen.visible = false; });
    c.bottomAxis().settings.change([](AxisSettings& s) { s.gridPen.visible = false; });
  }

  QImage shown() {
    widget.show();
    // grab() paints at once, without the event loop and so without the pacing timer: changed
    // layers are always drawn again in this call.
    return widget.grab().toImage();
  }

  Chart& chart() { return widget.chart(); }

  // Pixels of that colour in a column of the frame, or anywhere in it when column is -1.
  int pixelsOf(const QImage& image, QColor colour, int column = -1) {
    // The frame is read after the image was made, so it belongs to the layout the image shows.
    // Both edges are included.
    const RectF& r = chart().chartRect();
    int found = 0;
    for (int y = static_cast<int>(r.top); y <= static_cast<int>(r.bottom); ++y)
      for (int x = static_cast<int>(r.left); x <= static_cast<int>(r.right); ++x)
        if ((column < 0 || x == column) && image.pixelColor(x, y) == colour) ++found;
    return found;
  }

  ChartWidget widget;
};

TEST_F(ChartWidgetTest, AOnePointSpikeAmongTenThousandShowsOnScreen) {
  Series& s = chart().addSeries(scFastLine);
  s.style.change([](SeriesStyle& st) { st.colour = 0x0000FF; });
  // Ten thousand points share fewer than 400 columns, over 25 to each, so a drawing that thins
  // them out carelessly would lose point 5000.
  for (int i = 0; i < 10000; ++i) s.addXY(i, i == 5000 ? 100 : 0);
  const QImage image = shown();
  const int column = static_cast<int>(s.calcXPos(5000));
  const int top = static_cast<int>(std::lround(s.calcYPos(100)));
  bool reached = false;
  // The 3 x 3 square round the tip allows for rounding to the neighbouring pixel.
  for (int x = column - 1; x <= column + 1; ++x)
    for (int y = top - 1; y <= top + 1; ++y) reached = reached || image.pixelColor(x, y) == QColor(Qt::red);
  EXPECT_TRUE(reached);
}

TEST_F(ChartWidgetTest, PointColoursShowAndAnInactiveSeriesLeavesNoPixel) {
  Series& s = chart().addSeries(scLine);
  s.style.change([](SeriesStyle& st) { st.colour = 0x0000FF; });
  s.addXY(0, 0);
  s.addXY(5, 5);
  // The point's own green replaces the series' red on the stretch from (5, 5) to (10, 0), so both
  // colours must appear.
  s.addXY(10, 0, "", 0x00FF00);
  Series& hidden = chart().addSeries(scFastLine);
  hidden.style.change([](SeriesStyle& st) {
    st.colour = 0xFF0000;
    st.active = false;
  });
  hidden.addXY(0, 5);
  hidden.addXY(10, 5);
  const QImage image = shown();
  EXPECT_GT(pixelsOf(image, Qt::red), 20);
  EXPECT_GT(pixelsOf(image, QColor(0, 255, 0)), 20);
  EXPECT_EQ(pixelsOf(image, Qt::blue), 0);
}

TEST_F(ChartWidgetTest, ANinetyDegreeLabelHasItsInkInAnUprightBox) {
  Series& s = chart().addSeries(scFastLine);
  s.addXY(0, 0);
  s.addXY(1, 1);
  chart().afterDraw.add([](ChartCanvas& c) {
    ChartFont font;
    font.size = 12;
    font.colour = 0xFF0000;
    c.setFont(font);
    c.rotateLabel(200, 200, "Au 4f7/2", 90);
  });
  const QImage image = shown();
  // The box starts inside out and closes round each pixel of pure blue; blended edge pixels are
  // left out. If there is no ink, left stays 400 and right 0, and the assertion below stops the
  // test.
  int left = 400, right = 0, top = 300, bottom = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == QColor(Qt::blue)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_LE(left, right);
  // Upright means more than twice as high as wide. The text runs up from (200, 200), so the ink
  // stays above and to the right of that point, with one pixel to spare.
  EXPECT_GT(bottom - top, 2 * (right - left));
  EXPECT_LE(bottom, 201);
  EXPECT_GE(left, 199);
}

TEST_F(ChartWidgetTest, TheSeriesLayerIsDrawnAgainOnlyAfterAChange) {
  Series& s = chart().addSeries(scFastLine);
  s.addXY(0, 0);
  s.addXY(1, 1);
  shown();
  // Read after the first drawing, so that only later drawings count.
  const int drawn = widget.layerDraws();
  int overlays = 0;
  chart().afterDraw.add([&](ChartCanvas&) { ++overlays; });
  // A plain repaint changes nothing in the layers: the listener runs once, and the layer count
  // stays.
  chart().repaint();
  shown();
  EXPECT_EQ(widget.layerDraws(), drawn);
  EXPECT_EQ(overlays, 1);
  s.addXY(2, 0);
  shown();
  EXPECT_EQ(widget.layerDraws(), drawn + 1);
}

// A live series between two others, each a flat line from x 0 to 10 inside a frame held by
// the first series' corners.
class LiveSeriesTest : public ChartWidgetTest {
 protected:
  LiveSeriesTest()
      : frame(line(0x00FF00, {{0, 0}, {10, 10}})),
        live(line(0x0000FF, {{0, 4}, {10, 4}})),
        later(line(0xFF0000, {{0, 6}, {10, 6}})) {}

  // Called while the members are being set up, which works because it uses only the base class,
  // complete by then.
  Series& line(Colour colour, std::initializer_list<std::pair<double, double>> points) {
    Series& s = chart().addSeries(scFastLine);
    s.style.change([&](SeriesStyle& st) { st.colour = colour; });
    for (const auto& [x, y] : points) s.addXY(x, y);
    return s;
  }
  int rowOf(double y) { return static_cast<int>(std::lround(live.calcYPos(y))); }
  // Pixels of that colour on the row of y, between the frame's sides.
  int onRow(const QImage& image, double y, QColor colour) {
    // Three rows are searched, so a line one pixel off is still found; five pixels at each side
    // keep the axis lines out.
    int found = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int x = static_cast<int>(chart().chartRect().left) + 5; x < static_cast<int>(chart().chartRect().right) - 5;
           ++x)
        if (image.pixelColor(x, rowOf(y) + dy) == colour) ++found;
    return found;
  }

  // Members are set up in the order they are declared, and each one adds its series, so this is
  // also the drawing order: `live` must stay between the other two.
  Series& frame;
  Series& live;
  Series& later;
};

TEST_F(LiveSeriesTest, PointsOfTheLiveSeriesMoveOnScreenWithoutDrawingTheLayersAgain) {
  shown();
  // The first change lets the layers be cut at this series, which takes a drawing of its own; the
  // count is read after it.
  live.setY(0, 2);
  shown();
  const int drawn = widget.layerDraws();
  // 8 lies within the 0 to 10 held by `frame`, so the axes stay and the layers remain valid.
  live.setY(0, 8);
  live.setY(1, 8);
  const QImage image = shown();
  EXPECT_EQ(widget.layerDraws(), drawn);
  EXPECT_GT(onRow(image, 8, Qt::red), 100);
  // The old line at 4 must be gone, which shows that the live series is not part of a kept layer;
  // the blue line at 6 comes from the upper one.
  EXPECT_EQ(onRow(image, 4, Qt::red), 0);
  EXPECT_GT(onRow(image, 6, Qt::blue), 100);
}

TEST_F(LiveSeriesTest, TheLiveSeriesStaysUnderTheSeriesDrawnAfterIt) {
  shown();
  // Both lines now lie on the same row, so the colour seen there tells which was drawn last.
  live.setY(0, 6);
  live.setY(1, 6);
  const QImage image = shown();
  EXPECT_GT(onRow(image, 6, Qt::blue), 100);
  EXPECT_EQ(onRow(image, 6, Qt::red), 0);
}

TEST_F(LiveSeriesTest, LayersAreDrawnAgainWhenTheAxesOrAnotherSeriesChange) {
  shown();
  live.setY(0, 2);
  shown();
  int drawn = widget.layerDraws();
  // 20 is beyond the 10 that `frame` holds, so the left axis grows and every series has to move.
  live.setY(0, 20);
  shown();
  EXPECT_EQ(widget.layerDraws(), ++drawn);
  // A style change of another series touches a kept layer, though no point moved.
  later.style.change([](SeriesStyle& st) { st.colour = 0x00FFFF; });
  shown();
  EXPECT_EQ(widget.layerDraws(), ++drawn);
  // Points of a series other than the live one also need the layers again. The yellow row shows
  // that the style change above is still there.
  frame.setY(1, 9);
  const QImage image = shown();
  EXPECT_EQ(widget.layerDraws(), ++drawn);
  EXPECT_GT(onRow(image, 6, QColor(Qt::yellow)), 100);
}

TEST_F(LiveSeriesTest, RemovingTheLiveSeriesTakesItOffTheScreen) {
  shown();
  live.setY(0, 5);
  live.setY(1, 5);
  shown();
  // `live` is not used after this: pixelsOf() needs only the frame, whereas onRow() would ask the
  // removed series for its row.
  chart().removeSeries(live.index());
  const QImage image = shown();
  EXPECT_EQ(chart().liveSeries(), nullptr);
  EXPECT_EQ(pixelsOf(image, Qt::red), 0);
  EXPECT_GT(pixelsOf(image, Qt::blue), 100);
}

// Series added one by one, Qt's events run after each, while every drawing of the layers takes
// 40 ms of the kernel clock.
class PacedLayersTest : public ChartWidgetTest {
 protected:
  static constexpr int kAdded = 8;

  PacedLayersTest() {
    // The reference gets the same setup and size, so that equal series must give equal pixels.
    plain(reference.chart());
    reference.resize(widget.size());
  }
  // Series n: a wave of its own colour, each one further along x so that every one moves the axes.
  static void addWave(Chart& c, int n) {
    Series& s = c.addSeries(scFastLine);
    // Wave 0 runs from x 0 to 10 within 1 of zero, wave 7 from 7 to 17 within 8.
    for (int i = 0; i <= 50; ++i) s.addXY(n + i * 0.2, std::sin(i * 0.3 + n) * (n + 1));
  }
  void addOneByOne(int from, int to) {
    for (int n = from; n < to; ++n) {
      addWave(chart(), n);
      // Events run after each wave, or Qt would merge the updates by itself and the count would
      // say nothing of the pacing.
      QApplication::processEvents();
    }
  }
  // Taken from the screen, since grab() would paint the widget first and so hide a change that was
  // never shown.
  QImage onScreen(QWidget& w) { return w.screen()->grabWindow(w.winId(), 0, 0, w.width(), w.height()).toImage(); }
  void show(QWidget& w) {
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
  }
  void drawingsTake(std::uint64_t milliseconds) {
    // The clock moves on inside the drawing, between the two readings the widget takes, so the
    // widget measures exactly this time. Clearing `slow` makes later drawings take none.
    chart().beforeDraw.add([this, milliseconds] {
      if (slow) clock.advance(milliseconds);
    });
  }

  ChartWidget reference;
  bool slow = true;
};

TEST_F(PacedLayersTest, ChangesSoonerAfterADrawingThanItTookAreDrawnTogetherAndAllShow) {
  show(widget);
  // Added after the window was shown, so the first drawing took no time and the first wave is not
  // held back.
  drawingsTake(40);
  // This wave is drawn at once and takes 40 ms, so the next drawing is due 40 ms after it ended.
  addOneByOne(0, 1);
  const int drawn = widget.layerDraws();
  // The clock does not move without a drawing, so these seven waves all fall inside the wait.
  addOneByOne(1, kAdded);
  EXPECT_EQ(widget.layerDraws(), drawn);

  // The drawing that follows the wait takes no time, and 200 ms is well past the 40.
  slow = false;
  advanceWhileRunning(200);
  // Seven changes cost one drawing, and the picture below must hold all eight waves.
  EXPECT_EQ(widget.layerDraws(), drawn + 1);
  for (int n = 0; n < kAdded; ++n) addWave(reference.chart(), n);
  show(reference);
  EXPECT_EQ(onScreen(widget), onScreen(reference));
}

TEST_F(PacedLayersTest, QuickDrawingsShowEachChangeAtOnce) {
  show(widget);
  for (int n = 0; n < kAdded; ++n) {
    // Without drawingsTake() a drawing takes no time on this clock, so the next one is due at once
    // and each wave gets its own.
    const int drawn = widget.layerDraws();
    addOneByOne(n, n + 1);
    EXPECT_EQ(widget.layerDraws(), drawn + 1);
  }
  show(reference);
  for (int n = 0; n < kAdded; ++n) addWave(reference.chart(), n);
  QApplication::processEvents();
  EXPECT_EQ(onScreen(widget), onScreen(reference));
}

TEST_F(ChartWidgetTest, WithoutAutoRepaintTheScreenWaitsForRepaint) {
  Series& s = chart().addSeries(scFastLine);
  s.style.change([](SeriesStyle& st) { st.colour = 0x0000FF; });
  s.addXY(0, 0);
  s.addXY(1, 1);
  shown();
  // Updates left over from showing the window are painted now, or they would be counted below.
  QApplication::processEvents();
  chart().setAutoRepaint(false);
  const int drawn = widget.layerDraws();
  s.setY(1, 0);
  // Only events are run here: shown() would paint by itself and draw the changed layers whatever
  // the setting.
  QApplication::processEvents();
  EXPECT_EQ(widget.layerDraws(), drawn);
  chart().repaint();
  QApplication::processEvents();
  EXPECT_EQ(widget.layerDraws(), drawn + 1);
}

TEST_F(ChartWidgetTest, MousePressOnALineReachesTheChartAsDownThenClick) {
  Series& s = chart().addSeries(scFastLine);
  s.addXY(0, 0);
  s.addXY(10, 10);
  shown();
  std::vector<std::string> events;
  chart().mouseDownEvent.add([&](int, int, int, int) { events.push_back("down"); });
  chart().clickSeries.add(
      [&](std::size_t, std::size_t point, int, int, int, int) { events.push_back("click " + std::to_string(point)); });
  // (9, 9) lies on the line close to its second point, so the click reports index 1. Positions are
  // asked after shown(), when the axes are laid out.
  const QPoint at(static_cast<int>(s.calcXPos(9)), static_cast<int>(s.calcYPos(9)));
  QTest::mouseClick(&widget, Qt::LeftButton, Qt::NoModifier, at);
  EXPECT_EQ(events, (std::vector<std::string>{"down", "click 1"}));
  chart().interaction.change([](Interaction& i) { i.cursor = -21; });
  // The widget takes over the chart's cursor number while painting, so a paint has to come before
  // the shape is read.
  shown();
  EXPECT_EQ(widget.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(ChartWidgetTest, TheWidgetMovesBetweenParentsWithItsChart) {
  Series& s = chart().addSeries(scFastLine);
  s.style.change([](SeriesStyle& st) { st.colour = 0x0000FF; });
  s.addXY(0, 0);
  s.addXY(10, 10);
  QWidget first, second;
  widget.setParent(&first);
  first.resize(400, 300);
  first.show();
  widget.setParent(&second);
  second.resize(400, 300);
  second.show();
  // Qt hides a widget that gets a new parent; shown() shows it again before the pixels are
  // counted.
  EXPECT_GT(pixelsOf(shown(), Qt::red), 20);
  // A parent deletes its children, and the widget is a member of the fixture, so it has to leave
  // `second` before that goes.
  widget.setParent(nullptr);
}

// The keys work as the mouse does: arrows move the pointer (its move event drives a tracker),
// + and - zoom about the middle, Escape undoes the zoom.
TEST_F(ChartWidgetTest, TheChartTakesFocusAndAnswersArrowsZoomKeysAndEscape) {
  Series& s = chart().addSeries(scFastLine);
  s.addXY(0, 0);
  s.addXY(100, 100);
  std::vector<std::pair<int, int>> moves;
  chart().mouseMoveEvent.add([&](int, int x, int y) { moves.push_back({x, y}); });
  shown();
  widget.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
  // The click gives the focus and lies outside the frame, so the first arrow has to start from the
  // middle.
  QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_TRUE(widget.hasFocus());
  const RectF& r = chart().chartRect();
  const PointF middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  QTest::keyClick(&widget, Qt::Key_Right);
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(chart().mousePosition(), (PointF{middle.x + 1, middle.y})) << "from the middle of the frame";
  QTest::keyClick(&widget, Qt::Key_Up);
  QTest::keyClick(&widget, Qt::Key_Left);
  QTest::keyClick(&widget, Qt::Key_Left);
  // One right and two left give -1 in x, one up gives -1 in y. Four keys make four moves: the
  // click added none.
  EXPECT_EQ(chart().mousePosition(), (PointF{middle.x - 1, middle.y - 1}));
  EXPECT_EQ(moves.size(), 4u);

  // The width before zooming; plus halves it and minus doubles it back.
  const double width = chart().bottomAxis().maximum() - chart().bottomAxis().minimum();
  QTest::keyClick(&widget, Qt::Key_Plus);
  EXPECT_TRUE(chart().zoomed());
  EXPECT_NEAR(chart().bottomAxis().maximum() - chart().bottomAxis().minimum(), width / 2, 1e-6);
  shown();
  QTest::keyClick(&widget, Qt::Key_Minus);
  EXPECT_NEAR(chart().bottomAxis().maximum() - chart().bottomAxis().minimum(), width, 1e-6);
  QTest::keyClick(&widget, Qt::Key_Escape);
  EXPECT_FALSE(chart().zoomed());
  // Compared exactly, unlike the zoom steps: Escape has to bring back the series' own limit and
  // not a rounded one.
  EXPECT_EQ(chart().bottomAxis().maximum(), 100);
}

}  // namespace
}  // namespace chart
