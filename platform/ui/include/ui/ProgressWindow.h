#pragma once
// A small window that shows the steps of a long task run on the GUI thread, on a progress bar
// with a Stop button; each step lets the window's events through.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ui {

class ProgressWindow {
 public:
  explicit ProgressWindow(const std::string& title);
  ~ProgressWindow();
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  // Shows the text and step `index` (from 0) of `count`; false once Stop was pressed.
  bool step(const std::string& text, int index, int count);

  QWidget* window() const { return window_.get(); }
  QLabel* label() const { return label_; }
  QProgressBar* bar() const { return bar_; }
  QPushButton* stopButton() const { return stop_; }

 private:
  std::unique_ptr<QWidget> window_;
  QLabel* label_;
  QProgressBar* bar_;
  QPushButton* stop_;
  bool stopped_ = false;
};

using ProgressSteps = std::function<bool(const std::string& text, int index, int count)>;

// Steps shown in a window of this title that lives as long as the function; without an
// application object (a program run without a display) they show nothing and never stop.
ProgressSteps progressWindowSteps(const std::string& title);

}  // namespace ui
