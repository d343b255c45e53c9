#pragma once
// The chart model: series, axes, titles, legend, panel, walls and the 3-D aspect, with its
// events, zoom and panning and repaint control. It works without a window: a renderer
// draws it on any Canvas, and a widget shows it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chart/Axis.h"
#include "chart/Canvas.h"
#include "chart/ChartCanvas.h"
#include "chart/Listeners.h"
#include "chart/Part.h"
#include "chart/Series.h"

namespace chart {

enum TitleAlignment : int { taLeftJustify, taRightJustify, taCenter };
enum LegendAlignment : int { laLeft, laRight, laTop, laBottom };
enum PanelBevel : int { bvNone, bvLowered, bvRaised };
enum PanelBorder : int { bdNone, bdSingle };
enum PanningMode : int { pmNone, pmHorizontal, pmVertical, pmBoth };

// Mouse buttons and shift states with Visual Basic's numbers.
enum MouseButton : int { mbLeft = 1, mbRight = 2, mbMiddle = 4 };
enum ShiftState : int { ssShift = 1, ssCtrl = 2, ssAlt = 4 };

struct Titles {
  std::vector<std::string> text;
  bool visible = true;
  int alignment = taCenter;
  bool adjustFrame = true;
  ChartFont font{.size = 10, .colour = 0x800000};
  Pen frame{.visible = false};
  Brush brush{.style = bsClear};
  bool operator==(const Titles&) const = default;
};

struct Legend {
  bool visible = true;
  int alignment = laRight;
  Colour colour = clWhite;
  ChartFont font;
  Pen frame;
  bool operator==(const Legend&) const = default;
};

struct Panel {
  int bevelInner = bvNone;
  int bevelOuter = bvRaised;
  int bevelWidth = 1;
  int bevelOffset = 0;
  int borderStyle = bdNone;
  Colour colour = vb::vbButtonFace;
  // In percent of the chart's width or height.
  int marginLeft = 3;
  int marginTop = 4;
  int marginRight = 3;
  int marginBottom = 4;
  std::string backImage;  // a picture file, empty for none
  bool operator==(const Panel&) const = default;
};

struct Wall {
  bool visible = true;
  bool transparent = false;
  Colour colour = clWhite;
  Pen pen;
  bool operator==(const Wall&) const = default;
};

struct Aspect {
  bool applyZOrder = true;
  int chart3DPercent = 15;
  bool view3D = true;
  int rotation = 345;
  int elevation = 345;
  int zoom = 100;
  bool zoomText = true;
  int horizOffset = 0;
  int vertOffset = 0;
  int tilt = 0;
  bool orthogonal = true;
  int perspective = 15;
  bool operator==(const Aspect&) const = default;
};

struct Interaction {
  bool clipPoints = true;
  bool enabled = true;
  bool visible = true;
  bool zoomEnabled = true;
  bool zoomAnimated = false;
  int zoomAnimatedSteps = 8;
  int zoomMinimumPixels = 16;
  int panning = pmBoth;
  int cursor = 0;  // the control's cursor numbers: 0 default, -21 a pointing hand
  bool operator==(const Interaction&) const = default;
};

// What an output asks of one drawing: a background of its own instead of the panel's
// colour and back image.
struct DrawOptions {
  std::optional<Colour> background;
};

class Chart final : public ChangeSink {
 public:
  Chart();
  ~Chart();
  Chart(const Chart&) = delete;
  Chart& operator=(const Chart&) = delete;

  Part<Titles> header;
  Part<Titles> footer;
  Part<Legend> legend;
  Part<Panel> panel;
  Part<Wall> backWall;
  Part<Aspect> aspect;
  Part<Interaction> interaction;

  Axis& leftAxis() { return left_; }
  Axis& bottomAxis() { return bottom_; }
  const Axis& leftAxis() const { return left_; }
  const Axis& bottomAxis() const { return bottom_; }

  // Series, by index from 0.
  Series& addSeries(SeriesClass kind);
  void removeSeries(std::size_t index);
  void removeAllSeries();
  std::size_t seriesCount() const { return series_.size(); }
  Series& series(std::size_t index) { return *series_.at(index); }
  const Series& series(std::size_t index) const { return *series_.at(index); }
  // The series of that name (compared without case), or null.
  Series* findSeries(std::string_view name);
  std::size_t indexOf(const Series& series) const;
  // Position among the active series.
  int depthOrder(const Series& series) const;
  // The first colour of the palette that no series uses, the background's also counted
  // as used when asked.
  Colour freeSeriesColour(bool checkBackground) const;

  // Repaint control: with AutoRepaint every change asks for a repaint; Repaint always does.
  bool autoRepaint() const { return autoRepaint_; }
  void setAutoRepaint(bool on) { autoRepaint_ = on; }
  void repaint();
  // How the host repaints (a widget's update); called outside any drawing.
  void setRepaintRequest(std::function<void()> request) { repaintRequest_ = std::move(request); }
  // How the host repaints after changes when it may put that off (a widget that draws at its own
  // pace); without it changes ask as Repaint does.
  void setChangeRepaintRequest(std::function<void()> request) { changeRepaintRequest_ = std::move(request); }
  // The repaint of changes made with AutoRepaint on.
  void repaintIfAutomatic();
  // How the host shows a step of an animated zoom at once (a widget paints itself).
  void setAnimationFrame(std::function<void()> frame) { animationFrame_ = std::move(frame); }
  // False when the series layer must be drawn again.
  bool layerValid() const { return layerValid_; }
  void modified() override;
  // The points of a series changed: the series whose points change again and again (a live
  // spectrum) is drawn over layers that hold the others, so only it is drawn again.
  void seriesModified(const Series& series);
  const Series* liveSeries() const { return live_; }

  // Drawing. The base layer is everything but the after-draw listeners' drawing.
  void draw(Canvas& canvas, const RectF& bounds, const DrawOptions& options = {});
  void drawBase(Canvas& canvas, const RectF& bounds, const DrawOptions& options = {});
  void drawOverlay(Canvas& canvas);
  // The base layer in two, cut at the live series: what is drawn before it goes on `below`,
  // what after it (later series, axes, legend) on `above`.
  void drawLayers(Canvas& below, Canvas& above, const RectF& bounds);
  // Runs the before-draw listeners and adjusts the axes: true when layers drawn last still
  // hold everything but the live series.
  bool layersCurrent();
  // The live series alone, clipped as the layers clip the series.
  void drawLive(Canvas& canvas);
  // Holds one drawing together: a change made inside it applies afterwards and asks for
  // one repaint when the outermost scope ends.
  class DrawScope {
   public:
    explicit DrawScope(Chart& chart);
    ~DrawScope();
    DrawScope(const DrawScope&) = delete;
    DrawScope& operator=(const DrawScope&) = delete;

   private:
    Chart& chart_;
  };
  bool drawing() const { return drawDepth_ > 0; }

  // Geometry of the last drawing.
  const RectF& bounds() const { return bounds_; }
  // The rectangle framed by the axes.
  const RectF& chartRect() const { return chartRect_; }
  double width3D() const { return width3D_; }
  // Depth of one series slot in pixels.
  double seriesDepth() const;
  // One projection for series and depth calls.
  PointF project(double x, double y, double z) const;

  // Zoom and panning. An animated zoom shows its steps when the host can show them.
  bool zoomed() const { return zoomed_; }
  void zoomRect(const RectF& pixels);
  // Zooms about the middle of the frame: a factor above 1 enlarges, below 1 shows more.
  void zoomBy(double factor);
  void undoZoom();
  std::optional<RectF> zoomBand() const { return band_; }

  // Pointer events in pixels, as the widget passes them.
  void mouseDown(int button, int shift, PointF at);
  void mouseMove(int shift, PointF at);
  void mouseUp(int button, int shift, PointF at);
  PointF mousePosition() const { return mouse_; }

  // Events.
  Listeners<> beforeDraw;
  Listeners<ChartCanvas&> afterDraw;
  // Series index, point index, button, shift, x, y.
  Listeners<std::size_t, std::size_t, int, int, int, int> clickSeries;
  // Axis number, series index (-1 for axis values), value index, the label text.
  Listeners<int, int, int, std::string&> axisLabel;
  // Legend style (1, one entry per series), entry index from 0, the entry's text.
  Listeners<int, int, std::string&> legendText;
  // Button, shift, x, y (no button for a move).
  Listeners<int, int, int, int> mouseDownEvent;
  Listeners<int, int, int> mouseMoveEvent;
  Listeners<int, int, int, int> mouseUpEvent;
  Listeners<> zoomUndone;

 private:
  friend class Renderer;
  void ask(bool always);
  void requestRepaint(bool always);
  // Runs the before-draw listeners and adjusts the axes; true when the axes changed.
  bool prepareDrawing();
  bool adjustAxes();
  // An angle of the 3-D aspect with its cosine and sine, worked out once for every point.
  struct Turn {
    explicit Turn(int by);
    int degrees;
    double cos;
    double sin;
  };
  static const Turn& turn(Turn& kept, int degrees);

  Axis left_;
  Axis bottom_;
  std::vector<std::unique_ptr<Series>> series_;
  bool autoRepaint_ = true;
  bool layerValid_ = false;
  const Series* live_ = nullptr;
  bool pending_ = false;
  bool pendingAlways_ = false;
  int drawDepth_ = 0;
  std::function<void()> repaintRequest_;
  std::function<void()> changeRepaintRequest_;
  std::function<void()> animationFrame_;
  RectF bounds_;
  RectF chartRect_;
  double width3D_ = 0;
  bool zoomed_ = false;
  AxisSettings unzoomedLeft_;
  AxisSettings unzoomedBottom_;
  PointF mouse_;
  std::optional<PointF> pressed_;
  int pressedButton_ = 0;
  std::optional<RectF> band_;
  mutable Turn rotation_{0};
  mutable Turn elevation_{0};
  mutable Turn tilt_{0};
};

// Changes made while it lives ask for no repaint each: at its end automatic repainting is
// as it was and, when on, asks for one.
class BatchedChanges {
 public:
  explicit BatchedChanges(Chart& chart) : chart_(chart), repaints_(chart.autoRepaint()) {
    chart_.setAutoRepaint(false);
  }
  ~BatchedChanges() {
    chart_.setAutoRepaint(repaints_);
    chart_.repaintIfAutomatic();
  }
  BatchedChanges(const BatchedChanges&) = delete;
  BatchedChanges& operator=(const BatchedChanges&) = delete;

 private:
  Chart& chart_;
  bool repaints_;
};

}  // namespace chart
