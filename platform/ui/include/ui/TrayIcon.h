#pragma once
// An icon in the notification area with a tip, a pop-up menu and a list of images of
// which one shows; a click and a double click reach its signals.
#include <QIcon>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

namespace ui {

class TrayIcon : public QObject {
  Q_OBJECT
 public:
  TrayIcon(QList<QIcon> images, QMenu* popup, QObject* parent = nullptr);

  void setTip(const QString& tip);
  QString tip() const { return icon_.toolTip(); }
  // An index outside the list keeps the image shown.
  void setImageIndex(int index);
  int imageIndex() const { return imageIndex_; }
  // False when the desktop has no notification area; the icon then stays hidden.
  bool show();
  bool isVisible() const { return icon_.isVisible(); }
  QMenu* popup() const { return icon_.contextMenu(); }

 public slots:
  void activate(QSystemTrayIcon::ActivationReason reason);

 signals:
  void clicked();
  void doubleClicked();

 private:
  QSystemTrayIcon icon_;
  QList<QIcon> images_;
  int imageIndex_ = -1;
};

}  // namespace ui
