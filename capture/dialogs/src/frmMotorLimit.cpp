/*
 * Shows a motor limit notice as a modeless form loaded by name, with the text and the choice of
 * whether the user may remove it set on each call. The Remove Message button starts hidden and
 * appears when removal is allowed.
 */
#include "vorndialogs/frmMotorLimit.h"

#include "Controls.h"
#include "ui/Forms.h"

namespace vorndialogs {

frmMotorLimit::frmMotorLimit() : ui::Form("frmMotorLimit") {
  using namespace controls;
  setWindowTitle("Motor Limit Hit!");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  resize(4680, 3345);
  Label1 = label(this, "Label1", "", {12, 8, 279, 160});
  Label1->setWordWrap(true);
  Label1->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  cmdCont = button(this, "cmdCont", "Remove Message", {90, 176, 130, 30});
  cmdCont->hide();
  connect(cmdCont, &QPushButton::clicked, this, [this] {
    cmdCont->hide();
    unload();
  });
}

frmMotorLimit& ShowMotorLimit(const std::string& text, bool removable, QWidget* owner) {
  ui::forms().define("frmMotorLimit", [] { return new frmMotorLimit; });
  auto& dialog = static_cast<frmMotorLimit&>(ui::forms().load("frmMotorLimit"));
  dialog.Label1->setText(QString::fromStdString(text));
  // Set both ways on each call, so a button left visible by a removable notice does not carry over
  // to the next one.
  dialog.cmdCont->setVisible(removable);
  dialog.cmdCont->setEnabled(removable);
  dialog.show(false, owner);
  return dialog;
}

}  // namespace vorndialogs
