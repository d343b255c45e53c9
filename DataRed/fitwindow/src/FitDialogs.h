#pragma once
// The small modal dialogs of the peak fit, shown through the dialog service. Their users fill
// them, show them and read them afterwards.
#include <QDialog>
#include <string>
#include <vector>

#include "spectrelcore/pkfit.h"
#include "ui/DialogService.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTreeWidget;

namespace spectrel::fitwindow {

// Modal results, with the toolkit's numbers.
enum ModalResult { mrNone = 0, mrOK = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// A dialog known to the dialog service by its name. Closing it gives Cancel.
class ModalForm : public QDialog, public ui::ModalDialog {
 public:
  ModalForm(QWidget* owner, const char* name, const char* caption, int clientWidth, int clientHeight);

  // Shows the dialog modally through the service and returns its modal result.
  int ShowModal();
  std::string name() const override { return objectName().toStdString(); }
  void runModal(const std::function<void()>& onShown) override;
  bool isShown() const override { return isVisible(); }
  void hide() override { QDialog::hide(); }
  void reject() override { done(mrCancel); }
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
