/*
 * Lays out the control's surface: a toolbar across the top and, below it, two charts that share
 * one area, with the depth chart hidden at first. The constructor builds the charts, the toolbar
 * and three popup menus with the surface as their parent. arrange sets the positions and runs on
 * each resize and each show.
 */
#include "Surface.h"

#include "Toolbar.h"
#include "ui/Twips.h"

namespace viewer {

Surface::Surface(std::shared_ptr<chart::Chart> spectrum, std::shared_ptr<chart::Chart> depth)
    : graph1_(new chart::ChartWidget(std::move(spectrum), this)),
      depthChart_(new chart::ChartWidget(std::move(depth), this)),
      toolbar_(new ui::ToolBands(this)),
      pop1_(new ui::PopupMenu(this)),
      dpPop_(new ui::PopupMenu(this)),
      setSpecs_(new ui::PopupMenu(this)) {
  toolbar_->setObjectName("ActiveBar1");
  layOutToolbar(*toolbar_);
  pop1_->setObjectName("Pop1");
  pop1_->addItem("Change Color");
  dpPop_->setObjectName("DPPop");
  dpPop_->addItem("Show Depth Profile Viewer");
  dpPop_->addItem("Toggle Depth Profile");
  setSpecs_->setObjectName("mnuSetSpecs");
  // The alignment commands of the add and subtract tools, by index.
  for (const char* caption :
       {"Primary: the Ticked Spectrum", "Secondary: the Current Spectrum", "", "Show Primary and Secondary Only\tF5",
        "", "Align at Two Points\tF6", "Shift\tShift+X", "Offset\tShift+Y", "Scale\tShift+A", "", "Do It\tF10"})
    setSpecs_->item(setSpecs_->addItem(caption))->setSeparator(*caption == '\0');
  graph1_->setObjectName("graph1");
  depthChart_->setObjectName("DepthChart");
  depthChart_->hide();
}

void Surface::arrange() {
  // The toolbar is sized first, as its height decides where the charts begin.
  toolbar_->setGeometry(0, 0, width(), toolbar_->sizeHint().height());
  const int top = toolbar_->height();
  const int innerWidth = width(), innerHeight = height() - top;
  graph1_->move(0, top);
  const int least = ui::twipsToPixels(2000);
  // Below 2000 twips in width or in remaining height the charts keep their last size; only graph1
  // has been moved under the toolbar.
  if (innerWidth < least || innerHeight < least) return;
  graph1_->setGeometry(ui::twipsToPixels(50), top, innerWidth, innerHeight);
  depthChart_->setGeometry(0, top, graph1_->width(), graph1_->height());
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
