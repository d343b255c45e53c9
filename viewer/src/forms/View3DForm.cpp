/*
 * Ties four scroll bars to the 3-D view of a chart. The constructor builds the bars and connects
 * each to one field of the chart's aspect, so a moved bar writes its value straight to the chart.
 * setGSControl goes the other way, setting the bars from a new chart while none is attached.
 * show3DForm hands over the chart before showing the form.
 */
#include "View3DForm.h"

#include <QGridLayout>
#include <QLabel>

#include "chart/Automation.h"
#include "chart/ChartEditor.h"
#include "ui/Forms.h"
#include "ui/SlotGuard.h"

namespace viewer {
namespace {
constexpr const char* kName = "frm3D";
}

View3DForm::View3DForm() : ui::Form(kName) {
  setWindowTitle("3D View Properties");
  // The layout installs itself on the form, and addBar fetches it from there, so it must exist
  // before the first bar is added.
  new QGridLayout(this);
  zoom_ = addBar("ZoomScrl", "Zoom", 40, 280, 5, 40, 0);
  rotation_ = addBar("RotScrl", "Rotation", 270, 360, 10, 270, 1);
  elevation_ = addBar("ElevScrl", "Elevation", 270, 360, 10, 270, 2);
  perspective_ = addBar("PerpScrl", "Perspective", 0, 360, 10, 270, 3);
  editor_ = new QPushButton("Chart Editor", this);
  editor_->setObjectName("chedit");
  done_ = new QPushButton("&Done", this);
  auto* grid = static_cast<QGridLayout*>(layout());
  grid->addWidget(editor_, 4, 0);
  grid->addWidget(done_, 4, 1);
  connect(editor_, &QPushButton::clicked, this, [this] {
    ui::runGuarded([&] {
      if (chart_) chart::editChart(chart::chartAutomation(chart_).get());
    });
  });
  connect(done_, &QPushButton::clicked, this, [this] { unload(); });
  // One handler serves all four bars, with the member pointer choosing the field to write. It does
  // nothing while chart_ is null.
  const auto follow = [this](ui::ScrollBar* bar, int chart::Aspect::*member) {
    connect(bar, &ui::ScrollBar::change, this, [this, bar, member] {
      if (chart_) chart_->aspect.change([&](chart::Aspect& aspect) { aspect.*member = bar->value(); });
    });
  };
  follow(zoom_, &chart::Aspect::zoom);
  follow(rotation_, &chart::Aspect::rotation);
  follow(elevation_, &chart::Aspect::elevation);
  follow(perspective_, &chart::Aspect::perspective);
}

ui::ScrollBar* View3DForm::addBar(const char* name, const char* label, int low, int high, int step, int start,
                                  int row) {
  auto* bar = new ui::ScrollBar(Qt::Horizontal, this);
  bar->setObjectName(name);
  bar->setMin(low);
  bar->setMax(high);
  bar->setLargeChange(step);
  bar->setValue(start);
  auto* grid = static_cast<QGridLayout*>(layout());
  grid->addWidget(new QLabel(label, this), row, 0);
  grid->addWidget(bar, row, 1);
  return bar;
}

// A value outside the range is dropped, not clamped: a zoom of 300 is above 280 and leaves the bar
// where it was.
void View3DForm::within(ui::ScrollBar& bar, int value) {
  if (value >= bar.min() && value <= bar.max()) bar.setValue(value);
}

void View3DForm::setGSControl(std::shared_ptr<chart::Chart> chart) {
  if (!chart) return;
  const chart::Aspect aspect = chart->aspect.get();
  chart_ = nullptr;  // the bars move to the chart's values without writing them back
  setZoom(aspect.zoom);
  setRotation(aspect.rotation);
  setElevation(aspect.elevation);
  setPerspective(aspect.perspective);
  // Attached last, so only later moves of the bars reach the chart.
  chart_ = std::move(chart);
}

void show3DForm(std::shared_ptr<chart::Chart> chart, QWidget* owner) {
  ui::forms().define(kName, [] { return new View3DForm; });
  auto& form = dynamic_cast<View3DForm&>(ui::forms().load(kName));
  form.setGSControl(std::move(chart));
  form.show(false, owner);
}

}  // namespace viewer
