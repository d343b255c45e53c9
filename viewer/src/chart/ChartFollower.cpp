/*
 * Moves one after-draw listener from the former chart to the next, removing the old registration
 * first so that drawings never double.
 */
#include "ChartFollower.h"

#include "Access.h"
#include "chart/Chart.h"

namespace viewer {

void ChartFollower::follow(std::shared_ptr<chart::Chart> chart, Drawing drawing) {
  if (chart_) chart_->afterDraw.remove(listener_);
  chart_ = std::move(chart);
  if (chart_)
    listener_ = chart_->afterDraw.add(
        [drawing = std::move(drawing)](chart::ChartCanvas& canvas) { skipFailure([&] { drawing(canvas); }); });
}

}  // namespace viewer
