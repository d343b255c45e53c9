#pragma once
// "Waiting...": shown by an acquisition row while its accumulation settles, closed by the first
// tick that receives counts.
#include <QLabel>

#include "ui/Form.h"

namespace vornrun {

class frmWaitRes final : public ui::Form {
 public:
  frmWaitRes();
  QLabel* Label1;

  // Shown modeless over the main window.
  static void showOwned();
  static bool loaded();
  static void unload();
};

}  // namespace vornrun
