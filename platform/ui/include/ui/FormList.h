#pragma once
// The windows a program or component library opens, each by its name with its maker, so that a
// check opens every one of them without naming them.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

struct FormMaker {
  std::string name;
  std::function<std::unique_ptr<QWidget>()> make;
};
using FormList = std::vector<FormMaker>;

}  // namespace ui
