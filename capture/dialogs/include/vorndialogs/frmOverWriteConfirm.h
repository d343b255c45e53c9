#pragma once
// "You are about to over write an experiment!": Cancel (GFlag 1), or Continue with the
// experiment name in NewExp (GFlag 2), which must not be empty.
#include <QLabel>
#include <QPushButton>

#include "ui/Form.h"
#include "ui/TextBox.h"

namespace vorndialogs {

class frmOverWriteConfirm final : public ui::Form {
 public:
  static constexpr short kCancel = 1;
  static constexpr short kUseNew = 2;

  frmOverWriteConfirm();

  short GFlag = 0;

  QLabel *Label1, *Label2;
  ui::TextBox *NewExp, *Projecttxt;
  QPushButton *CancelBtn, *UseNewBtn;

 private:
  void useNew();
};

}  // namespace vorndialogs
