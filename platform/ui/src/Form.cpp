/*
 * Gives a top-level window the life cycle of a form: it registers itself by name, loads, shows
 * modally or not, and may refuse to unload. Closing the window goes through unload, and hiding it
 * ends the modal loop it runs. Deletion waits until no modal loop of the form is left on the
 * stack. The public geometry is in twips, while QWidget's own is in pixels.
 */
#include "ui/Form.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

#include "ui/Forms.h"
#include "ui/SlotGuard.h"
#include "ui/Twips.h"
#include "ui/WindowFit.h"

namespace ui {

Form::Form(std::string name) : QWidget(nullptr, Qt::Window), name_(std::move(name)) {
  setObjectName(QString::fromStdString(name_));
  setWindowTitle(objectName());
  forms().add(*this);
}

Form::~Form() { forms().remove(*this); }

void Form::load() {
  runGuarded([this] { formLoad(); });
}

void Form::show(bool modal, QWidget* owner) {
  setOwner(owner);
  if (modal) return showModal(*this);
  // A window that nothing placed opens beside what its owner shows, not over it.
  const bool unplaced = owner && !isVisible() && !testAttribute(Qt::WA_Moved);
  QWidget::show();
  if (unplaced) placeBeside(*this, *owner);
}

void Form::setOwner(QWidget* owner) {
  // setParent replaces the window flags, so they are passed again with Qt::Window; without it the
  // form would become a child inside its owner.
  if (owner && parentWidget() != owner) setParent(owner, windowFlags() | Qt::Window);
}

void Form::hide() { QWidget::hide(); }

void Form::runModal(const std::function<void()>& onShown) {
  QEventLoop loop;
  // The form may run modal again from inside its own loop, so the outer loop is kept and put back
  // afterwards.
  QEventLoop* outer = std::exchange(loop_, &loop);
  ++modalLoops_;
  setWindowModality(Qt::ApplicationModal);
  QWidget::show();
  if (onShown)
    QMetaObject::invokeMethod(
        &loop, [&onShown] { runGuarded(onShown); }, Qt::QueuedConnection);
  // A form hidden while it was being shown has already had its hideEvent; a loop started now would
  // have nothing to end it.
  if (isVisible()) loop.exec();
  setWindowModality(Qt::NonModal);
  loop_ = outer;
  // Unloaded from inside the loop: deleted now that no loop of its own runs.
  if (--modalLoops_ == 0 && unloaded_) deleteLater();
}

void Form::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  if (loop_) loop_->quit();
}

// Returns false when queryUnload cancels, and the form then stays loaded. Otherwise it leaves the
// registry before it is hidden, so a later load by this name makes a new form. Inside a modal
// loop, hide quits the loop and runModal does the deletion.
bool Form::unload() {
  bool cancel = false;
  runGuarded([&] { queryUnload(cancel); });
  if (cancel) return false;
  runGuarded([this] { formUnload(); });
  unloaded_ = true;
  forms().remove(*this);
  hide();
  if (modalLoops_ == 0) deleteLater();
  return true;
}

void Form::closeEvent(QCloseEvent* event) {
  if (unloaded_ || unload()) return event->accept();
  event->ignore();
}

void Form::keyPressEvent(QKeyEvent* event) {
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return QWidget::keyPressEvent(event);
  auto usable = [](const QPushButton* b) { return b && b->isVisible() && b->isEnabled(); };
  QPushButton* pressed = qobject_cast<QPushButton*>(focusWidget());
  if (!usable(pressed)) {
    pressed = nullptr;
    // Without a usable focused button, Enter goes to the default button. Owned forms are children
    // too, so the window test keeps their buttons out.
    for (QPushButton* b : findChildren<QPushButton*>())
      if (b->isDefault() && usable(b) && b->window() == this) pressed = b;
  }
  if (!pressed) return QWidget::keyPressEvent(event);
  event->accept();
  pressed->click();
}

int Form::left() const { return pixelsToTwips(x()); }
int Form::top() const { return pixelsToTwips(y()); }
int Form::width() const { return pixelsToTwips(QWidget::width()); }
int Form::height() const { return pixelsToTwips(QWidget::height()); }

void Form::move(int leftTwips, int topTwips) { QWidget::move(twipsToPixels(leftTwips), twipsToPixels(topTwips)); }

void Form::moveInOwner(int leftTwips, int topTwips) {
  const QPoint at(twipsToPixels(leftTwips), twipsToPixels(topTwips));
  QWidget::move(parentWidget() ? parentWidget()->window()->mapToGlobal(at) : at);
  keepOnScreen(*this);
}

void Form::resize(int widthTwips, int heightTwips) {
  QWidget::resize(twipsToPixels(widthTwips), twipsToPixels(heightTwips));
}

void Form::place(const Placement& placement) {
  // Without a remembered placement the form keeps its size and is centred on the free area of its
  // screen.
  if (!placement.remembered()) {
    QRect frame(QPoint(), QWidget::size());
    frame.moveCenter(screen()->availableGeometry().center());
    return QWidget::move(frame.topLeft());
  }
  move(placement.left, placement.top);
  resize(placement.width, placement.height);
}

}  // namespace ui
