#pragma once
// "Establish Motor Configuration": the motion-control interface and the installed axes. It shows
// the configuration it is given; "Store Selection and Exit" takes the choice, closing the window
// otherwise keeps the configuration as it was.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "ui/Form.h"
#include "vorndialogs/MotionConfiguration.h"

namespace vorndialogs {

class frmSetUpMotors final : public ui::Form {
 public:
  explicit frmSetUpMotors(const MotionConfiguration& current);

  const MotionConfiguration& configuration() const { return configuration_; }

  QLabel *lblConf, *lblAxis;
  QGroupBox *interfaceFrame, *axesFrame;
  QRadioButton *optNone, *optHPIB, *opt6K4;
  QCheckBox *chkX, *chkY, *chkZ, *chkR;
  QPushButton* cmbEnter;

 private:
  void store();

  MotionConfiguration configuration_;
};

// Shows the dialog modally over `owner` and answers the configuration it leaves.
MotionConfiguration SetUpMotors(const MotionConfiguration& current, QWidget* owner);

}  // namespace vorndialogs
