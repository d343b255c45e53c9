/*
 * Answers the program's requests for dialogs with Qt widgets. A QtDialogs object installs itself
 * as the current provider for its lifetime, and its methods translate between the callers' style
 * numbers, filters and colours and Qt's own types. The dialogs take the active window as parent.
 * Where the user can cancel, the optional results come back empty, which keeps cancelling apart
 * from an empty answer.
 */
#include "ui/QtDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "fs/MachineRoot.h"
#include "ui/PrintService.h"
#include "ui/WindowFit.h"

namespace ui {
namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// The mask keeps the icon part of the style, so vbYesNo | vbQuestion | vbDefaultButton2 is
// compared as vbQuestion alone.
QMessageBox::Icon icon(int style) {
  switch (style & 0x70) {
    case vbCritical: return QMessageBox::Critical;
    case vbQuestion: return QMessageBox::Question;
    case vbExclamation: return QMessageBox::Warning;
    case vbInformation: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

QMessageBox::StandardButton button(MsgBoxResult result) {
  switch (result) {
    case vbOK: return QMessageBox::Ok;
    case vbCancel: return QMessageBox::Cancel;
    case vbAbort: return QMessageBox::Abort;
    case vbRetry: return QMessageBox::Retry;
    case vbIgnore: return QMessageBox::Ignore;
    case vbYes: return QMessageBox::Yes;
    case vbNo: return QMessageBox::No;
  }
  return QMessageBox::Ok;
}

// The common end of opening and saving; the caller has already set the accept and file modes.
std::optional<std::string> chosenFile(QFileDialog& dialog, const FileRequest& request) {
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setWindowTitle(text(request.title));
  dialog.setNameFilter(qtFileFilter(request.filter));
  dialog.setDefaultSuffix(text(request.defaultExtension));
  if (!request.initialFolder.empty()) dialog.setDirectory(text(request.initialFolder));
  // Selected after the folder is set, because a bare file name is resolved against the dialog's
  // current directory.
  if (!request.fileName.empty()) dialog.selectFile(text(request.fileName));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

// Red sits in the lowest byte, the reverse of the usual RRGGBB order: red 255, green 128, blue 0
// gives 255 + 32768 = 33023.
long colourNumber(const QColor& colour) { return colour.red() | colour.green() << 8 | colour.blue() << 16; }

// The inverse of colourNumber; bits above the third byte are ignored.
QColor qtColour(long number) { return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF); }

// A font, its size among the sizes offered, bold, italic and the effects underline and strikeout.
class FontDialog : public QDialog {
 public:
  // Fills the controls from the initial choice. The object names let a control be found from
  // outside the class.
  FontDialog(const FontChoice& initial, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QApplication::translate("FontDialog", "Font"));
    name_->setObjectName("name");
    name_->setCurrentFont(QFont(text(initial.name)));
    size_->setObjectName("size");
    for (int size = kMinFontSize; size <= kMaxFontSize; ++size) size_->addItem(QString::number(size), size);
    // The list holds every size from the smallest up in steps of one, so size minus kMinFontSize
    // is the index. A size out of range selects the nearest end instead of nothing.
    size_->setCurrentIndex(std::clamp(initial.size, kMinFontSize, kMaxFontSize) - kMinFontSize);
    bold_->setObjectName("bold");
    bold_->setChecked(initial.bold);
    italic_->setObjectName("italic");
    italic_->setChecked(initial.italic);
    underline_->setObjectName("underline");
    underline_->setChecked(initial.underline);
    strikeout_->setObjectName("strikeout");
    strikeout_->setChecked(initial.strikeout);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QFormLayout(this);
    layout->addRow(QApplication::translate("FontDialog", "Font:"), name_);
    layout->addRow(QApplication::translate("FontDialog", "Size:"), size_);
    layout->addRow(bold_);
    layout->addRow(italic_);
    layout->addRow(underline_);
    layout->addRow(strikeout_);
    layout->addRow(buttons);
  }

  FontChoice choice() const {
    return FontChoice{name_->currentFont().family().toStdString(),
                      size_->currentData().toInt(),
                      bold_->isChecked(),
                      italic_->isChecked(),
                      underline_->isChecked(),
                      strikeout_->isChecked()};
  }

 private:
  // These initialisers run before the constructor's body, which can therefore use the controls at
  // once; the dialog is their parent and deletes them.
  QFontComboBox* name_ = new QFontComboBox(this);
  QComboBox* size_ = new QComboBox(this);
  QCheckBox* bold_ = new QCheckBox(QApplication::translate("FontDialog", "Bold"), this);
  QCheckBox* italic_ = new QCheckBox(QApplication::translate("FontDialog", "Italic"), this);
  QCheckBox* underline_ = new QCheckBox(QApplication::translate("FontDialog", "Underline"), this);
  QCheckBox* strikeout_ = new QCheckBox(QApplication::translate("FontDialog", "Strikeout"), this);
};

// The owner's client area on the screen: a main window's without its menu, tool and status bars.
QRect clientArea(const QWidget& owner) {
  const auto* main = qobject_cast<const QMainWindow*>(&owner);
  const QWidget* client = main && main->centralWidget() ? main->centralWidget() : &owner;
  return QRect(client->mapToGlobal(QPoint(0, 0)), client->size());
}

// A box over the middle of its owner's client area, wholly on the screen.
void centreOnOwner(QMessageBox& box) {
  const QWidget* owner = box.parentWidget();
  if (!owner) return;
  box.setWindowModality(Qt::ApplicationModal);
  box.show();
  QRect frame = box.frameGeometry();
  frame.moveCenter(clientArea(*owner->window()).center());
  box.move(frame.topLeft());
  keepOnScreen(box);
}

}  // namespace

// Turns pairs of label and patterns, split by bars, into Qt's form: "Text|*.txt;*.log" becomes
// "Text (*.txt *.log)". A filter without a bar passes through unchanged, and a last label without
// patterns is dropped.
QString qtFileFilter(const std::string& filter) {
  const QStringList parts = text(filter).split('|');
  if (parts.size() == 1) return parts.front();
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString patterns = "(" + QString(parts[i + 1]).replace(';', ' ') + ")";
    // A label that already shows its patterns, such as "PDF files (*.pdf)", is kept, or they would
    // appear twice.
    filters << (parts[i].contains(patterns) ? parts[i] : parts[i] + " " + patterns);
  }
  return filters.join(";;");
}

// The provider in place before is remembered and put back by the destructor, so nested objects
// must be destroyed in reverse order of creation.
QtDialogs::QtDialogs() : previous_(setDialogs(this)) {}

QtDialogs::~QtDialogs() { setDialogs(previous_); }

// The style decides the icon, the buttons and the default button, and the clicked button is mapped
// back through the same list of results.
MsgBoxResult QtDialogs::msgBox(const std::string& prompt, int style, const std::string& title) {
  QMessageBox box(icon(style), text(title), text(prompt), QMessageBox::NoButton, QApplication::activeWindow());
  for (MsgBoxResult result : msgBoxButtons(style)) box.addButton(button(result));
  box.setDefaultButton(button(msgBoxDefault(style)));
  centreOnOwner(box);
  // The box may already be visible after the centring; exec then just waits for the answer.
  const auto clicked = static_cast<QMessageBox::StandardButton>(box.exec());
  for (MsgBoxResult result : msgBoxButtons(style))
    if (button(result) == clicked) return result;
  return msgBoxButtons(style).size() == 1 ? vbOK : vbCancel;  // closed by Escape
}

// Cancelling gives no value, while OK on an empty field gives an empty string.
std::optional<std::string> QtDialogs::inputBox(const std::string& prompt, const std::string& title,
                                               const std::string& defaultText) {
  bool ok = false;
  const QString answer = QInputDialog::getText(QApplication::activeWindow(), text(title), text(prompt),
                                               QLineEdit::Normal, text(defaultText), &ok);
  if (!ok) return std::nullopt;
  return answer.toStdString();
}

void QtDialogs::beep() { QApplication::beep(); }

void QtDialogs::showModal(ModalDialog& dialog) {
  // When no view is made for the dialog, the dialog runs itself.
  const auto view = makeFormView(dialog);
  (view ? *view : dialog).runModal({});
}

std::optional<std::string> QtDialogs::openFile(const FileRequest& request) {
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  return chosenFile(dialog, request);
}

std::optional<std::string> QtDialogs::saveFile(const FileRequest& request) {
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // The option is a negative one, hence the inversion: a caller that does not want the prompt, as
  // PrintService does, can ask about replacing a file itself.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
  return chosenFile(dialog, request);
}

std::optional<long> QtDialogs::chooseColour(long initial) {
  const QColor colour =
      QColorDialog::getColor(qtColour(initial), QApplication::activeWindow(), {}, QColorDialog::DontUseNativeDialog);
  // The colour dialog reports cancelling as an invalid colour.
  if (!colour.isValid()) return std::nullopt;
  return colourNumber(colour);
}

std::optional<FontChoice> QtDialogs::chooseFont(const FontChoice& initial) {
  FontDialog dialog(initial, QApplication::activeWindow());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.choice();
}

// Exactly one way of printing is returned: for PDF output the file name is filled in and the
// printer name left empty, otherwise the reverse.
std::optional<PrintTarget> QtDialogs::setUpPrinter() {
  QPrinter printer;
  // Without printers the dialog offers the PDF file alone; it starts in the data folder.
  if (!hasPrinter()) printer.setOutputFileName(QString::fromStdString((fs::dataFolder() / "Print.pdf").string()));
  QPrintDialog dialog(&printer, QApplication::activeWindow());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  if (printer.outputFormat() == QPrinter::PdfFormat) return PrintTarget{{}, printer.outputFileName().toStdString()};
  return PrintTarget{printer.printerName().toStdString(), {}};
}

// The offscreen platform counts as no display even when a display variable is set. For those
// variables their presence is enough, whatever they contain.
bool hasDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && std::strcmp(platform, "offscreen") == 0) return false;
  return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

}  // namespace ui
