#pragma once
// A canvas that keeps what is drawn on it, with fixed text metrics.
#include <string>
#include <vector>

#include "chart/Canvas.h"

namespace chart::testing {

struct Drawn {
  std::string kind;  // "line", "polyline", "rect", "polygon", "ellipse", "text", "image", "clip", "unclip"
  std::vector<PointF> points;
  RectF rect;
  std::string text;
  double angle = 0;
  Pen pen;
  Brush brush;
  ChartFont font;
};

class RecordingCanvas : public Canvas {
 public:
  void setPen(const Pen& pen) override { pen_ = pen; }
  void setBrush(const Brush& brush) override { brush_ = brush; }
  void setFont(const ChartFont& font) override { font_ = font; }
  void clip(const RectF& rect) override { add("clip", {}, rect); }
  void unclip() override { add("unclip"); }
  void line(PointF from, PointF to) override { add("line", {from, to}); }
  void polyline(const std::vector<PointF>& points) override { add("polyline", points); }
  void rectangle(const RectF& rect) override { add("rect", {}, rect); }
  void polygon(const std::vector<PointF>& points) override { add("polygon", points); }
  void ellipse(const RectF& rect) override { add("ellipse", {}, rect); }
  void text(PointF at, const std::string& text, double angle) override { add("text", {at}, {}, text, angle); }
  void image(const std::string& path, const RectF& rect) override { add("image", {}, rect, path); }
  // Six pixels a character at 8 points, lines one and a half times the size.
  SizeF textExtent(const std::string& text) override;
  double pixelsPerInch() const override { return 96; }

  std::vector<Drawn> items;
  std::vector<Drawn> ofKind(const std::string& kind) const;
  std::vector<std::string> texts() const;
  void clear() { items.clear(); }

 private:
  void add(std::string kind, std::vector<PointF> points = {}, RectF rect = {}, std::string text = {}, double angle = 0);
  Pen pen_;
  Brush brush_;
  ChartFont font_;
};

}  // namespace chart::testing
