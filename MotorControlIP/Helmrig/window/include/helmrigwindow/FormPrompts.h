#pragma once
// The joystick program's boxes and dialogs, shown through the dialog service.
#include "helmrigcore/JoystickWindow.h"

class QWidget;

namespace helmrig {

class FormPrompts final : public HelmrigPrompts {
 public:
  explicit FormPrompts(QWidget* owner) : owner_(owner) {}

  void error(const std::string& message) override;
  CloseAnswer askClose() override;
  void setup(TVelModeMapper& mapper) override;

 private:
  QWidget* owner_;
};

}  // namespace helmrig
