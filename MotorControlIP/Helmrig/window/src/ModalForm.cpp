/*
 * Common base of the dialogs: ShowModal() returns the dialog's result, and runModal() queues
 * `onShown` before exec(), so that the callback runs inside the modal event loop.
 */
#include "helmrigwindow/ModalForm.h"

#include "ui/SlotGuard.h"

namespace helmrig {

ModalForm::ModalForm(QWidget* owner, const char* name, const char* caption) : QDialog(owner) {
  setObjectName(name);
  setWindowTitle(caption);
}

int ModalForm::ShowModal() {
  setResult(mrCancel);
  ui::showModal(*this);
  return result();
}

void ModalForm::runModal(const std::function<void()>& onShown) {
  if (onShown)
    QMetaObject::invokeMethod(
        this, [onShown] { ui::runGuarded(onShown); }, Qt::QueuedConnection);
  exec();
}

}  // namespace helmrig
