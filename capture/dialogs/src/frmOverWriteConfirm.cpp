/*
 * Warns that an experiment is about to be overwritten and lets the user edit its name or cancel.
 * The choice goes into GFlag and the form is hidden, not destroyed, so the caller can still read
 * GFlag and the NewExp text afterwards.
 */
#include "vorndialogs/frmOverWriteConfirm.h"

#include "Controls.h"
#include "ui/DialogService.h"

namespace vorndialogs {

frmOverWriteConfirm::frmOverWriteConfirm() : ui::Form("frmOverWriteConfirm") {
  using namespace controls;
  setWindowTitle("You are about to over write an experiment!");
  // CustomizeWindowHint without a close button hint leaves the title bar without one, which steers
  // the user to the two buttons.
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
  setFixedSize(460, 200);
  Label1 = label(this, "Label1",
                 "You are about to over write an experiment taken earlier.  You may either change the experiment name "
                 "or cancel the operation.  Contine will overwrite.",
                 {8, 8, 444, 80});
  Label1->setWordWrap(true);
  QFont font("Arial");
  font.setPointSize(12);
  font.setBold(true);
  Label1->setFont(font);
  Label2 = label(this, "Label2", "Experiment Name:", {8, 104, 130, 20});
  NewExp = textBox(this, "NewExp", {140, 102, 310, 22});
  Projecttxt = textBox(this, "Projecttxt", {140, 130, 310, 22});
  Projecttxt->hide();
  CancelBtn = button(this, "CancelBtn", "&Cancel", {260, 162, 90, 28});
  UseNewBtn = button(this, "UseNewBtn", "&Continue", {360, 162, 90, 28});

  connect(CancelBtn, &QPushButton::clicked, this, [this] {
    GFlag = kCancel;
    hide();
  });
  connect(UseNewBtn, &QPushButton::clicked, this, [this] { useNew(); });
}

void frmOverWriteConfirm::useNew() {
  // An empty name keeps the form open and GFlag as it was. An unchanged name is accepted, which is
  // how an overwrite is confirmed.
  if (NewExp->text().isEmpty()) {
    ui::msgBox("You must enter an experiment name before using this button.", ui::vbOKOnly);
    return;
  }
  GFlag = kUseNew;
  hide();
}

}  // namespace vorndialogs
