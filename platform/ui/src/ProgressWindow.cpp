/*
 * Shows the progress of work that runs on the interface's own thread: each step updates the window
 * and then handles pending events, which is how a click on Stop gets noticed.
 */
#include "ui/ProgressWindow.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

ProgressWindow::ProgressWindow(const std::string& title)
    : window_(std::make_unique<QWidget>(nullptr, Qt::Dialog)),
      label_(new QLabel(window_.get())),
      bar_(new QProgressBar(window_.get())),
      stop_(new QPushButton(QStringLiteral("Stop"), window_.get())) {
  window_->setWindowTitle(QString::fromStdString(title));
  auto* layout = new QVBoxLayout(window_.get());
  label_->setMinimumWidth(360);
  layout->addWidget(label_);
  layout->addWidget(bar_);
  layout->addWidget(stop_, 0, Qt::AlignRight);
  QObject::connect(stop_, &QPushButton::clicked, [this] { stopped_ = true; });
}

ProgressWindow::~ProgressWindow() = default;

bool ProgressWindow::step(const std::string& text, int index, int count) {
  label_->setText(QString::fromStdString(text));
  // A count of zero turns the bar into a busy indicator.
  bar_->setRange(0, count);
  bar_->setValue(index);
  // The window first appears here, and comes back at the next step if the user closed it.
  if (!window_->isVisible()) window_->show();
  QApplication::processEvents();
  return !stopped_;
}

// Without an application no widget can exist, so the steps just say to go on. Otherwise the
// returned function and its copies share the window and keep it alive.
ProgressSteps progressWindowSteps(const std::string& title) {
  if (!QApplication::instance()) return [](const std::string&, int, int) { return true; };
  auto window = std::make_shared<ProgressWindow>(title);
  return [window](const std::string& text, int index, int count) { return window->step(text, index, count); };
}

}  // namespace ui
