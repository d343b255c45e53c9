// What the plot draws, read off a paint device that records the painter's texts and lines.
#include <QPaintEngine>
#include <QPainter>

#include "FitWindowFixture.h"

namespace spectrel::fitwindow::testing {
namespace {

// One text as it reached the paint device, kept in drawing order.
struct DrawnText {
  QPointF at;  // the text's origin after the painter's transform
  QString text;
  bool rotated;
};

struct DrawnLine {
  QColor colour;
  QPolygonF points;
};

// Takes the place of a real paint backend and keeps what the painter sends. Claiming all features
// stops QPainter from emulating any, so texts arrive as text items and coordinates arrive
// untransformed; the engine applies the transform itself.
class RecordingEngine : public QPaintEngine {
 public:
  RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }
  void updateState(const QPaintEngineState& state) override {
    // The painter flags only the parts that changed, so the transform and pen colour are kept here
    // for the drawing calls that follow.
    if (state.state() & DirtyTransform) transform_ = state.transform();
    if (state.state() & DirtyPen) pen_ = state.pen().color();
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawTextItem(const QPointF& at, const QTextItem& item) override {
    texts.push_back({transform_.map(at), item.text(), transform_.isRotating()});
  }
  // Open polylines are recorded and other polygon modes dropped. The base class also sends single
  // lines here, as polylines of two points. The points are copied, since the array belongs to the
  // painter.
  void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override {
    if (mode == PolylineMode)
      lines.push_back({pen_, transform_.map(QPolygonF(QList<QPointF>(points, points + count)))});
  }

  std::vector<DrawnText> texts;
  std::vector<DrawnLine> lines;

 private:
  QTransform transform_;
  QColor pen_;
};

class RecordingDevice : public QPaintDevice {
 public:
  explicit RecordingDevice(QSize size) : size_(size) {}
  QPaintEngine* paintEngine() const override { return &engine; }

  // Mutable because paintEngine() is const but has to hand out a pointer through which the engine
  // can be changed.
  mutable RecordingEngine engine;

 protected:
  // A fixed 96 dpi and a pixel ratio of 1 keep one widget pixel equal to one device pixel, so
  // recorded positions compare directly with widget sizes.
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDepth: return 32;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      default: return QPaintDevice::metric(metric);
    }
  }

 private:
  QSize size_;
};

class PlotPaintTest : public FitWindowTest {
 protected:
  // Renders the widget and its children without the window background. Each call replaces the
  // device, so a reference from an earlier call is no longer valid.
  RecordingEngine& record(QWidget* widget) {
    device = std::make_unique<RecordingDevice>(widget->size());
    widget->render(device.get(), QPoint(), QRegion(), QWidget::DrawChildren);
    return device->engine;
  }

  std::unique_ptr<RecordingDevice> device;
};

TEST_F(PlotPaintTest, EnergyLabelsStandUnderTheirTicks) {
  RecordingEngine& drawn = record(plot().BottomStrip());
  // Tick positions count from the left edge of the drawing area, label positions from that of the
  // strip. With a strip of 560 and an area of 500 pixels, a tick at 100 is expected at 160.
  const int offset = plot().BottomStrip()->width() - area()->width();
  const QFontMetrics metrics(plot().BottomStrip()->font());
  const char* format = EnergyLabelFormat(280.0, 300.0);
  EXPECT_STREQ(format, "%-.1lf ");
  // The last argument is how many labels of the width of "1200.1 " fit side by side, but at least
  // 2: an area of 500 pixels and a label of 50 give 10.
  const auto ticks = EnergyTicks(
      280.0, 300.0, area()->width(),
      std::max(2, area()->width() / metrics.horizontalAdvance(QString::fromStdString(Printed(format, 1200.123)))));
  ASSERT_GE(ticks.size(), 3u);
  // The one text beyond the ticks is the axis title, drawn last.
  ASSERT_EQ(drawn.texts.size(), ticks.size() + 1);
  // The first and last labels are left out of the position check.
  for (std::size_t i = 1; i + 1 < ticks.size(); ++i) {
    const DrawnText& label = drawn.texts[i];
    EXPECT_EQ(label.text.toStdString(), Printed(format, ticks[i].energy));
    // The recorded origin is the left end of the text, so half its width leads to the centre.
    const double centre = label.at.x() + metrics.horizontalAdvance(label.text) / 2.0;
    EXPECT_NEAR(centre, ticks[i].x + offset, 1.0) << label.text.toStdString();
  }
  EXPECT_EQ(drawn.texts.back().text, "Binding Energy (eV)");
}

TEST_F(PlotPaintTest, CountLabelsAndTheRotatedUnit) {
  RecordingEngine& drawn = record(plot().LeftStrip());
  ASSERT_FALSE(drawn.texts.empty());
  // The unit comes after the tick labels; the loop below relies on that order to pair text i with
  // tick i.
  const DrawnText& unit = drawn.texts.back();
  EXPECT_EQ(unit.text, "KCounts");
  EXPECT_TRUE(unit.rotated);
  const auto ticks = CountTicks(0, 4000, plot().LeftStrip()->height(), QFontMetrics(plot().font()).height());
  ASSERT_EQ(drawn.texts.size(), ticks.size() + 1);
  for (std::size_t i = 0; i < ticks.size(); ++i) {
    EXPECT_EQ(drawn.texts[i].text.toStdString(), ticks[i].label);
    EXPECT_FALSE(drawn.texts[i].rotated);
  }
}

TEST_F(PlotPaintTest, TheLowestCountLabelStandsWhollyInsideTheStrip) {
  RecordingEngine& drawn = record(plot().LeftStrip());
  ASSERT_GE(drawn.texts.size(), 2u);
  const DrawnText& lowest = drawn.texts.front();
  EXPECT_EQ(lowest.text, "0.0");
  const QFontMetrics metrics(plot().LeftStrip()->font());
  // The origin's y is the baseline, and the descent is what reaches below it.
  EXPECT_LE(lowest.at.y() + metrics.descent(), plot().LeftStrip()->height());
}

TEST_F(PlotPaintTest, ASeriesIsDrawnOnlyOverItsVisiblePoints) {
  // Points 50 to 150 with both ends included make the 101 points expected below.
  plot().SetView({50, 150, 4000, 0, false, false});
  RecordingEngine& drawn = record(area());
  // The maroon line is the background: both its ends must lie at kBackground. The search takes the
  // first line of that colour.
  const auto maroon = std::find_if(drawn.lines.begin(), drawn.lines.end(),
                                   [](const DrawnLine& line) { return line.colour == QColor(128, 0, 0); });
  ASSERT_NE(maroon, drawn.lines.end());
  ASSERT_EQ(maroon->points.size(), 101);
  const PlotMapping map = plot().Mapping();
  EXPECT_EQ(maroon->points.front(), QPointF(map.XOfIndex(50), map.YOfValue(kBackground)));
  EXPECT_EQ(maroon->points.back(), QPointF(map.XOfIndex(150), map.YOfValue(kBackground)));
  const auto spectrum = std::find_if(drawn.lines.begin(), drawn.lines.end(),
                                     [](const DrawnLine& line) { return line.colour == QColor(Qt::black); });
  ASSERT_NE(spectrum, drawn.lines.end());
  EXPECT_EQ(spectrum->points.size(), 101);
}

TEST_F(PlotPaintTest, ReadOutShowsTheEnergyAndCountsUnderTheMouse) {
  const QPoint at(plot().PixelOfBe(289.0), 40);
  QTest::mouseMove(area(), at);
  // The index is taken back from the pixel, because rounding to a whole pixel can move the energy
  // off 289.0.
  const std::int32_t index = plot().PixelToPoint(at).first;
  RecordingEngine& drawn = record(area());
  std::vector<std::string> texts;
  for (const DrawnText& text : drawn.texts) texts.push_back(text.text.toStdString());
  // Comparing the whole list also proves that the drawing area draws no other text.
  EXPECT_EQ(texts, (std::vector<std::string>{Printed("%.2lf", kLowBe + index * kStep),
                                             Printed("%lg", TwoPeaks()[static_cast<std::size_t>(index)])}));
  EXPECT_GT(drawn.texts[0].at.x(), area()->width() / 2) << "at the top right corner";
}

}  // namespace
}  // namespace spectrel::fitwindow::testing
