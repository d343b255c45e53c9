#pragma once
// The print previewer of the control ("Vorn Previewer"): previews the chart it is given.
#include <QSize>
#include <memory>

#include "chart/Chart.h"

namespace viewer {

class Previewer {
 public:
  void setChart(std::shared_ptr<chart::Chart> chart) { chart_ = std::move(chart); }
  const std::shared_ptr<chart::Chart>& chart() const { return chart_; }
  // Modal through the dialog service; the chart as `size` pixels show it.
  void show(QSize size, const chart::DrawOptions& options = {}) const;

 private:
  std::shared_ptr<chart::Chart> chart_;
};

}  // namespace viewer
