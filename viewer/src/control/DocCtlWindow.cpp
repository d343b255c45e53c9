/*
 * Builds the control's window: four name boxes with labels, a frame with the region list, and the
 * view of the scan list's sheet. Positions are given in twips and turned into pixels on placing.
 * The constructor sets everything once and widens the labels if their text needs it; after that
 * only the scan list follows the window, laid out again on each resize. An event filter on some of
 * the boxes selects their text on focus.
 */
#include "DocCtlWindow.h"

#include <QEvent>
#include <algorithm>

#include "ui/Twips.h"

namespace viewer {
namespace {

void place(QWidget* widget, int left, int top, int width, int height) {
  widget->setGeometry(ui::twipsToPixels(left), ui::twipsToPixels(top), ui::twipsToPixels(width),
                      ui::twipsToPixels(height));
}

}  // namespace

DocCtlWindow::DocCtlWindow(ui::grid::Sheet& sheet) {
  resize(ui::twipsToPixels(kDesignWidth), ui::twipsToPixels(kDesignHeight));
  QLabel* projLabel = label("Proj Name:", 60, 135, 840, 255, true, this);
  projLabel->setObjectName("PnameLabel");
  ProjNameTxt = textBox(900, 120, 35, "Project from which data was loaded.");
  ProjNameTxt->setObjectName("ProjNameTxt");
  QLabel* expLabel = label("Exp Name:", 60, 435, 840, 255, true, this);
  expLabel->setObjectName("Label2");
  ExpNameTxt = textBox(900, 420, 35, "Experiment from which data was loaded");
  ExpNameTxt->setObjectName("ExpNameTxt");
  QLabel* descLabel = label("Exp Desc:", 120, 720, 735, 255, false, this);
  descLabel->setObjectName("lblExpDesc");
  ExpDescTxt = textBox(900, 720, 0, nullptr);
  ExpDescTxt->setObjectName("ExpDescTxt");
  QLabel* analysisLabel = label("Analysis:", 0, 1035, 735, 255, true, this);
  analysisLabel->setObjectName("Label1");
  AnalysisNameTxt = textBox(900, 1020, 35, "Name associated with this set of reduced data");
  AnalysisNameTxt->setObjectName("AnalysisNameTxt");

  Frame1 = new QGroupBox(this);
  Frame1->setObjectName("Frame1");
  place(Frame1, 4000, 0, 1995, 1350);
  const char* names[] = {"Label7", "Label6", "Label3", "Label4", "Label5"};
  const char* texts[] = {"Region:", "Scn-Sec:", "Spot:", "Res:", "eV/Stp:"};
  const int tops[] = {150, 370, 600, 835, 1070};
  // These labels have the frame as parent, so their positions count from the frame's corner.
  for (int i = 0; i < 5; ++i) label(texts[i], 50, tops[i], 660, 220, false, Frame1)->setObjectName(names[i]);
  fpList1 = new QListWidget(Frame1);
  fpList1->setObjectName("fpList1");
  place(fpList1, 720, 120, 1215, 1200);

  // Comes after the boxes and the frame exist, because it moves them.
  fitNameLabels({projLabel, expLabel, descLabel, analysisLabel});

  // The view works on the sheet owned by DocCtlObject, which declares the sheet before the window,
  // so the view is destroyed first.
  Scanlist = new ui::grid::SheetView(sheet, this);
  Scanlist->setObjectName("Scanlist");
  place(Scanlist, 60, 1440, 8895, 2745);

  // The first three boxes select their whole text when they get the focus.
  for (ui::TextBox* box : {ProjNameTxt, ExpNameTxt, ExpDescTxt}) box->installEventFilter(this);
}

QLabel* DocCtlWindow::label(const char* text, int left, int top, int width, int height, bool rightAligned,
                            QWidget* parent) {
  auto* shown = new QLabel(QString::fromUtf8(text), parent);
  if (rightAligned) shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  place(shown, left, top, width, height);
  return shown;
}

// The largest shortfall is applied to all labels so that they stay aligned. If one label lacks 14
// pixels and another 5, all grow by 14 and the boxes and frame move 14 to the right. If every text
// fits, nothing moves.
void DocCtlWindow::fitNameLabels(const std::vector<QLabel*>& labels) {
  int grown = 0;
  for (QLabel* shown : labels) grown = std::max(grown, shown->sizeHint().width() - shown->width());
  if (grown <= 0) return;
  for (QLabel* shown : labels) shown->resize(shown->width() + grown, shown->height());
  for (QWidget* beside : std::initializer_list<QWidget*>{ProjNameTxt, ExpNameTxt, ExpDescTxt, AnalysisNameTxt, Frame1})
    beside->move(beside->x() + grown, beside->y());
}

ui::TextBox* DocCtlWindow::textBox(int left, int top, int maxLength, const char* tip) {
  auto* box = new ui::TextBox(this);
  box->setMaxLength(maxLength);
  if (tip) box->setToolTip(QString::fromUtf8(tip));
  place(box, left, top, 3000, 285);
  return box;
}

void DocCtlWindow::arrange() {
  const int analysisTop = 1020, analysisHeight = 285;
  scanListTop_ = analysisTop + analysisHeight + 50;
  // The list starts at 1020 + 285 + 50 = 1355 twips and ends 5 above the lower edge, so a window
  // 4000 high gives it 2640. If the window is too low the result is negative, and the last usable
  // height is kept.
  const int height = ui::pixelsToTwips(this->height()) - scanListTop_ - 5;
  if (height >= 0) scanListHeight_ = height;
  place(Scanlist, 0, scanListTop_, 8895, scanListHeight_);
}

void DocCtlWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange();
}

// The event is only observed, then passed on, so the box still gets its focus in the normal way.
bool DocCtlWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn)
    if (auto* box = qobject_cast<QLineEdit*>(watched)) box->setSelection(0, static_cast<int>(box->text().size()));
  return QWidget::eventFilter(watched, event);
}

}  // namespace viewer
