/*
 * Shows one of a list of images in the system tray with a context menu, and turns activations into
 * clicked and doubleClicked.
 */
#include "ui/TrayIcon.h"

#include <utility>

namespace ui {

TrayIcon::TrayIcon(QList<QIcon> images, QMenu* popup, QObject* parent) : QObject(parent), images_(std::move(images)) {
  icon_.setContextMenu(popup);
  setImageIndex(0);
  connect(&icon_, &QSystemTrayIcon::activated, this, &TrayIcon::activate);
}

void TrayIcon::setTip(const QString& tip) { icon_.setToolTip(tip); }

void TrayIcon::setImageIndex(int index) {
  // An index outside the list keeps the present image, so an empty list sets none.
  if (index < 0 || index >= images_.size()) return;
  imageIndex_ = index;
  icon_.setIcon(images_[index]);
}

bool TrayIcon::show() {
  // False tells the caller that there is no tray to show in.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
  icon_.show();
  return true;
}

void TrayIcon::activate(QSystemTrayIcon::ActivationReason reason) {
  if (reason == QSystemTrayIcon::Trigger) emit clicked();
  if (reason == QSystemTrayIcon::DoubleClick) emit doubleClicked();
}

}  // namespace ui
