/*
 * Lets the user edit the active cell's format, the defined names, sheet names, protection and page
 * settings of a book in one tabbed dialog. The constructor fills the widgets of each tab from the
 * book, and nothing goes back before Ok. Then accept() copies the book and apply() writes the
 * widgets into it in one pass. A BookError on the way puts the copy's content back and leaves the
 * dialog open, so the edits are taken whole or not at all.
 */
#include "sheet/qt/DesignerDialog.h"

#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QHeaderView>
#include <QTabWidget>
#include <QVBoxLayout>

#include "sheet/qt/SheetPainter.h"

namespace sheet {
namespace {

const char* kNumberFormats[] = {"General",          "0.00",           "#",           "##########",   "##########.000",
                                "############.000", "#########0.0##", "########.00", "########.000", "####.00"};

// Six hex digits, padded with zeros, of a colour whose low byte is red: pure red, 0x0000FF, shows
// as 0000FF and pure blue as FF0000.
QString hex(Colour colour) { return QStringLiteral("%1").arg(colour, 6, 16, QChar('0')).toUpper(); }

// Reads back what hex() wrote. Text that is no hex number, an empty field included, or a value
// over 24 bits throws BookError, which accept() turns into a message.
Colour colourOf(const QLineEdit* edit) {
  bool ok = false;
  uint value = edit->text().toUInt(&ok, 16);
  if (!ok || value > 0xFFFFFF) throw BookError("Invalid colour: " + edit->text().toStdString());
  return value;
}

QCheckBox* checkBox(const QString& text, bool checked) {
  auto* box = new QCheckBox(text);
  box->setChecked(checked);
  return box;
}

QTableWidget* table(const QStringList& headings) {
  auto* t = new QTableWidget(0, static_cast<int>(headings.size()));
  t->setHorizontalHeaderLabels(headings);
  t->horizontalHeader()->setStretchLastSection(true);
  return t;
}

void addRow(QTableWidget* t, const QStringList& cells) {
  int row = t->rowCount();
  t->insertRow(row);
  for (int c = 0; c < cells.size(); ++c) t->setItem(row, c, new QTableWidgetItem(cells[c]));
}

// A table cell without an item reads as empty text. Trimming makes a cell of blanks count as empty
// too, which apply() relies on to skip rows without a name.
QString cellText(const QTableWidget* t, int row, int col) {
  const QTableWidgetItem* item = t->item(row, col);
  return item ? item->text().trimmed() : QString();
}

}  // namespace

DesignerDialog::DesignerDialog(Book& book, QWidget* parent) : QDialog(parent), book_(book) {
  setWindowTitle(QStringLiteral("Worksheet Designer"));
  auto* tabs = new QTabWidget;
  tabs->addTab(formatTab(), QStringLiteral("Format"));
  tabs->addTab(namesTab(), QStringLiteral("Names"));
  tabs->addTab(sheetsTab(), QStringLiteral("Sheets"));
  tabs->addTab(protectionTab(), QStringLiteral("Protection"));
  tabs->addTab(pageTab(), QStringLiteral("Page"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &DesignerDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs);
  layout->addWidget(buttons);
}

// Starts from the format of the active cell, even when a larger block is selected.
QWidget* DesignerDialog::formatTab() {
  const CellFormat& f = book_.cellFormat(book_.row(), book_.col());
  auto* tab = new QWidget;
  auto* form = new QFormLayout(tab);
  format.fontName = new QLineEdit(QString::fromStdString(f.font.name));
  format.fontSize = new QDoubleSpinBox;
  format.fontSize->setRange(1, 409);
  format.fontSize->setValue(f.font.size);
  format.bold = checkBox(QStringLiteral("Bold"), f.font.bold);
  format.italic = checkBox(QStringLiteral("Italic"), f.font.italic);
  format.underline = checkBox(QStringLiteral("Underline"), f.font.underline);
  format.fontColour = new QLineEdit(hex(f.font.colour));
  format.numberFormat = new QComboBox;
  // Editable, so a pattern outside the list can be typed, and the cell's own pattern shows even if
  // the list lacks it.
  format.numberFormat->setEditable(true);
  for (const char* pattern : kNumberFormats) format.numberFormat->addItem(QString::fromLatin1(pattern));
  format.numberFormat->setCurrentText(QString::fromStdString(f.numberFormat));
  // Ticked for a solid fill, pattern 1, and not for the hatched patterns above it.
  format.filled = checkBox(QStringLiteral("Solid fill"), f.fill.pattern == 1);
  format.fillColour = new QLineEdit(hex(f.fill.foreground));
  // The two border boxes start unticked whatever borders the cell has; unticked means that apply()
  // leaves those borders out of the change.
  format.outline = new QCheckBox(QStringLiteral("Outline"));
  format.inner = new QCheckBox(QStringLiteral("Inside"));
  format.locked = checkBox(QStringLiteral("Locked"), f.locked);
  format.hidden = checkBox(QStringLiteral("Hidden"), f.hidden);
  form->addRow(QStringLiteral("Font"), format.fontName);
  form->addRow(QStringLiteral("Size"), format.fontSize);
  form->addRow(format.bold);
  form->addRow(format.italic);
  form->addRow(format.underline);
  form->addRow(QStringLiteral("Colour (RRGGBB as BBGGRR)"), format.fontColour);
  form->addRow(QStringLiteral("Number format"), format.numberFormat);
  form->addRow(format.filled, format.fillColour);
  form->addRow(QStringLiteral("Thin borders"), format.outline);
  form->addRow(QString(), format.inner);
  form->addRow(format.locked);
  form->addRow(format.hidden);
  return tab;
}

QWidget* DesignerDialog::namesTab() {
  names = table({QStringLiteral("Name"), QStringLiteral("Refers to")});
  for (const auto& [key, name] : book_.definedNames()) {
    auto reference = parseReference(name.text);
    // The name's sheet counts from 0 and sheetName() from 1, so a name with sheet 0 gets the first
    // sheet's name. Text that does not parse as a reference is shown as it stands.
    if (reference && reference->sheet.empty()) reference->sheet = book_.sheetName(name.sheet + 1);
    addRow(names, {QString::fromStdString(name.name),
                   QString::fromStdString(reference ? referenceText(*reference) : name.text)});
  }
  return names;
}

QWidget* DesignerDialog::sheetsTab() {
  sheets = table({QStringLiteral("Sheet")});
  // Row i - 1 of the table holds sheet i. apply() finds the sheet by its row again, so the rows
  // must stay in this order.
  for (int i = 1; i <= book_.numSheets(); ++i) addRow(sheets, {QString::fromStdString(book_.sheetName(i))});
  return sheets;
}

QWidget* DesignerDialog::protectionTab() {
  auto* tab = new QWidget;
  auto* layout = new QVBoxLayout(tab);
  sheetProtected = checkBox(QStringLiteral("Protect this sheet"), book_.sheetProtected());
  bookProtected = checkBox(QStringLiteral("Protect the workbook"), book_.bookProtected());
  layout->addWidget(sheetProtected);
  layout->addWidget(bookProtected);
  layout->addStretch();
  return tab;
}

QWidget* DesignerDialog::pageTab() {
  const PrintSettings& p = book_.printSettings();
  auto* tab = new QWidget;
  auto* form = new QFormLayout(tab);
  page.header = new QLineEdit(QString::fromStdString(p.header));
  page.footer = new QLineEdit(QString::fromStdString(p.footer));
  page.headings = checkBox(QStringLiteral("Row and column headings"), p.headings);
  page.gridLines = checkBox(QStringLiteral("Grid lines"), p.gridLines);
  page.landscape = checkBox(QStringLiteral("Landscape"), p.landscape);
  page.fitToPage = checkBox(QStringLiteral("Fit to page"), p.fitToPage);
  page.scale = new QSpinBox;
  page.scale->setRange(10, 400);
  page.scale->setValue(p.scale);
  form->addRow(QStringLiteral("Header"), page.header);
  form->addRow(QStringLiteral("Footer"), page.footer);
  form->addRow(page.headings);
  form->addRow(page.gridLines);
  form->addRow(page.landscape);
  form->addRow(page.fitToPage);
  form->addRow(QStringLiteral("Scale %"), page.scale);
  return tab;
}

void DesignerDialog::accept() {
  // The copy must be taken before apply(), which changes the book step by step and can throw after
  // some steps are done.
  Book before = book_;
  try {
    apply();
    // Reached when apply() has gone through; after a BookError the dialog stays open with what the
    // user typed.
    QDialog::accept();
  } catch (const BookError& e) {
    book_.takeContentOf(std::move(before));
    ui::msgBox(e.what(), ui::vbExclamation, name());
  }
}

// Writes the format first, then sheet names, defined names, protection and page settings. It does
// not undo anything itself when it throws; that is left to accept().
void DesignerDialog::apply() {
  FormatChange change;
  change.font = Font{format.fontName->text().toStdString(),
                     format.fontSize->value(),
                     format.bold->isChecked(),
                     format.italic->isChecked(),
                     format.underline->isChecked(),
                     colourOf(format.fontColour)};
  change.numberFormat = format.numberFormat->currentText().toStdString();
  // Pattern 1 is painted with its foreground alone. The fill colour is read when the box is
  // ticked, so unreadable text in an unused field raises no error.
  change.fill = format.filled->isChecked() ? Fill{1, colourOf(format.fillColour), 0xFFFFFF} : Fill{};
  if (format.outline->isChecked())
    change.left = change.right = change.top = change.bottom = Border{BorderStyle::Thin, 0};
  if (format.inner->isChecked()) change.innerHorizontal = change.innerVertical = Border{BorderStyle::Thin, 0};
  change.locked = format.locked->isChecked();
  change.hidden = format.hidden->isChecked();
  book_.applyFormat(change);

  for (int row = 0; row < sheets->rowCount(); ++row)
    if (row < book_.numSheets()) book_.setSheetName(row + 1, cellText(sheets, row, 0).toStdString());
  QStringList kept;
  for (int row = 0; row < names->rowCount(); ++row) {
    QString name = cellText(names, row, 0);
    // A row whose name was emptied is not added to kept, so the name that stood there is deleted
    // below.
    if (name.isEmpty()) continue;
    book_.setDefinedName(name.toStdString(), cellText(names, row, 1).toStdString());
    // Upper case, because kept is compared below with the keys of definedNames().
    kept << name.toUpper();
  }
  // Names in the book but not in the table go: changing Total to Sum in the table sets Sum above
  // and deletes Total here. They are gathered first, because deleting inside the loop would change
  // the container being walked.
  QStringList gone;
  for (const auto& [key, name] : book_.definedNames())
    if (!kept.contains(QString::fromStdString(key))) gone << QString::fromStdString(name.name);
  for (const QString& name : gone) book_.deleteDefinedName(name.toStdString());

  book_.setSheetProtected(sheetProtected->isChecked());
  book_.setBookProtected(bookProtected->isChecked());
  PrintSettings& p = book_.printSettings();
  p.header = page.header->text().toStdString();
  p.footer = page.footer->text().toStdString();
  p.headings = page.headings->isChecked();
  p.gridLines = page.gridLines->isChecked();
  p.landscape = page.landscape->isChecked();
  p.fitToPage = page.fitToPage->isChecked();
  p.scale = page.scale->value();
}

// Shows the dialog and returns once it is closed. open() does not block, so onShown runs with the
// dialog on screen and may already close it.
void DesignerDialog::runModal(const std::function<void()>& onShown) {
  QEventLoop loop;
  connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
  open();
  if (onShown) onShown();
  // If onShown has closed the dialog, finished came before the loop ran and its quit() had no
  // effect; starting the loop now would wait without end.
  if (isVisible()) loop.exec();
}

void launchDesigner(Book& book) {
  DesignerDialog dialog(book);
  ui::showModal(dialog);
}

}  // namespace sheet
