#pragma once
// Visual Basic's Timer control on the kernel clock: while Enabled and Interval > 0, the
// Timer event runs every Interval ms on the thread that made it, also under modal boxes.
// A virtual clock moves it at once in tests.
#include <functional>
#include <string>

struct HWND__;

namespace ui {

class Timer {
 public:
  Timer();
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  unsigned interval() const { return interval_; }
  void setInterval(unsigned milliseconds);
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }

  // The Timer event; what it throws is shown through the dialog service.
  std::function<void()> onTimer;

 private:
  struct Window;
  void restart();

  HWND__* window_;
  unsigned interval_ = 0;
  bool enabled_ = true;
  std::string tag_;
};

}  // namespace ui
