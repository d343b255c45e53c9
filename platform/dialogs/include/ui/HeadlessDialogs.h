#pragma once
// The policy of processes without windows: nothing blocks. Boxes answer their default
// button, dialogs are cancelled, modal forms are hidden as soon as shown; every text
// becomes a trace line.
#include "ui/DialogService.h"

namespace ui {

class HeadlessDialogs final : public DialogService {
 public:
  UI_DECL_DIALOG_SERVICE
};

}  // namespace ui
