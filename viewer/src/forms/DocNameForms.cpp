/*
 * Builds two modal dialogs and runs each through a static function that creates the form, fills in
 * the caller's texts, shows it and reads the answer. The buttons merely record the outcome and
 * hide the form, so its fields can still be read before the function unloads it. The dialogs
 * differ in how they treat the close box: the first refuses it until a button has been pressed,
 * while the second accepts it as Cancel.
 */
#include "DocNameForms.h"

#include <QLabel>

#include <QPointer>

#include "ui/Forms.h"
#include "ui/SlotGuard.h"
#include "ui/Twips.h"

namespace viewer {
namespace {

// A child placed in twips: left, top, width, height.
template <class W>
W* placed(W* widget, int left, int top, int width, int height) {
  widget->setGeometry(ui::twipsToPixels(left), ui::twipsToPixels(top), ui::twipsToPixels(width),
                      ui::twipsToPixels(height));
  return widget;
}

QLabel* rightAligned(QLabel* label) {
  label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return label;
}

}  // namespace

// done_ records that a button was pressed and cancelled_ which one. queryUnload depends on done_,
// so a button handler has to set it.
DocNameForm::DocNameForm() : ui::Form("frmDocName") {
  setWindowTitle("Enter Document Name");
  resize(4680, 3195);
  placed(rightAligned(new QLabel("Document Name:", this)), 405, 405, 1365, 195)->setObjectName("Label1");
  name_ = placed(new QLineEdit(this), 1890, 360, 2670, 330);
  name_->setObjectName("DocNametxt");
  placed(rightAligned(new QLabel("Document Description:", this)), 90, 810, 1680, 195)->setObjectName("Label2");
  description_ = placed(new QPlainTextEdit(this), 1890, 765, 2670, 1095);
  description_->setObjectName("DocDescTxt");
  cancel_ = placed(new QPushButton("&Cancel", this), 1665, 2070, 825, 780);
  cancel_->setObjectName("CancelBtn");
  ok_ = placed(new QPushButton("&OK", this), 2520, 2070, 825, 780);
  ok_->setObjectName("OKBtn");
  connect(ok_, &QPushButton::clicked, this, ui::guarded([this] {
            done_ = true;
            hide();
          }));
  connect(cancel_, &QPushButton::clicked, this, ui::guarded([this] {
            cancelled_ = done_ = true;
            hide();
          }));
}

// Vetoes an unload until done_ is set, which makes the close box ask for one of the buttons
// instead.
void DocNameForm::queryUnload(bool& cancel) {
  if (done_) return;
  ui::msgBox("Please use the OK or Cancel buttons.");
  cancel = true;
}

bool DocNameForm::GetDocName(std::string& name, std::string& description, QWidget* owner) {
  auto* form = new DocNameForm;
  if (!name.empty()) form->name_->setText(QString::fromStdString(name));
  if (!description.empty()) form->description_->setPlainText(QString::fromStdString(description));
  // The Dialog flag is passed along with the parent because a plain setParent would turn the form
  // into a child widget inside the owner.
  if (owner) form->setParent(owner, Qt::Dialog);
  form->place({});
  ui::dialogs().showModal(*form);
  // A service that returns without either button (a headless one) counts as Cancel.
  if (!form->done_) form->cancelled_ = form->done_ = true;
  // Both texts are handed back even after Cancel, so callers must look at the result before using
  // them. They are read before unload, while the fields still exist.
  name = form->name_->text().toStdString();
  description = form->description_->toPlainText().toStdString();
  const bool confirmed = !form->cancelled_;
  form->unload();
  return confirmed;
}

GetEdocNameForm::GetEdocNameForm() : ui::Form("frmGetEdocName") {
  setWindowTitle("Save As");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  resize(3915, 1965);
  placed(new QLabel("Data Reduction (Analysis) Name:", this), 360, 120, 3135, 255)->setObjectName("Label1");
  name_ = placed(new QLineEdit(this), 240, 480, 3255, 375);
  name_->setObjectName("EdtName");
  ok_ = placed(new QPushButton("OK", this), 240, 1080, 1455, 495);
  ok_->setObjectName("BtnOk");
  // As the default button, OK answers the Enter key.
  ok_->setDefault(true);
  cancel_ = placed(new QPushButton("Cancel", this), 2040, 1080, 1455, 495);
  cancel_->setObjectName("BtnCancel");
  connect(ok_, &QPushButton::clicked, this, ui::guarded([this] {
            // An empty name keeps the dialog open. The text is not trimmed, so a name made of
            // blanks passes.
            if (name_->text().isEmpty()) {
              ui::msgBox("Please enter a name, or cancel", ui::vbExclamation, windowTitle().toStdString());
              return;
            }
            cancelled_ = false;
            hide();
          }));
  connect(cancel_, &QPushButton::clicked, this, ui::guarded([this] {
            cancelled_ = true;
            hide();
          }));
}

bool GetEdocNameForm::GetEdocName(std::string& name, QWidget* owner) {
  auto* form = new GetEdocNameForm;
  form->name_->setText(QString::fromStdString(name));
  form->name_->selectAll();
  // Starts as cancelled, so that nothing but the OK handler can confirm.
  form->cancelled_ = true;
  if (owner) form->setParent(owner, Qt::Dialog);
  form->place({});
  // The QPointer turns null if the form is destroyed while it is shown, so the test after
  // showModal does not touch a dead object. The lookup by name also covers a form that is no
  // longer registered.
  QPointer<GetEdocNameForm> shown(form);
  ui::dialogs().showModal(*form);
  // Closed by its close box: the form has unloaded itself, which counts as Cancel.
  if (!shown || !ui::Forms::instance().find("frmGetEdocName")) return false;
  const bool confirmed = !form->cancelled_;
  if (confirmed) name = form->name_->text().toStdString();
  form->unload();
  return confirmed;
}

}  // namespace viewer
