#pragma once
// "Waiting...": a notice without code of its own, its text in `Label1`. The motion panel and the
// acquisition rows show it modeless while the stage or the detector settles, and unload it.
#include <QLabel>

#include "ui/Form.h"

namespace vorndialogs {

class frmWaitRes final : public ui::Form {
 public:
  frmWaitRes();

  QLabel* Label1;

  // Shown modeless over the middle of the main window.
  static void showOwned();
  static bool loaded();
  static void unload();
};

// Declares "frmWaitRes" to the forms registry.
void defineWaitForm();

}  // namespace vorndialogs
