#pragma once
// The chart's canvas over a QPainter. Fonts are sized for the painter's device, or for a
// layout of `unitsPerInch` painter units an inch when one is given (a page drawn at screen
// size and scaled onto the printer); pen widths then scale with the layout too.
#include <QFont>
#include <QPainter>
#include <QPen>

#include "chart/Canvas.h"

namespace chart {

class QtCanvas final : public Canvas {
 public:
  explicit QtCanvas(QPainter& painter, double unitsPerInch = 0);

  void setPen(const Pen& pen) override;
  void setBrush(const Brush& brush) override;
  void setFont(const ChartFont& font) override;
  void clip(const RectF& rect) override;
  void unclip() override;
  void line(PointF from, PointF to) override;
  void polyline(const std::vector<PointF>& points) override;
  void rectangle(const RectF& rect) override;
  void polygon(const std::vector<PointF>& points) override;
  void ellipse(const RectF& rect) override;
  void text(PointF at, const std::string& text, double angle) override;
  void image(const std::string& path, const RectF& rect) override;
  SizeF textExtent(const std::string& text) override;
  double pixelsPerInch() const override;

 private:
  QPainter& painter_;
  double unitsPerInch_;
  QColor textColour_;
};

QColor qtColour(Colour colour);
QFont qtFont(const ChartFont& font);

}  // namespace chart
