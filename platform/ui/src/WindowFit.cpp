/*
 * Fits windows to their texts and keeps them on the screen as they are shown, through an event
 * filter on the whole application that is installed when the application object starts. Fitting
 * comes before placing because it can widen the window. placeBeside is called separately, to put a
 * window next to a widget without covering it.
 */
#include "ui/WindowFit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScreen>
#include <algorithm>

#include "ui/TextFit.h"

namespace ui {
namespace {

bool fitted(const QWidget& window) {
  const Qt::WindowType type = window.windowType();
  return type == Qt::Window || type == Qt::Dialog || type == Qt::Tool || type == Qt::Sheet;
}

class WindowFitter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow() || !fitted(*widget)) return false;
    fitToTexts(*widget);
    keepOnScreen(*widget);
    // The filter only observes: false lets the Show event reach the window.
    return false;
  }
};

void installWindowFitter() {
  QCoreApplication::instance()->installEventFilter(new WindowFitter(QCoreApplication::instance()));
}
Q_COREAPP_STARTUP_FUNCTION(installWindowFitter)

}  // namespace

void keepOnScreen(QWidget& window) {
  const QScreen* screen = window.screen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  const QRect frame = window.frameGeometry();
  // A window whose inside shows whole, or one larger than the screen, stays where it was put.
  if (frame.width() > room.width() || frame.height() > room.height() || room.contains(window.geometry())) return;
  // right() is the last pixel inside, hence the + 1: on a screen from 0 to 1919, a frame 800 wide
  // may start at 1120 at most.
  window.move(std::clamp(frame.x(), room.left(), room.right() + 1 - frame.width()),
              std::clamp(frame.y(), room.top(), room.bottom() + 1 - frame.height()));
}

void placeBeside(QWidget& window, const QWidget& shown) {
  const QScreen* screen = window.screen();
  if (!screen) return;
  const QRect room = screen->availableGeometry();
  const QRect taken(shown.mapToGlobal(QPoint(0, 0)), shown.size());
  const QSize size = window.frameGeometry().size();
  // Unlike std::clamp this allows high below low, as for a window larger than the screen, and then
  // gives low.
  auto within = [](int at, int low, int high) { return std::max(low, std::min(at, high)); };
  const int top = within(taken.top(), room.top(), room.bottom() + 1 - size.height());
  const int left = within(taken.left(), room.left(), room.right() + 1 - size.width());
  // Tried in order: right, left, above, below. The first place wholly on the screen and clear of
  // the widget wins.
  for (const QPoint at : {QPoint(taken.right() + 1, top), QPoint(taken.left() - size.width(), top),
                          QPoint(left, taken.top() - size.height()), QPoint(left, taken.bottom() + 1)}) {
    const QRect place(at, size);
    if (room.contains(place) && !place.intersects(taken)) return window.move(at);
  }
  // With no free side, the window is centred over the widget.
  QRect middle(QPoint(), size);
  middle.moveCenter(taken.center());
  window.move(middle.topLeft());
  keepOnScreen(window);
}

}  // namespace ui
