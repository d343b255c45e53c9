#pragma once
// An indexed group of option buttons, one of which is selected. Selecting one, by a
// person or from code, fires Click with its index.
#include <QButtonGroup>
#include <QRadioButton>

namespace ui {

class OptionArray : public QObject {
  Q_OBJECT
 public:
  explicit OptionArray(QObject* parent = nullptr);

  // The option of that index, made on the given container.
  QRadioButton* add(int index, const QString& caption, QWidget* container);
  QRadioButton* option(int index) const { return static_cast<QRadioButton*>(group_.button(index)); }
  // The index of the selected option, or -1.
  int value() const { return group_.checkedId(); }
  void setValue(int index);

 signals:
  void click(int index);

 private:
  QButtonGroup group_;
};

}  // namespace ui
