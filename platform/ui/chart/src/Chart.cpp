/*
 * Holds the series, axes and settings of a chart and turns changes, drawing and mouse input into
 * one another. A change asks for a repaint; while a drawing runs the request is kept and passed on
 * when the outermost DrawScope ends. Each full drawing first fires beforeDraw, then fits the
 * automatic axis ends to the active series, then hands over to Renderer. For fast updates the
 * series changed last is the live one: it is left out of the two layers and drawn alone, so the
 * layers stay usable while only its points change. Zooming and panning replace the axis ranges and
 * remember the earlier ones for undoZoom().
 */
#include "chart/Chart.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

#include "Renderer.h"
#include "ui/NoCase.h"

namespace chart {

namespace {

// The control's series colours, in the order it hands them out.
constexpr Colour kPalette[] = {0x0000FF, 0x008000, 0x00FFFF, 0xFF0000, 0xFFFFFF, 0x808080, 0xFF00FF, 0x808000,
                               0x800000, 0x000080, 0x00FF00, 0x008080, 0x800080, 0xC0C0C0, 0xFFFF00, 0x000000};

AxisSettings leftAxisDefaults() {
  AxisSettings s;
  s.title.angle = 90;
  return s;
}

// The range kept and restored by zooming and panning.
void takeRange(AxisSettings& to, const AxisSettings& from) {
  // Only the range is copied, so a title, pen or grid changed while zoomed outlives the undo.
  to.automatic = from.automatic;
  to.automaticMaximum = from.automaticMaximum;
  to.automaticMinimum = from.automaticMinimum;
  to.minimum = from.minimum;
  to.maximum = from.maximum;
}

double radians(int degrees) { return degrees * std::numbers::pi / 180; }

}  // namespace

Chart::Turn::Turn(int by) : degrees(by), cos(std::cos(radians(by))), sin(std::sin(radians(by))) {}

// The sine and cosine are worked out again only when the angle differs from the kept one, because
// project() needs them for every point.
const Chart::Turn& Chart::turn(Turn& kept, int degrees) {
  if (kept.degrees != degrees) kept = Turn(degrees);
  return kept;
}

namespace {

// Passes the drawing to the lower layer and, from the live series on, to the upper one,
// which starts with the pen, brush, font and clip the lower one had.
class LayerCanvas final : public Canvas {
 public:
  LayerCanvas(Canvas& below, Canvas& above) : target_(&below), above_(above) {}

  void goAbove() {
    // A second call must not replay the state on a canvas that already has it.
    if (target_ == &above_) return;
    target_ = &above_;
    // Only what has been set so far is replayed; an empty optional leaves the upper canvas as it
    // is.
    if (pen_) above_.setPen(*pen_);
    if (brush_) above_.setBrush(*brush_);
    if (font_) above_.setFont(*font_);
    if (clip_) above_.clip(*clip_);
  }

  void setPen(const Pen& pen) override {
    pen_ = pen;
    target_->setPen(pen);
  }
  void setBrush(const Brush& brush) override {
    brush_ = brush;
    target_->setBrush(brush);
  }
  void setFont(const ChartFont& font) override {
    font_ = font;
    target_->setFont(font);
  }
  void clip(const RectF& rect) override {
    clip_ = rect;
    target_->clip(rect);
  }
  void unclip() override {
    // Forgotten here as well, so that goAbove() does not bring back a clip that has already ended.
    clip_.reset();
    target_->unclip();
  }
  void line(PointF from, PointF to) override { target_->line(from, to); }
  void polyline(const std::vector<PointF>& points) override { target_->polyline(points); }
  void rectangle(const RectF& rect) override { target_->rectangle(rect); }
  void polygon(const std::vector<PointF>& points) override { target_->polygon(points); }
  void ellipse(const RectF& rect) override { target_->ellipse(rect); }
  void text(PointF at, const std::string& text, double angle) override { target_->text(at, text, angle); }
  void image(const std::string& path, const RectF& rect) override { target_->image(path, rect); }
  SizeF textExtent(const std::string& text) override { return target_->textExtent(text); }
  double pixelsPerInch() const override { return target_->pixelsPerInch(); }

 private:
  Canvas* target_;
  Canvas& above_;
  std::optional<Pen> pen_;
  std::optional<Brush> brush_;
  std::optional<ChartFont> font_;
  std::optional<RectF> clip_;
};

}  // namespace

Chart::Chart()
    : header(*this),
      footer(*this),
      legend(*this),
      panel(*this),
      backWall(*this),
      aspect(*this),
      interaction(*this),
      left_(*this, atLeft, leftAxisDefaults()),
      bottom_(*this, atBottom, AxisSettings{}) {}

Chart::~Chart() = default;

Series& Chart::addSeries(SeriesClass kind) {
  SeriesStyle style;
  // Chosen before the series joins the list, so that its own colour does not count as taken.
  style.colour = freeSeriesColour(false);
  if (kind == scShape) style.pointerStyle = prCross;
  // The list owns each series through a pointer, so the returned reference and live_ stay valid
  // when the vector grows.
  series_.push_back(std::make_unique<Series>(*this, kind, style));
  modified();
  return *series_.back();
}

void Chart::removeSeries(std::size_t index) {
  if (index >= series_.size()) return;
  // live_ is a plain pointer into the list and has to be dropped before the series it points to is
  // destroyed.
  if (series_[index].get() == live_) live_ = nullptr;
  series_.erase(series_.begin() + static_cast<std::ptrdiff_t>(index));
  modified();
}

void Chart::removeAllSeries() {
  live_ = nullptr;
  series_.clear();
  modified();
}

// The first series whose name matches without regard to case wins; without a match the result is
// null.
Series* Chart::findSeries(std::string_view name) {
  for (auto& s : series_)
    if (ui::equalNoCase(s->style->name, name)) return s.get();
  return nullptr;
}

std::size_t Chart::indexOf(const Series& series) const {
  for (std::size_t i = 0; i < series_.size(); ++i)
    if (series_[i].get() == &series) return i;
  // A series that is not in this chart gives the count, one past the last index.
  return series_.size();
}

// Counts the active series before this one. With the first and third of three active, the results
// are 0, -1 and 1; an inactive or foreign series gives -1.
int Chart::depthOrder(const Series& series) const {
  int order = 0;
  for (const auto& s : series_) {
    if (s.get() == &series) return s->style->active ? order : -1;
    if (s->style->active) ++order;
  }
  return -1;
}

// Takes the first palette colour no series has, inactive ones included, and on request also passes
// over the panel's and the back wall's colours.
Colour Chart::freeSeriesColour(bool checkBackground) const {
  for (Colour colour : kPalette) {
    const bool used =
        std::any_of(series_.begin(), series_.end(), [&](const auto& s) { return s->style->colour == colour; });
    const bool background = checkBackground && (colour == panel->colour || colour == backWall->colour);
    if (!used && !background) return colour;
  }
  // With no colour left the palette repeats by count: 18 series give 18 % 16 = 2, the third
  // colour.
  return kPalette[series_.size() % std::size(kPalette)];
}

// Asks even when automatic repainting is off.
void Chart::repaint() { ask(true); }

void Chart::modified() {
  // A change that is not known to touch only the live series makes the layers stale.
  layerValid_ = false;
  repaintIfAutomatic();
}

void Chart::seriesModified(const Series& series) {
  // The layers do not contain the live series, so a further change to it leaves them valid.
  // Another series is still painted into them; once it becomes the live one they must be drawn
  // again without it.
  if (&series != live_) {
    live_ = &series;
    layerValid_ = false;
  }
  repaintIfAutomatic();
}

void Chart::repaintIfAutomatic() {
  if (autoRepaint_) ask(false);
}

void Chart::ask(bool always) {
  if (!drawing()) return requestRepaint(always);
  // A repaint asked for in the middle of a drawing would start a second one inside it, so it is
  // noted here and passed on by the DrawScope.
  pending_ = true;
  // One unconditional request among several makes the combined one unconditional.
  pendingAlways_ = pendingAlways_ || always;
}

void Chart::requestRepaint(bool always) {
  // A request that comes from a change prefers its own callback and falls back to the general one;
  // with neither set nothing happens.
  if (!always && changeRepaintRequest_)
    changeRepaintRequest_();
  else if (repaintRequest_)
    repaintRequest_();
}

Chart::DrawScope::DrawScope(Chart& chart) : chart_(chart) { ++chart_.drawDepth_; }

Chart::DrawScope::~DrawScope() {
  // Scopes nest, as draw() opens one around those of drawBase() and drawOverlay(). Only the
  // outermost passes a request on, so several changes end in one repaint.
  if (--chart_.drawDepth_ > 0 || !chart_.pending_) return;
  // Both flags are cleared before the callback runs, so a callback that draws at once does not
  // find the same request still waiting.
  chart_.pending_ = false;
  chart_.requestRepaint(std::exchange(chart_.pendingAlways_, false));
}

void Chart::draw(Canvas& canvas, const RectF& bounds, const DrawOptions& options) {
  DrawScope scope(*this);
  drawBase(canvas, bounds, options);
  drawOverlay(canvas);
}

// A drawing on a canvas of its own (a picture, a page) lays the axes out for its frame, so the
// screen's layers and its live series are drawn again at the next paint.
void Chart::drawBase(Canvas& canvas, const RectF& bounds, const DrawOptions& options) {
  DrawScope scope(*this);
  prepareDrawing();
  layerValid_ = false;
  Renderer(*this, canvas, options).draw(bounds);
}

void Chart::drawLayers(Canvas& below, Canvas& above, const RectF& bounds) {
  DrawScope scope(*this);
  prepareDrawing();
  // Set after the before-draw listeners have run and before the drawing starts: a change made by a
  // listener during the drawing clears it again, and the next paint then starts over.
  layerValid_ = true;
  LayerCanvas layers(below, above);
  const DrawOptions options;
  Renderer renderer(*this, layers, options);
  // Reaching the live series switches the canvas, so what is drawn after its place in the order,
  // the axes and legend too, lands on the upper layer.
  renderer.cutAt(live_, [&] { layers.goAbove(); });
  renderer.draw(bounds);
}

bool Chart::layersCurrent() {
  DrawScope scope(*this);
  // Has to run before layerValid_ is read, since a before-draw listener may change the chart and
  // clear it.
  const bool axesChanged = prepareDrawing();
  return layerValid_ && !axesChanged;
}

// Places nothing itself: the series is drawn with the axis positions the last full drawing left
// behind.
void Chart::drawLive(Canvas& canvas) {
  if (!live_) return;
  DrawScope scope(*this);
  const DrawOptions options;
  Renderer(*this, canvas, options).drawAlone(*live_);
}

bool Chart::prepareDrawing() {
  // What the before-draw listeners change belongs to this drawing.
  const bool pendingBefore = pending_;
  const bool alwaysBefore = pendingAlways_;
  beforeDraw.fire();
  // Requests raised by these listeners are dropped, while one made earlier stays. Otherwise a
  // listener that changes something at each paint would ask for the next paint without end. This
  // relies on the caller holding a DrawScope, which makes requests collect in these flags.
  pending_ = pendingBefore;
  pendingAlways_ = alwaysBefore;
  // Comes after the listeners, so that points they add count towards the automatic ranges.
  return adjustAxes();
}

void Chart::drawOverlay(Canvas& canvas) {
  DrawScope scope(*this);
  {
    // Lives in a block of its own because its destructor lifts the clip; the zoom band below is
    // drawn unclipped.
    ChartCanvas surface(*this, canvas);
    afterDraw.fire(surface);
  }
  if (band_) {
    canvas.setPen(Pen{.style = psDot});
    canvas.setBrush(Brush{.style = bsClear});
    canvas.rectangle(band_->normalised());
  }
}

// Joins the extents of the active series, skipping those without one, and tells whether either
// axis changed. With no extent at all the default Extent is used.
bool Chart::adjustAxes() {
  std::optional<Extent> all;
  for (const auto& s : series_) {
    if (!s->style->active) continue;
    const auto e = s->extent();
    if (!e) continue;
    if (!all) {
      all = e;
      continue;
    }
    all->minX = std::min(all->minX, e->minX);
    all->maxX = std::max(all->maxX, e->maxX);
    all->minY = std::min(all->minY, e->minY);
    all->maxY = std::max(all->maxY, e->maxY);
  }
  const Extent range = all.value_or(Extent{});
  auto adjust = [](Axis& axis, double minimum, double maximum) {
    // Works on a copy so that it can be compared with the old settings. With a fixed minimum of 0
    // and points from 5 to 42, only the maximum changes, to 42.
    AxisSettings s = axis.settings.get();
    if (s.automaticMinimum) s.minimum = minimum;
    if (s.automaticMaximum) s.maximum = maximum;
    const bool changed = !(s == axis.settings.get());
    axis.settings.keep(s);
    return changed;
  };
  // Both calls are made before the results are joined; written as one || expression, a change on
  // the left axis would skip the bottom one.
  const bool leftChanged = adjust(left_, range.minY, range.maxY);
  const bool bottomChanged = adjust(bottom_, range.minX, range.maxX);
  return leftChanged || bottomChanged;
}

double Chart::seriesDepth() const {
  const auto active = std::count_if(series_.begin(), series_.end(), [](const auto& s) { return s->style->active; });
  // Three active series share a depth of 60 pixels at 20 each; counting at least one avoids a
  // division by zero.
  return width3D_ / static_cast<double>(std::max<std::ptrdiff_t>(active, 1));
}

// Turns a point of the flat chart, z pixels deep, into a canvas position. The flat view returns it
// unchanged; the other views scale about the middle of the axes' rectangle and add the offsets
// last.
PointF Chart::project(double x, double y, double z) const {
  const Aspect& a = aspect.get();
  if (!a.view3D) return {x, y};
  const double zoom = a.zoom / 100.0;
  const double cx = (chartRect_.left + chartRect_.right) / 2;
  const double cy = (chartRect_.top + chartRect_.bottom) / 2;
  // Depth is shown as a plain shift to the right and up: at a zoom of 100 and no offsets, z = 10
  // moves a point by 10 pixels each way.
  if (a.orthogonal) return {cx + (x + z - cx) * zoom + a.horizOffset, cy + (y - z - cy) * zoom + a.vertOffset};
  const double px = x - cx;
  const double py = y - cy;
  const double pz = z - width3D_ / 2;
  const Turn& rotation = turn(rotation_, a.rotation);
  const Turn& elevation = turn(elevation_, a.elevation);
  const Turn& tilt = turn(tilt_, a.tilt);
  // The three turns build on each other and their order matters: rotation mixes x with depth,
  // elevation mixes y with the new depth, and tilt turns the result within the screen.
  const double x1 = px * rotation.cos + pz * rotation.sin;
  const double z1 = -px * rotation.sin + pz * rotation.cos;
  const double y2 = py * elevation.cos - z1 * elevation.sin;
  const double z2 = py * elevation.sin + z1 * elevation.cos;
  const double x3 = x1 * tilt.cos - y2 * tilt.sin;
  const double y3 = x1 * tilt.sin + y2 * tilt.cos;
  double scale = zoom;
  if (a.perspective > 0) {
    const double distance = (chartRect_.width() + chartRect_.height()) * 100.0 / a.perspective;
    // With sides adding up to 600 and a perspective of 15 the distance is 4000, so a point 1000
    // further back shrinks to 0.8. The lower bound of 1 keeps the divisor positive for points that
    // come too near.
    scale *= distance / std::max(distance + z2, 1.0);
  }
  return {cx + x3 * scale + a.horizOffset, cy + y3 * scale + a.vertOffset};
}

void Chart::zoomRect(const RectF& pixels) {
  const RectF r = pixels.normalised();
  // Saved at the first zoom only, so that undoing after several zooms returns to the range before
  // them all.
  if (!zoomed_) {
    unzoomedLeft_ = left_.settings.get();
    unzoomedBottom_ = bottom_.settings.get();
  }
  // The corners are converted before any range is set, because setMinMax() changes the mapping
  // that calcPosPoint() uses.
  const double x0 = bottom_.calcPosPoint(r.left);
  const double x1 = bottom_.calcPosPoint(r.right);
  const double y0 = left_.calcPosPoint(r.bottom);
  const double y1 = left_.calcPosPoint(r.top);
  zoomed_ = true;
  const bool animated = interaction->zoomAnimated && animationFrame_ && !drawing();
  const int steps = animated ? std::max(interaction->zoomAnimatedSteps, 1) : 1;
  const double fromX[] = {bottom_.minimum(), bottom_.maximum()};
  const double fromY[] = {left_.minimum(), left_.maximum()};
  const double toX[] = {std::min(x0, x1), std::max(x0, x1)};
  const double toY[] = {std::min(y0, y1), std::max(y0, y1)};
  for (int k = 1; k <= steps; ++k) {
    const double t = static_cast<double>(k) / steps;
    // The last step takes the target itself, free of rounding. From 0..100 to 20..60 in four
    // steps, the first step shows 5..90.
    auto between = [t](double from, double to) { return t == 1 ? to : from + (to - from) * t; };
    bottom_.setMinMax(between(fromX[0], toX[0]), between(fromX[1], toX[1]));
    left_.setMinMax(between(fromY[0], toY[0]), between(fromY[1], toY[1]));
    if (k < steps) animationFrame_();
  }
}

// A factor of 2 on an area 400 wide selects the middle 200 and so halves the range; 0.5 selects
// 800 and zooms out. The factor divides and must not be zero.
void Chart::zoomBy(double factor) {
  const RectF& r = chartRect_;
  const double halfWidth = r.width() / 2 / factor;
  const double halfHeight = r.height() / 2 / factor;
  const PointF middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  zoomRect({middle.x - halfWidth, middle.y - halfHeight, middle.x + halfWidth, middle.y + halfHeight});
}

void Chart::undoZoom() {
  if (zoomed_) {
    zoomed_ = false;
    left_.settings.change([&](AxisSettings& s) { takeRange(s, unzoomedLeft_); });
    bottom_.settings.change([&](AxisSettings& s) { takeRange(s, unzoomedBottom_); });
  }
  // Fires even when there was no zoom to undo.
  zoomUndone.fire();
}

void Chart::mouseDown(int button, int shift, PointF at) {
  mouse_ = at;
  const int x = static_cast<int>(at.x);
  const int y = static_cast<int>(at.y);
  mouseDownEvent.fire(button, shift, x, y);
  // Goes backwards because later series are drawn over earlier ones; only the topmost hit is
  // reported.
  for (std::size_t i = series_.size(); i-- > 0;) {
    if (!series_[i]->style->active) continue;
    if (const auto point = series_[i]->clicked(at)) {
      clickSeries.fire(i, *point, button, shift, x, y);
      break;
    }
  }
  // Read after the events, so a listener that switches zooming or panning off does so for this
  // very press.
  const Interaction& how = interaction.get();
  const bool zooms = button == mbLeft && how.zoomEnabled;
  const bool pans = button == mbRight && how.panning != pmNone;
  if (how.enabled && (zooms || pans) && chartRect_.contains(at)) {
    pressed_ = at;
    pressedButton_ = button;
  }
}

void Chart::mouseMove(int shift, PointF at) {
  mouse_ = at;
  mouseMoveEvent.fire(shift, static_cast<int>(at.x), static_cast<int>(at.y));
  if (!pressed_) return;
  if (pressedButton_ == mbLeft) {
    band_ = RectF{pressed_->x, pressed_->y, at.x, at.y};
    repaint();
    return;
  }
  // Panning counts as a zoom, which lets undoZoom() restore the range from before the drag.
  if (!zoomed_) {
    unzoomedLeft_ = left_.settings.get();
    unzoomedBottom_ = bottom_.settings.get();
    zoomed_ = true;
  }
  const int panning = interaction->panning;
  auto pan = [](Axis& axis, double from, double to) {
    // Keeps the value under the pointer in place: at 10 pixels per unit, a drag from pixel 100 to
    // 150 shifts by -5, and 0..20 becomes -5..15.
    const double shiftBy = axis.calcPosPoint(from) - axis.calcPosPoint(to);
    axis.setMinMax(axis.minimum() + shiftBy, axis.maximum() + shiftBy);
  };
  if (panning == pmHorizontal || panning == pmBoth) pan(bottom_, pressed_->x, at.x);
  if (panning == pmVertical || panning == pmBoth) pan(left_, pressed_->y, at.y);
  // The range has already moved by this stretch, so the next move is measured from here.
  pressed_ = at;
}

void Chart::mouseUp(int button, int shift, PointF at) {
  mouse_ = at;
  if (pressed_ && pressedButton_ == mbLeft) {
    const double dx = at.x - pressed_->x;
    const double dy = at.y - pressed_->y;
    const int least = interaction->zoomMinimumPixels;
    // Removed before zooming, so that the frames of an animated zoom do not show the band.
    band_.reset();
    // With a least distance of 16, a drag of (40, 30) zooms, (-20, 5) undoes the zoom and (40, 5)
    // does neither. The repaint below removes the band in each case.
    if (dx >= least && dy >= least)
      zoomRect(RectF{pressed_->x, pressed_->y, at.x, at.y});
    else if (dx <= -least || dy <= -least)
      undoZoom();
    repaint();
  }
  pressed_.reset();
  mouseUpEvent.fire(button, shift, static_cast<int>(at.x), static_cast<int>(at.y));
}

}  // namespace chart
