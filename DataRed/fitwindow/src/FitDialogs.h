#pragma once
// The small modal dialogs of the peak fit, shown through the dialog service. Their users fill
// them, show them and read them afterwards.
#include <string>
#include <vector>

#include "spectrelcore/PeakModel.h"
#include "ui/ModalForm.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTreeWidget;

namespace spectrel::fitwindow {

using ui::mrCancel;
using ui::mrNo;
using ui::mrNone;
using ui::mrOK;
using ui::mrYes;

// A dialog of the peak fit at its design size.
class ModalForm : public ui::ModalForm {
 public:
  ModalForm(QWidget* owner, const char* name, const char* caption, int clientWidth, int clientHeight);
};

class TDlgConstraints : public ModalForm {
 public:
  explicit TDlgConstraints(QWidget* owner);

  QGroupBox* GBConstraints;
  QComboBox* CBMasterPeak;
  QComboBox* CBMasterParam;
  QRadioButton* RBInterval;
  QLineEdit* EditInterval;
  QRadioButton* RBRatio;
  QLineEdit* EditRatio;
};

class TDialogDeletePeak : public ModalForm {
 public:
  TDialogDeletePeak();

  QTreeWidget* TreeView1;
};

// Fills the tree with the peak and, per parameter, the parameters of other peaks that follow it.
void FillDependents(const PKFIT::Peak& peak, QTreeWidget& tree);
// Asks before a peak with dependents is deleted; true only for "&Yes".
bool ConfirmDeleteWithDependents(const PKFIT::Peak& peak);

class TDlgPeakName : public ModalForm {
 public:
  TDlgPeakName(QWidget* owner, const std::string& name, double mean);

  QLabel* Label1;
  QLineEdit* Edit1;
};

class TOKBottomDlg : public ModalForm {
 public:
  TOKBottomDlg();

  QPlainTextEdit* Memo1;
};

}  // namespace spectrel::fitwindow
