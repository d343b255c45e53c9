/*
 * Runs a dialog modally and returns its result; the onShown call is queued before exec, so it runs
 * once the dialog's loop turns.
 */
#include "ui/ModalForm.h"

#include "ui/SlotGuard.h"

namespace ui {

ModalForm::ModalForm(QWidget* owner, const char* name, const char* caption) : QDialog(owner) {
  setObjectName(name);
  setWindowTitle(caption);
}

int ModalForm::ShowModal() {
  setResult(mrCancel);
  showModal(*this);
  return result();
}

void ModalForm::runModal(const std::function<void()>& onShown) {
  if (onShown)
    QMetaObject::invokeMethod(
        this, [onShown] { runGuarded(onShown); }, Qt::QueuedConnection);
  exec();
}

}  // namespace ui
