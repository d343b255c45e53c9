#pragma once
// The canvas handed to after-draw listeners: the chart's drawing surface with its axes'
// frame and its three-dimensional projection. What they draw stays inside the frame, and
// labels are moved into it and off each other.
#include <string>
#include <vector>

#include "chart/Canvas.h"

namespace chart {

class Chart;

class ChartCanvas {
 public:
  ChartCanvas(Chart& chart, Canvas& canvas);
  ~ChartCanvas();
  ChartCanvas(const ChartCanvas&) = delete;
  ChartCanvas& operator=(const ChartCanvas&) = delete;

  // Within the frame.
  void clip(const RectF& rect);
  // Clips to the rectangle framed by the chart's axes.
  void clipToAxes();
  // Back to the frame.
  void unclip();
  void setPen(const Pen& pen) { canvas_.setPen(pen); }
  void setBrush(const Brush& brush) { canvas_.setBrush(brush); }
  void setFont(const ChartFont& font) { canvas_.setFont(font); }

  void line(double x0, double y0, double x1, double y1) { canvas_.line({x0, y0}, {x1, y1}); }
  // A line at depth z, projected as the chart projects its series.
  void lineWithZ(double x0, double y0, double x1, double y1, double z);
  void rectangle(const RectF& rect) { canvas_.rectangle(rect); }
  // A filled arrow from one point to another, its head `headWidth` wide and `headLength` long.
  void arrow(PointF from, PointF to, double headWidth, double headLength, double z = 0);
  void textOut(double x, double y, const std::string& text) { rotateLabel(x, y, text, 0); }
  // A label inside the current clip and apart from the labels already drawn: a text that runs
  // up or down moves aside, any other up (else down). Answers how far it was moved.
  PointF rotateLabel(double x, double y, const std::string& text, double angle);
  double textHeight(const std::string& text) { return canvas_.textExtent(text).height; }
  double pixelsPerInch() const { return canvas_.pixelsPerInch(); }

  Canvas& canvas() { return canvas_; }

 private:
  RectF frame() const;
  // The box a text takes, turned `angle` degrees anticlockwise about its top left corner.
  RectF boxOf(PointF at, const std::string& text, double angle);

  Chart& chart_;
  Canvas& canvas_;
  RectF clip_;
  std::vector<RectF> labels_;
};

}  // namespace chart
