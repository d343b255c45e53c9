#pragma once
// A series of points drawn on the chart's left and bottom axes.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "chart/Geometry.h"
#include "chart/Part.h"
#include "chart/Style.h"

namespace chart {

class Chart;

// Series classes by the control's numbers.
enum SeriesClass : int { scLine = 0, scPoint = 4, scFastLine = 6, scShape = 7 };
enum PointerStyle : int { prRectangle, prCircle, prTriangle, prDownTriangle, prCross, prDiagCross, prStar, prDiamond };
enum ValueOrder : int { loNone, loAscending, loDescending };

struct SeriesStyle {
  std::string name;
  std::string title;
  bool active = true;
  Colour colour = clBlack;
  Pen pen;
  bool showInLegend = true;
  int xOrder = loNone;
  int pointerStyle = prRectangle;
  int pointerSize = 3;  // half the pointer's width in pixels
  bool operator==(const SeriesStyle&) const = default;
};

struct Extent {
  double minX = 0;
  double maxX = 0;
  double minY = 0;
  double maxY = 0;
};

class Series {
 public:
  Series(Chart& chart, SeriesClass kind, SeriesStyle style);
  Series(const Series&) = delete;
  Series& operator=(const Series&) = delete;

  SeriesClass kind() const { return kind_; }
  bool drawsLines() const { return kind_ == scLine || kind_ == scFastLine; }
  Part<SeriesStyle> style;

  // Adds a point where the x order puts it and returns its index. clTeeColor colours
  // it with the series.
  std::size_t addXY(double x, double y, const std::string& label = {}, Colour colour = clTeeColor);
  void clear();
  void remove(std::size_t index);
  std::size_t count() const { return xs_.size(); }
  double x(std::size_t index) const { return xs_.at(index); }
  double y(std::size_t index) const { return ys_.at(index); }
  void setX(std::size_t index, double value);
  void setY(std::size_t index, double value);
  const std::string& label(std::size_t index) const { return labels_.at(index); }
  // The point's own colour, clTeeColor when it has none.
  Colour pointColour(std::size_t index) const { return colours_.at(index); }
  void setPointColour(std::size_t index, Colour colour);
  // The colour the point is drawn with.
  Colour drawnColour(std::size_t index) const;
  const std::vector<double>& xValues() const { return xs_; }
  const std::vector<double>& yValues() const { return ys_; }
  std::optional<Extent> extent() const;

  // Position in the chart's series list and in its depth order.
  std::size_t index() const;
  int zOrder() const;
  // Depth at which the series is drawn, in pixels.
  double z() const;

  // Conversions on the chart's bottom and left axes.
  double calcXPos(double value) const;
  double calcYPos(double value) const;
  double xScreenToValue(double pixel) const;
  double yScreenToValue(double pixel) const;
  // The point drawn at or near a pixel (a line counts between its points), or none.
  std::optional<std::size_t> clicked(PointF pixel) const;

 private:
  void changed();

  Chart& chart_;
  SeriesClass kind_;
  std::vector<double> xs_;
  std::vector<double> ys_;
  std::vector<Colour> colours_;
  std::vector<std::string> labels_;
  // The extent, worked out once after each change of the points.
  mutable bool extentKnown_ = false;
  mutable std::optional<Extent> extent_;
};

}  // namespace chart
