#pragma once
// The windows of the joystick program: its window (started, so it shows what the joystick
// reports), the setup dialog on the stored settings and the close dialog.
#include "joystick/Backend.h"
#include "ui/FormList.h"

namespace helmrig {

ui::FormList helmrigForms(joystick::Backend& backend);

}  // namespace helmrig
