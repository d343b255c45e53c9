#pragma once
// The about box: a frame "Information" of label lines and a Close button that unloads it.
#include <QPushButton>
#include <map>
#include <string>

#include "ui/Form.h"

namespace vorndialogs {

class AboutBox final : public ui::Form {
 public:
  // The labels' texts by their names, one line each in name order.
  explicit AboutBox(const std::map<std::string, std::string>& labels);

  QPushButton* Close;
};

}  // namespace vorndialogs
