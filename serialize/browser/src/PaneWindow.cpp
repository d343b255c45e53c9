/*
 * Lays out the pane: the constructor puts the widgets at fixed places, and resizeEvent stretches
 * the path box to the right edge and the browser to the right and bottom edges.
 */
#include "PaneWindow.h"

#include "ui/Fonts.h"
#include "ui/Twips.h"

namespace serialize {
namespace {

// Takes its measures in twips, 1440 to the inch, and converts each one to pixels.
void place(QWidget* widget, int left, int top, int width, int height) {
  widget->setGeometry(ui::twipsToPixels(left), ui::twipsToPixels(top), ui::twipsToPixels(width),
                      ui::twipsToPixels(height));
}

}  // namespace

PaneWindow::PaneWindow()
    : Label1(new QLabel("Current  Source File", this)),
      projecttxt(new QLineEdit(this)),
      RefreshBtn(new QPushButton("&Refresh", this)),
      ReplaceBtn(new QPushButton("&Load Data", this)),
      PasteBtn(new QPushButton("&Add Data", this)),
      PrjBrowse1(new ui::ControlHost("Serdalon.PrjBrowse", std::make_shared<ui::PropertyBag>(), this)) {
  setFont(ui::formFont());
  Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  projecttxt->setReadOnly(true);
  place(Label1, 0, 90, 1455, 195);
  place(projecttxt, 1485, 45, 3165, 285);
  place(RefreshBtn, 60, 360, 765, 285);
  place(ReplaceBtn, 2040, 360, 1125, 285);
  place(PasteBtn, 3240, 360, 1125, 285);
  place(PrjBrowse1, 0, 720, 4935, 2655);
  resize(ui::twipsToPixels(5130), ui::twipsToPixels(3255));
}

// A size the layout cannot take (below 0) is left as it was.
void PaneWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // With the browser's top at 48, a window 200 high leaves it 152. A window 40 high would give -8,
  // so the browser keeps its height and only its width changes.
  const int browserHeight = height() - PrjBrowse1->y();
  const int pathWidth = width() - projecttxt->x();
  PrjBrowse1->resize(width(), browserHeight < 0 ? PrjBrowse1->height() : browserHeight);
  if (pathWidth >= 0) projecttxt->resize(pathWidth, projecttxt->height());
}

}  // namespace serialize
