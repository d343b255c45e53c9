#pragma once
// A dialog of the joystick program shown modally through the dialog service, known there by its
// object name.
#include <QDialog>
#include <string>

#include "ui/DialogService.h"

namespace helmrig {

// Modal results, with the toolkit's numbers.
enum ModalResult { mrNone = 0, mrOK = 1, mrCancel = 2, mrNo = 7 };

class ModalForm : public QDialog, public ui::ModalDialog {
 public:
  ModalForm(QWidget* owner, const char* name, const char* caption);

  // Shows the dialog through the service; its modal result, Cancel when closed otherwise.
  int ShowModal();
  std::string name() const override { return objectName().toStdString(); }
  void runModal(const std::function<void()>& onShown) override;
  bool isShown() const override { return isVisible(); }
  void hide() override { QDialog::hide(); }
  void reject() override { done(mrCancel); }
};

}  // namespace helmrig
