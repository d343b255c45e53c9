/*
 * Fills a form with one 48-point text box that callers write to directly, and turns the closing
 * keys into a deferred unload, whose handler tells the owner through a callback.
 */
#include "BigDisplay.h"

#include <QTimer>

namespace vorncap {
namespace {

constexpr int kEscape = 27;
constexpr int kF2 = 113;

}  // namespace

BigDisplay::BigDisplay(std::function<void()> closed)
    : ui::Form("BigDisplay"),
      stat1(new QPlainTextEdit("Text1", this)),
      closed_(std::move(closed)),
      keys_(*this, [this](int& keyCode, int&) {
        if (keyCode != kEscape && keyCode != kF2) return;
        // Zeroed through the reference, so the caller no longer sees the key; other keys leave
        // with their code unchanged.
        keyCode = 0;
        // Unloaded once the key's delivery is over.
        QTimer::singleShot(0, this, [this] { unload(); });
      }) {
  setWindowTitle("Status Display");
  stat1->setObjectName("stat1");
  QFont font("Arial");
  font.setPointSize(48);
  stat1->setFont(font);
  stat1->setLineWrapMode(QPlainTextEdit::NoWrap);
  stat1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  stat1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  move(165, 9345);
  resize(9375, 1590);
}

void BigDisplay::resizeEvent(QResizeEvent* event) {
  ui::Form::resizeEvent(event);
  stat1->setGeometry(rect());
}

// The callback must hold a function: calling an empty std::function throws.
void BigDisplay::formUnload() { closed_(); }

}  // namespace vorncap
