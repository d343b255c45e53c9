#pragma once
// Lays the chart out and draws everything but the after-draw listeners' drawing.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "chart/Chart.h"

namespace chart {

class Renderer {
 public:
  Renderer(Chart& chart, Canvas& canvas, const DrawOptions& options)
      : chart_(chart), canvas_(canvas), options_(options) {}

  void draw(const RectF& bounds);
  // Leaves the series out of draw: `reached` runs where it would have been drawn.
  void cutAt(const Series* series, std::function<void()> reached) {
    apart_ = series;
    reachedApart_ = std::move(reached);
  }
  // One series over a drawing made before, in its layout.
  void drawAlone(const Series& series);

 private:
  struct Tick {
    double value;
    std::string text;
  };
  struct LegendEntry {
    const Series* series;  // none for the ellipsis of a cut legend
    std::string text;
  };

  RectF drawPanel(const RectF& bounds);
  RectF drawTitles(RectF inner);
  std::vector<LegendEntry> legendEntries();
  RectF placeLegend(RectF& inner, std::vector<LegendEntry>& entries);
  static void cutLegend(std::vector<LegendEntry>& entries, double room);
  void placeAxes(RectF inner);
  std::vector<Tick> ticks(const Axis& axis, bool withEvent);
  static std::pair<double, double> shownRange(const Axis& axis);
  double alongAxis(const Axis& axis, const std::string& text);
  double labelStep(const Axis& axis, double low, double high, double length);
  static int minorTicks(const Axis& axis, const std::vector<Tick>& ticks);
  void drawWall();
  void drawGrid(const Axis& axis, const std::vector<Tick>& ticks);
  void drawAxis(const Axis& axis, const std::vector<Tick>& ticks);
  void drawSeries(const Series& series);
  void drawLines(const Series& series);
  void drawPointers(const Series& series);
  void drawPointer(PointF at, int style, int size);
  void drawLegend(const RectF& box, const std::vector<LegendEntry>& entries);
  double labelRoom(const Axis& axis);

  Chart& chart_;
  Canvas& canvas_;
  const DrawOptions& options_;
  const Series* apart_ = nullptr;
  std::function<void()> reachedApart_;
};

}  // namespace chart
