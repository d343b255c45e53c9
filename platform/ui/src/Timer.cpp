/*
 * Runs onTimer at an interval by giving each timer a window whose WM_TIMER messages reach a static
 * procedure. The window's user data leads the procedure back to its Timer.
 */
#include "ui/Timer.h"

#include "kernel/Window.h"
#include "ui/Events.h"
#include "ui/SlotGuard.h"

namespace ui {
namespace {

constexpr char kClass[] = "ui.Timer";
constexpr UINT_PTR kTimerId = 1;

}  // namespace

struct Timer::Window {
  static LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* timer = reinterpret_cast<Timer*>(GetWindowLongPtr(window, GWLP_USERDATA));
    // The pointer is null until the constructor stores it, so earlier messages take the default
    // path.
    if (message != WM_TIMER || !timer) return DefWindowProc(window, message, wParam, lParam);
    if (timer->onTimer) runGuarded(timer->onTimer);
    return 0;
  }
};

Timer::Timer() {
  WNDCLASS windowClass{&Window::procedure, kClass};
  RegisterClass(&windowClass);
  window_ = CreateWindowEx(0, kClass, "", 0);
  SetWindowLongPtr(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ensureMessagePump();
}

Timer::~Timer() { DestroyWindow(window_); }

void Timer::setInterval(unsigned milliseconds) {
  interval_ = milliseconds;
  restart();
}

void Timer::setEnabled(bool enabled) {
  enabled_ = enabled;
  restart();
}

void Timer::restart() {
  // Any change starts the countdown afresh, and a zero interval or a disabled timer is left with
  // none running.
  KillTimer(window_, kTimerId);
  if (enabled_ && interval_ > 0) SetTimer(window_, kTimerId, interval_, nullptr);
}

}  // namespace ui
