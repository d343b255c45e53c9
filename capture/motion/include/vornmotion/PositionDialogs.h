#pragma once
// The position table's two small modal dialogs: "Name New Table" (frmTableName) and the move
// confirmation "Warning" (frmAvoidTruble1).
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <string>

#include "ui/Form.h"
#include "ui/TextBox.h"

namespace vornmotion {

// Shows `proposal`; answers the name entered, or "Abort" for Cancel.
class frmTableName final : public ui::Form {
 public:
  explicit frmTableName(std::string proposal);

  QLabel* Label1;
  ui::TextBox* Text1;
  QPushButton *cmdButton, *cmbCancel;
  std::string answer;
};

// Tag "Move" for OK; "Abort" for Cancel and for the close box.
class frmAvoidTruble1 final : public ui::Form {
 public:
  frmAvoidTruble1();

  QLabel* Label1;
  QCheckBox* chkDontShowit;
  QPushButton *Command2, *cmbCancel;
  std::string Tag = "Abort";
};

}  // namespace vornmotion
