#pragma once
// A dialog shown modally through the dialog service, known there by its object name; closing it
// gives Cancel.
#include <QDialog>
#include <string>

#include "ui/DialogService.h"

namespace ui {

// Modal results, with the toolkit's numbers.
enum ModalResult { mrNone = 0, mrOK = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

class ModalForm : public QDialog, public ModalDialog {
 public:
  ModalForm(QWidget* owner, const char* name, const char* caption);

  // Shows the dialog through the service and returns its modal result.
  int ShowModal();
  std::string name() const override { return objectName().toStdString(); }
  void runModal(const std::function<void()>& onShown) override;
  bool isShown() const override { return isVisible(); }
  void hide() override { QDialog::hide(); }
  void reject() override { done(mrCancel); }
};

}  // namespace ui
