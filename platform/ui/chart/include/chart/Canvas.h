#pragma once
// What the chart draws on: a painter, a recording in tests, a picture file.
#include <string>
#include <vector>

#include "chart/Geometry.h"
#include "chart/Style.h"

namespace chart {

class Canvas {
 public:
  virtual ~Canvas() = default;

  virtual void setPen(const Pen& pen) = 0;
  virtual void setBrush(const Brush& brush) = 0;
  virtual void setFont(const ChartFont& font) = 0;
  virtual void clip(const RectF& rect) = 0;
  virtual void unclip() = 0;

  virtual void line(PointF from, PointF to) = 0;
  virtual void polyline(const std::vector<PointF>& points) = 0;
  // Filled with the brush and framed with the pen.
  virtual void rectangle(const RectF& rect) = 0;
  virtual void polygon(const std::vector<PointF>& points) = 0;
  virtual void ellipse(const RectF& rect) = 0;
  // The text's top left corner at `at` before turning it `angle` degrees anticlockwise about it.
  virtual void text(PointF at, const std::string& text, double angle) = 0;
  virtual void image(const std::string& path, const RectF& rect) = 0;

  // Unturned width and height of a text in the current font.
  virtual SizeF textExtent(const std::string& text) = 0;
  virtual double pixelsPerInch() const = 0;
};

}  // namespace chart
