#pragma once
// The window of the missing-configuration dialog: its list in a list box, a button that saves
// the list, and OK.
#include <QDialog>

#include "controllercore/CfgMissingDlg.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace controller {

class CfgMissingForm : public QDialog, public ui::ModalDialog {
 public:
  explicit CfgMissingForm(CfgMissingDlg& dialog, QWidget* owner = nullptr);

  std::string name() const override { return dialog_.name(); }
  // Centred on the screen; returns when the window closes.
  void runModal(const std::function<void()>& onShown) override;
  bool isShown() const override { return isVisible(); }
  void hide() override { QDialog::hide(); }

  QLabel* Label1;
  QListWidget* ListBox1;
  QPushButton* SaveToFileButton;
  QPushButton* OKBtn;

 private:
  CfgMissingDlg& dialog_;
};

// Declares the controller's windows to the dialog service; a program with windows calls it
// once after making its QApplication.
void declareForms();

}  // namespace controller
