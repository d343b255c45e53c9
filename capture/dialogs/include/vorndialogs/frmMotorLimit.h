#pragma once
// "Motor Limit Hit!": a limit report in `Label1`. The motion panel shows it without a button and
// closes it itself; the run report shows "Remove Message", which closes it. One per process.
#include <QLabel>
#include <QPushButton>

#include "ui/Form.h"

namespace vorndialogs {

class frmMotorLimit final : public ui::Form {
 public:
  frmMotorLimit();

  QLabel* Label1;
  QPushButton* cmdCont;
};

// The loaded dialog, loading it when it is not, with its text replaced; shown modeless over
// `owner`, with "Remove Message" when `removable`.
frmMotorLimit& ShowMotorLimit(const std::string& text, bool removable, QWidget* owner);

}  // namespace vorndialogs
