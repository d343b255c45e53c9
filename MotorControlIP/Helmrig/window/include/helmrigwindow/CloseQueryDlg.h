#pragma once
// "Close Confirmation Dialog": ends the joystick program or only hides it.
#include "ui/ModalForm.h"

class QLabel;
class QPushButton;

namespace helmrig {

class TCloseQueryDlg : public ui::ModalForm {
 public:
  explicit TCloseQueryDlg(QWidget* owner);

  QLabel* Title;
  QLabel* Text;
  // "Hide" answers No, "Close" (and the close box) Cancel.
  QPushButton* OKBtn;
  QPushButton* CancelBtn;
};

}  // namespace helmrig
