/*
 * Lays out the table's window by hand: the tool band runs across the top and the book takes the
 * height left under it. The constructor creates the controls, fills the band and the pop-up, and
 * then connects their signals. What the user picks or types ends in a call on the table object or
 * its cell editing, so no table data is kept here.
 */
#include "ComptblWindow.h"

#include <QCursor>
#include <QResizeEvent>
#include <QTimer>

#include "ComptblObject.h"
#include "ui/SlotGuard.h"

namespace viewer::comptbl {

ComptblWindow::ComptblWindow(ComptblObject& table, sheet::Book& book)
    : ActiveBar1(new ui::ToolBands(this)),
      comptable(new sheet::SheetView(book, this)),
      Pop1(new ui::PopupMenu(this)),
      table_(table) {
  addBands();
  // A choice reaches CellEditing::popup as an int and not as its text, so check that method before
  // changing this list.
  for (const char* item : {"Delete", "ReCalc", "Save Layout"}) Pop1->addItem(item);
  QObject::connect(Pop1, &ui::PopupMenu::chosen, this, ui::guarded([this](int item) { table_.editing().popup(item); }));
  QObject::connect(ActiveBar1, &ui::ToolBands::click, this, ui::guarded([this](ui::Tool* tool) { toolClicked(tool); }));
  // A band that changes its height must move the book as well. The handler never reads its event,
  // so null will do.
  QObject::connect(ActiveBar1, &ui::ToolBands::relaidOut, this, [this] { resizeEvent(nullptr); });
  resize(640, 320);
}

void ComptblWindow::addBands() {
  // Made before the menu band, whose "mnuFile" tool takes it as its sub-band.
  ui::Band* file = ActiveBar1->addBand("MnuFile", "File", ui::BandType::Popup);
  file->addTool("mnuPrintPreview", ui::ToolKind::Button, "Print Preview")->setTip("Print preview current file");
  file->addTool("printsetup", ui::ToolKind::Button, "Print Setup...")->setTip("Set up printer properties");
  file->addTool("SaveAs", ui::ToolKind::Button, "Sa&ve All")->setTip("Saves all open files");
  ui::Band* menu = ActiveBar1->addBand("MnuComp", "Composition Menu");
  menu->addTool("mnuFile", ui::ToolKind::Button, "&File")->setSubBand(file);
  menu->addTool("mnuShiftLabel", ui::ToolKind::Label, "Shift")
      ->setTip("Enter a shift that will be applied to all spectra in Region List");
  ui::Tool* shift = menu->addTool("mnuShift", ui::ToolKind::Text, "Shift");
  shift->setTip("Enter shift that will be applied to all spectra in Spectrum List.");
  // The shift applies when its entry is completed, so a lone "-" is kept while typing.
  QObject::connect(shift->edit(), &QLineEdit::editingFinished, this, ui::guarded([this, shift] {
                     // shiftEntered takes no text, so the table has to hold the new one before the
                     // call.
                     table_.takeShiftText(shift->text().toStdString());
                     table_.editing().shiftEntered();
                   }));
  ActiveBar1->recalcLayout();
}

// Finds the box by the two names given in addBands; renaming either there breaks this lookup.
ui::Tool* ComptblWindow::shiftBox() const { return ActiveBar1->band("MnuComp")->tool("mnuShift"); }

// Compares names without regard to case; a tool that matches none of the three, such as "mnuFile",
// does nothing here.
void ComptblWindow::toolClicked(ui::Tool* tool) {
  const QString name = tool->name();
  if (name.compare("mnuPrintPreview", Qt::CaseInsensitive) == 0) table_.printPreview();
  if (name.compare("printsetup", Qt::CaseInsensitive) == 0) table_.printSetup();
  if (name.compare("SaveAs", Qt::CaseInsensitive) == 0) table_.saveAs();
}

void ComptblWindow::showPopup() { Pop1->showAt(this, -1, -1); }

void ComptblWindow::focusBook() { comptable->cellArea()->setFocus(); }

// The window is the timer's context, so a call still pending when it is destroyed is dropped.
void ComptblWindow::activateBook() {
  // After the window system has activated a window shown meanwhile.
  QTimer::singleShot(0, this, [this] {
    activateWindow();
    focusBook();
  });
}

void ComptblWindow::resizeEvent(QResizeEvent*) {
  const int top = ActiveBar1->sizeHint().height();
  ActiveBar1->setGeometry(0, 0, width(), top);
  // A window of height 20 under a band of 30 gives the book height 0 instead of -10.
  comptable->setGeometry(0, top, width(), std::max(0, height() - top));
}

}  // namespace viewer::comptbl
