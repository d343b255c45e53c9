/*
 * Creates the two charts as children of the control's widget, which deletes them with itself, and
 * places them again on each resize and show.
 */
#include "Surface.h"

#include "ui/Twips.h"

namespace viewer {

Surface::Surface(std::shared_ptr<chart::Chart> spectrum, std::shared_ptr<chart::Chart> depth)
    : graph1_(new chart::ChartWidget(std::move(spectrum), this)),
      depthChart_(new chart::ChartWidget(std::move(depth), this)) {
  graph1_->setObjectName("graph1");
  depthChart_->setObjectName("DepthChart");
  depthChart_->hide();
}

void Surface::arrange() {
  // Done even when the control is too small; the sizes then stay as they were.
  graph1_->move(0, 0);
  // About 133 pixels at 96 dpi, with 1440 twips to the inch.
  const int least = ui::twipsToPixels(2000);
  if (width() < least || height() < least) return;
  graph1_->setGeometry(ui::twipsToPixels(50), 0, width(), height());
  depthChart_->setGeometry(0, 0, graph1_->width(), graph1_->height());
}

void Surface::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

void Surface::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  arrange();
}

}  // namespace viewer
