/*
 * Builds two small modal dialogs for the position table: one asks for the name of a new table, the
 * other warns before a click on a row number moves the motors. Their buttons store the outcome in
 * a member and hide the form instead of destroying it, so the caller can read the answer after the
 * modal show returns.
 */
#include "vornmotion/PositionDialogs.h"

#include "Controls.h"
#include "ui/SlotGuard.h"

namespace vornmotion {

using controls::placed;
// The answer starts as the proposed name, which also fills the text box, so pressing Enter at once
// accepts the proposal.
frmTableName::frmTableName(std::string proposal) : ui::Form("frmTableName"), answer(std::move(proposal)) {
  setWindowTitle("Name New Table");
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
  setFixedSize(320, 150);
  Label1 = placed(
      new QLabel("Accept the Auto Generated Name by clicking OK or [Enter].    You may enter a unique Table Name.  "
                 "In either case the name entered my NOT be changed."),
      this, "Label1", {8, 8, 304, 60});
  Label1->setWordWrap(true);
  Text1 = placed(new ui::TextBox, this, "Text1", {8, 74, 304, 22});
  Text1->setMaxLength(20);
  Text1->setText(QString::fromStdString(answer));
  cmdButton = placed(new QPushButton("OK"), this, "cmdButton", {60, 110, 90, 28});
  cmdButton->setDefault(true);
  cmbCancel = placed(new QPushButton("Cancel"), this, "cmbCancel", {170, 110, 90, 28});
  connect(cmdButton, &QPushButton::clicked, this, ui::guarded([this] {
            answer = Text1->text().toStdString();
            hide();
          }));
  connect(cmbCancel, &QPushButton::clicked, this, ui::guarded([this] {
            // TblPosM::newTable compares the answer with this word, ignoring case, and stops
            // without creating a table.
            answer = "Abort";
            hide();
          }));
}

frmAvoidTruble1::frmAvoidTruble1() : ui::Form("frmAvoidTruble1") {
  setWindowTitle("Warning");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
  setFixedSize(360, 170);
  Label1 = placed(new QLabel("You selected the row number (first column).  This will cause the motors to move to the "
                             "coordinates defined by this row.  If you wish to make this the active row choose any "
                             "cell except the the row number cell.  If you wish to move to this location select OK."),
                  this, "Label1", {8, 8, 344, 80});
  Label1->setWordWrap(true);
  chkDontShowit = placed(new QCheckBox("Don't show this message again."), this, "chkDontShowit", {8, 94, 300, 20});
  Command2 = placed(new QPushButton("OK"), this, "Command2", {80, 128, 90, 28});
  cmbCancel = placed(new QPushButton("Cancel"), this, "cmbCancel", {190, 128, 90, 28});
  connect(Command2, &QPushButton::clicked, this, ui::guarded([this] {
            // TblPosM::moveToRow starts the move on exactly this Tag; a different value, such as
            // one left by the close box, counts as a refusal.
            Tag = "Move";
            hide();
          }));
  connect(cmbCancel, &QPushButton::clicked, this, ui::guarded([this] {
            Tag = "Abort";
            hide();
          }));
}

}  // namespace vornmotion
