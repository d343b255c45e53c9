/*
 * Builds and runs the form that asks for the database file of the Scofield table. The constructor
 * lays out the widgets at fixed places and connects the buttons; Load and Cancel record a result
 * and hide the form, while Browse only fills in the file name. The form loads nothing itself: its
 * owner shows it, then reads the result, the path and the check box, and may show it again after a
 * failed load.
 */
#include "xsectasearch/ScfSearchDlg.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>

#include "ui/SlotGuard.h"

namespace {

// Ten rows of three texts, the first row being the heading. The constructor walks exactly 30
// entries, so a row added here needs the grid size and the loop limits changed too. The order of
// the rows is the order in which appendRecords reads the fields.
const char* const kFieldTexts[] = {
    "Field Name", "Type",           "Use",                         //
    "Element",    "String",         "Au 4f7",                      //
    "Atomic",     "floating point", "atomic number,  e.g. 79",     //
    "TipicalEv",  "floating point", "binding energy, e.g. 83.98",  //
    "CrossSec",   "floating point", "9.58",                        //
    "Lbe",        "floating point", "low end of range, e.g. 82",   //
    "Ube",        "floating point", "high end of range, e.g. 88",  //
    "Symol",      "String",         "atomic symbol, e.g. Au",      //
    "Name",       "String",         "element name, e.g. gold",     //
    "Principle",  "boolean",        "true if this is strong line",
};

QLabel* label(QWidget* parent, const char* name, const char* text, QRect place, bool wrap = false) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setObjectName(name);
  l->setWordWrap(wrap);
  // A place of zero width means that the label takes the size of its text and only the corner is
  // used.
  if (place.width() > 0) {
    l->setGeometry(place);
  } else {
    l->adjustSize();
    l->move(place.topLeft());
  }
  return l;
}

QPushButton* button(QWidget* parent, const char* name, const char* text, QRect place) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setObjectName(name);
  b->setGeometry(place);
  return b;
}

}  // namespace

TScofileSearchForm::TScofileSearchForm() : ui::Form("TScofileSearchForm") {
  setWindowTitle("Locate Scofield Table");
  setGeometry(244, 113, 451, 453);
  // The widgets sit at absolute coordinates and would not follow a resize.
  setFixedSize(451, 453);
  QFont big = font();
  big.setPixelSize(13);

  label(this, "Label2", "", {0, 0, 451, 13});
  label(this, "Label1",
        "This program is attempting to locate a scofield table. The table it is looking for should be in a "
        "Microsoft Jet database file (.mdb). The database should have a table named 'Scofield' with the following "
        "fields:",
        {0, 13, 451, 49}, true)
      ->setFont(big);

  StringGrid1 = new QTableWidget(10, 3, this);
  StringGrid1->setObjectName("StringGrid1");
  StringGrid1->setGeometry(0, 62, 451, 211);
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();
  StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid1->setStyleSheet("QTableWidget { background: palette(tool-tip-base); }");
  // Three columns of 150 take 450 of the 451 pixels, so nothing is cut off although the scroll
  // bars are disabled.
  for (int c = 0; c < 3; ++c) StringGrid1->setColumnWidth(c, 150);
  for (int n = 0; n < 30; ++n) {
    auto* item = new QTableWidgetItem(QString::fromUtf8(kFieldTexts[n]));
    if (n < 3) item->setBackground(palette().color(QPalette::Dark));
    // Turns the flat position into row and column: n = 7 goes to row 2, column 1, the type of
    // "Atomic". The table takes ownership of the item.
    StringGrid1->setItem(n / 3, n % 3, item);
  }
  for (int r = 0; r < 10; ++r) StringGrid1->setRowHeight(r, 20);

  label(this, "Label3", "Please indicate where to find the file, or push the 'Cancel' button to accept default values.",
        {0, 273, 451, 32}, true)
      ->setFont(big);
  FileNameEdit = new QLineEdit(this);
  FileNameEdit->setObjectName("FileNameEdit");
  FileNameEdit->setGeometry(3, 312, 337, 21);
  BtnBrowse = button(this, "BtnBrowse", "Browse...", {352, 310, 75, 25});
  label(this, "Label4", "File in edit control will be loaded, unless an error occurs.", {78, 349, 0, 0});
  BtnLoad = button(this, "BtnLoad", "Load table", {352, 343, 75, 25});
  label(this, "Label5", "Use factory provided default values", {173, 381, 0, 0});
  BtnCancel = button(this, "BtnCancel", "Cancel", {352, 375, 75, 25});
  ChkBxHide = new QCheckBox("Next time, don't show this dialog unless error occurs.", this);
  ChkBxHide->setObjectName("ChkBxHide");
  ChkBxHide->setGeometry(8, 405, 337, 17);

  // Each call links one pair, so the calls must follow the chain from first to last widget.
  setTabOrder(StringGrid1, FileNameEdit);
  setTabOrder(FileNameEdit, BtnBrowse);
  setTabOrder(BtnBrowse, BtnLoad);
  setTabOrder(BtnLoad, BtnCancel);
  setTabOrder(BtnCancel, ChkBxHide);

  connect(BtnBrowse, &QPushButton::clicked, this, [this] { ui::runGuarded([this] { BtnBrowseClick(); }); });
  connect(BtnLoad, &QPushButton::clicked, this, [this] { closeWith(mrYes); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { closeWith(mrCancel); });
}

void TScofileSearchForm::setFileName(const std::string& path) { FileNameEdit->setText(QString::fromStdString(path)); }

std::string TScofileSearchForm::fileName() const { return FileNameEdit->text().toStdString(); }

bool TScofileSearchForm::hideNextTime() const { return ChkBxHide->isChecked(); }

void TScofileSearchForm::showEvent(QShowEvent* event) {
  // The same form is shown again after a failed load; without this reset the earlier "Load" would
  // still count as the answer.
  modalResult_ = mrCancel;
  ui::Form::showEvent(event);
}

void TScofileSearchForm::queryUnload(bool& cancel) {
  // Refusing the unload and hiding instead keeps the widgets alive, since the owner reads the path
  // and the check box after the form has closed.
  cancel = true;
  closeWith(mrCancel);
}

void TScofileSearchForm::closeWith(int result) {
  // Set before hiding, so the result is in place by the time the form is seen to be closed.
  modalResult_ = result;
  hide();
}

void TScofileSearchForm::BtnBrowseClick() {
  ui::FileRequest request;
  request.title = "Open Scofield Table";
  request.filter = "jet database (*.mdb)|*.mdb|any file (*.*)|*.*";
  request.fileName = fileName();
  // Covers only files picked in this dialog; a path typed into the edit field is checked by
  // UISearchAndLoad.
  request.mustExist = true;
  if (auto chosen = ui::dialogs().openFile(request)) setFileName(*chosen);
}

ScofileSearchDialog* XsectaMakeSearchForm() {
  // The cast also gives null when there is no application object or one without widgets.
  // makeScofileSearchDialog then falls back to its unseen dialog; otherwise it takes ownership of
  // the form.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
  return new TScofileSearchForm;
}
