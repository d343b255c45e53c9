#pragma once
// The control's window: the toolbar on top, below it the spectrum chart and, laid over it
// and hidden, the depth-profile chart, placed as the control's size allows; and the
// control's pop-up menus.
#include <QWidget>
#include <memory>

#include "chart/ChartWidget.h"
#include "ui/PopupMenu.h"
#include "ui/ToolBands.h"

namespace viewer {

class Surface : public QWidget {
 public:
  Surface(std::shared_ptr<chart::Chart> spectrum, std::shared_ptr<chart::Chart> depth);

  chart::ChartWidget& graph1() { return *graph1_; }
  chart::ChartWidget& depthChart() { return *depthChart_; }
  ui::ToolBands& toolbar() { return *toolbar_; }
  ui::PopupMenu& pop1() { return *pop1_; }
  ui::PopupMenu& dpPop() { return *dpPop_; }
  ui::PopupMenu& setSpecs() { return *setSpecs_; }

  // Both charts fill the room below the toolbar only when it is at least 2000 twips wide
  // and high.
  void arrange();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  chart::ChartWidget* graph1_;
  chart::ChartWidget* depthChart_;
  ui::ToolBands* toolbar_;
  ui::PopupMenu* pop1_;
  ui::PopupMenu* dpPop_;
  ui::PopupMenu* setSpecs_;
};

}  // namespace viewer
