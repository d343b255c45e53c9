#pragma once
// "3D View Properties": zoom, rotation, elevation and perspective of a chart's 3-D view,
// each set at once as its scroll bar moves; "Chart Editor" and "&Done".
#include <QPushButton>
#include <memory>

#include "chart/Chart.h"
#include "ui/Form.h"
#include "ui/ScrollBar.h"

namespace viewer {

class View3DForm : public ui::Form {
 public:
  View3DForm();

  // A null chart is ignored; else its 3-D view values move the bars within their ranges.
  void setGSControl(std::shared_ptr<chart::Chart> chart);
  void setZoom(int value) { within(*zoom_, value); }
  void setRotation(int value) { within(*rotation_, value); }
  void setElevation(int value) { within(*elevation_, value); }
  void setPerspective(int value) { within(*perspective_, value); }

  ui::ScrollBar& zoomBar() { return *zoom_; }
  ui::ScrollBar& rotationBar() { return *rotation_; }
  ui::ScrollBar& elevationBar() { return *elevation_; }
  ui::ScrollBar& perspectiveBar() { return *perspective_; }
  QPushButton& doneButton() { return *done_; }

 private:
  static void within(ui::ScrollBar& bar, int value);
  ui::ScrollBar* addBar(const char* name, const char* label, int low, int high, int step, int start, int row);

  std::shared_ptr<chart::Chart> chart_;
  ui::ScrollBar* zoom_;
  ui::ScrollBar* rotation_;
  ui::ScrollBar* elevation_;
  ui::ScrollBar* perspective_;
  QPushButton* editor_;
  QPushButton* done_;
};

// Shows the shared form modeless for the chart.
void show3DForm(std::shared_ptr<chart::Chart> chart, QWidget* owner);

}  // namespace viewer
