#pragma once
// Key preview: a form sees each key before the control that has the focus. Handlers get
// the virtual-key code and the shift mask (1 Shift, 2 Ctrl, 4 Alt) by reference; a key
// code set to 0 consumes the key.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace ui {

int virtualKeyCode(int qtKey);
int shiftMask(Qt::KeyboardModifiers modifiers);

class KeyPreview : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<void(int& keyCode, int& shift)>;

  KeyPreview(QWidget& form, Handler keyDown, Handler keyUp = {});
  ~KeyPreview() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool isNewKey(QWidget* target, const QEvent* event);

  QWidget& form_;
  Handler keyDown_;
  Handler keyUp_;
  const QEvent* lastEvent_ = nullptr;
  QPointer<QWidget> lastTarget_;
};

}  // namespace ui
