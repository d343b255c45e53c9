#pragma once
// The about box: a frame "Information" of six label lines and a Close button that unloads it.
#include <QLabel>
#include <QPushButton>
#include <map>
#include <string>

#include "ui/Form.h"

namespace vorndialogs {

class AboutBox final : public ui::Form {
 public:
  // Texts by label name replace the design texts of those lines.
  explicit AboutBox(const std::map<std::string, std::string>& labels);

  QLabel* lblSoftTitle;
  QLabel* LblVersionDate;
  QLabel* lblWinComp;
  QLabel* LblSystemBus;
  QLabel* lblJoyStick;
  QLabel* lblMotionInt;
  QPushButton* Close;
};

}  // namespace vorndialogs
