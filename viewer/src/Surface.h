#pragma once
// The control's window: the spectrum chart and, laid over it and hidden, the depth-profile
// chart, placed as the control's size allows.
#include <QWidget>
#include <memory>

#include "chart/ChartWidget.h"

namespace viewer {

class Surface : public QWidget {
 public:
  Surface(std::shared_ptr<chart::Chart> spectrum, std::shared_ptr<chart::Chart> depth);

  chart::ChartWidget& graph1() { return *graph1_; }
  chart::ChartWidget& depthChart() { return *depthChart_; }

  // Both charts fill the control only when it is at least 2000 twips wide and high.
  void arrange();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  chart::ChartWidget* graph1_;
  chart::ChartWidget* depthChart_;
};

}  // namespace viewer
