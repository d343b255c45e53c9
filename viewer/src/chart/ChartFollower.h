#pragma once
// An overlay's hold on the chart it draws on: while it holds one, its drawing runs after
// every drawing of that chart, a failing drawing passed over.
#include <functional>
#include <memory>

namespace chart {
class Chart;
class ChartCanvas;
}  // namespace chart

namespace viewer {

class ChartFollower {
 public:
  using Drawing = std::function<void(chart::ChartCanvas&)>;

  ChartFollower() = default;
  ~ChartFollower() { follow(nullptr, {}); }
  ChartFollower(const ChartFollower&) = delete;
  ChartFollower& operator=(const ChartFollower&) = delete;

  // Null ends the drawing.
  void follow(std::shared_ptr<chart::Chart> chart, Drawing drawing);
  const std::shared_ptr<chart::Chart>& chart() const { return chart_; }

 private:
  std::shared_ptr<chart::Chart> chart_;
  int listener_ = 0;
};

}  // namespace viewer
