/*
 * Lets the user choose the motion control interface and tick the installed axes. SetUpMotors()
 * runs the whole exchange: the form starts from its own copy of the current configuration, the
 * store button rewrites that copy from the widgets, and the copy is returned once the modal show
 * ends. Leaving the form without the store button therefore gives back the settings that came in.
 */
#include "vorndialogs/frmSetUpMotors.h"

#include <QVBoxLayout>

#include "Controls.h"
#include "ui/NoCase.h"

namespace vorndialogs {
namespace {

// The frame must already have its layout, since layout() is null before setLayout(). Having the
// frame as common parent makes the radio buttons exclude one another.
QRadioButton* option(QGroupBox* frame, const char* name, const char* caption) {
  auto* button = new QRadioButton(caption, frame);
  button->setObjectName(name);
  frame->layout()->addWidget(button);
  return button;
}

QCheckBox* axisBox(QGroupBox* frame, const char* name, const char* caption, bool checked) {
  auto* box = new QCheckBox(caption, frame);
  box->setObjectName(name);
  box->setChecked(checked);
  frame->layout()->addWidget(box);
  return box;
}

}  // namespace

frmSetUpMotors::frmSetUpMotors(const MotionConfiguration& current)
    : ui::Form("frmSetUpMotors"), configuration_(current) {
  using namespace controls;
  setWindowTitle("Establish Motor Configuration");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  resize(4155, 6780);
  lblConf = label(this, "lblConf", "Please select one option for the Motion Control interface.", {12, 8, 253, 36});
  lblConf->setWordWrap(true);
  interfaceFrame = placed(new QGroupBox("Motion Control Interface", this), "interfaceFrame", {12, 48, 253, 110});
  interfaceFrame->setLayout(new QVBoxLayout);
  optNone = option(interfaceFrame, "optNone", "None");
  optHPIB = option(interfaceFrame, "optHPIB", "2100 Indexers with HPIB");
  opt6K4 = option(interfaceFrame, "opt6K4", "6K4 with Ethernet");
  // A type other than "HPIB" or "6K4" falls through to None, so one button is checked from the
  // start.
  const std::string type = storedInterfaceType(current.interfaceType);
  (type == "HPIB" ? optHPIB : type == "6K4" ? opt6K4 : optNone)->setChecked(true);
  lblAxis = label(this, "lblAxis", "Please check all installed axes.", {12, 168, 253, 20});
  axesFrame = placed(new QGroupBox("Installed Axes", this), "axesFrame", {12, 192, 253, 150});
  axesFrame->setLayout(new QVBoxLayout);
  // The positions 0 to 3 stand for X, Y, Z and R and must match the order in store().
  chkX = axisBox(axesFrame, "chkX", "     X Axis", current.axes[0]);
  chkY = axisBox(axesFrame, "chkY", "     Y Axis", current.axes[1]);
  chkZ = axisBox(axesFrame, "chkZ", "     Z Axis", current.axes[2]);
  chkR = axisBox(axesFrame, "chkR", "     R Axis", current.axes[3]);
  cmbEnter = button(this, "cmbEnter", "Store Selection and Exit", {40, 370, 197, 32});
  connect(cmbEnter, &QPushButton::clicked, this, [this] { store(); });
}

void frmSetUpMotors::store() {
  // With 6K4 chosen and X and Y ticked, this stores "6K4" and {true, true, false, false}.
  configuration_.interfaceType = optHPIB->isChecked() ? "HPIB" : opt6K4->isChecked() ? "6K4" : "None";
  configuration_.axes = {chkX->isChecked(), chkY->isChecked(), chkZ->isChecked(), chkR->isChecked()};
  hide();
}

MotionConfiguration SetUpMotors(const MotionConfiguration& current, QWidget* owner) {
  frmSetUpMotors dialog(current);
  dialog.show(true, owner);
  return dialog.configuration();
}

}  // namespace vorndialogs
