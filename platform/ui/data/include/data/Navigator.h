#pragma once
// First, previous, next and last buttons around a caption, moving a data control. The data
// control has one of its own; a separate one can move it from elsewhere on a form.
#include <QLabel>
#include <QToolButton>
#include <QWidget>
#include <string>

namespace ui::data {

class DataControl;

class Navigator : public QWidget {
  Q_OBJECT
 public:
  explicit Navigator(DataControl& data, QWidget* parent = nullptr);

  std::string Caption() const { return caption_->text().toStdString(); }
  void Caption(const std::string& caption) { caption_->setText(QString::fromStdString(caption)); }

  QToolButton* firstButton() const { return first_; }
  QToolButton* previousButton() const { return previous_; }
  QToolButton* nextButton() const { return next_; }
  QToolButton* lastButton() const { return last_; }

 private:
  QToolButton* first_;
  QToolButton* previous_;
  QToolButton* next_;
  QToolButton* last_;
  QLabel* caption_;
};

}  // namespace ui::data
