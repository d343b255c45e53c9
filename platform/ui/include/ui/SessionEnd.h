#pragma once
// Remembers that the desktop asked whether its session may end (the answer is always
// yes), so that closing the main window then asks the user nothing.
#include <QObject>

namespace ui {

class SessionEnd : public QObject {
  Q_OBJECT
 public:
  explicit SessionEnd(QObject* parent = nullptr);

  bool ending() const { return ending_; }
  // A quit chosen by the user asks again.
  void clear() { ending_ = false; }

 public slots:
  void queryEnd() { ending_ = true; }

 private:
  bool ending_ = false;
};

}  // namespace ui
