#pragma once
// "Configure Type of Spot Control": the kind of X-ray spot controller the instrument has; the
// option clicked sets SpotControllerType, Close hides the form.
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <array>

#include "ui/Form.h"

namespace vorninstrument {

class frmConfSpot final : public ui::Form {
 public:
  frmConfSpot();

  QLabel* Label1;
  std::array<QRadioButton*, 5> Option1;
  QPushButton* cmbClose;
};

}  // namespace vorninstrument
