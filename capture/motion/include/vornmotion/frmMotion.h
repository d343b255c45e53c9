#pragma once
// The stage motion panel "MOTION Controles": drives and joystick on and off, the four
// positions, typed and table moves, home, continuous rotation, PANIC, display units (tilt
// angles included) and the motion configuration. The position-table window moves the stage
// only through GotoPosition and hears the end of each move through EndMotionCleanup.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <array>
#include <memory>
#include <string>

#include "com/ComPtr.h"
#include "interfaces/TarnexMotorControlLib.h"
#include "ui/Form.h"
#include "ui/TextBox.h"
#include "ui/Timer.h"

namespace vorncore {
class MainWindowPort;
}
namespace vornstage {
struct Unit;
}

namespace vornmotion {

class MotorEventSink;
class ExtraButtonSink;
class EventConnection;

class frmMotion final : public ui::Form {
 public:
  // The main window holds the program-wide motion values and the tool mnuMotionPnl.
  explicit frmMotion(vorncore::MainWindowPort& window);
  ~frmMotion() override;

  // "OK" when a move runs, "NO" when nothing had to move, else the message.
  std::string GotoPosition(const std::string& X, const std::string& Y, const std::string& Z, const std::string& R,
                           bool FromTable, long Row);
  void cmdGotoPos_Click();
  // Refreshes X, Y, Z and R (Get).
  void GetPositions();
  // A move or rotation the panel started has not ended.
  bool movePending() const { return MovePending; }
  void UpdatePosBoxText(const std::string& axis);
  void InputMsxyz(const std::string& code);
  void InputMsr(const std::string& code);
  void sethomeXYZ();
  void setHomeR();
  // Under the program's interface and R resolution.
  std::string TiltToMotor(const std::string& angle, const std::string& code) const;
  double MotorToTilt(double steps, const std::string& code) const;
  double tiltStepsPerDegree() const;
  void DisableGeneral();
  void EnableGeneral();

  // The buttons' "Tag" property, which the main window reads. "On" while the drives are on,
  // else "Off".
  std::string motorsTag() const;
  // "True": the joystick's front buttons set home; "False": they step the position table.
  std::string joystickFnTag() const;

  ui::TextBox *txtXPos, *txtYPos, *txtZPos, *txtRPos;
  QLabel *lblXPos, *lblYPos, *lblZPos, *lblRPos;
  QComboBox *cboXYZUnits, *cboRUnits;
  QPushButton *cmdGotoPos, *cmdSetHomeXYZ, *cmdSetHomeR, *cmdGotoHomeXYZ, *cmdGotoHomeR;
  QLabel* lblJoystkMode;
  QPushButton *cmdRCont, *cmdRStop, *cmdMotionPanic, *cmdEnableMotors, *cmdEnableJoystick, *cmdJoystickFn, *cmdConf,
      *cmdAngleSetUp;
  ui::Timer Timer1;  // limit watch
  ui::Timer Timer2;  // position refresh

 protected:
  void formLoad() override;
  void queryUnload(bool& cancel) override;
  void formUnload() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Axis {
    char letter;
    ui::TextBox* box;
    QLabel* label;
    bool moving = false;
  };

  void layOut();
  void wire();
  ITarnexMotorControl& motors();
  IIPMotorController& ipMotors();
  void connectEvents();
  void releaseMotors();

  bool installed(int axis) const;
  bool hasXyzAxes() const;
  bool anyMoving() const;
  int decimalsOf(int axis) const;
  double shownValue(int axis) const;
  double readPosition(int axis);
  void showPosition(int axis, double value);

  void switchMotors();
  void switchJoystick();
  void panic();
  void xyzUnitClicked();
  void rUnitClicked();
  bool askTableConversion();
  void chooseUnit(QComboBox& list, const vornstage::Unit* unit, const char* firstItem, int& decimals, bool& ask,
                  void (frmMotion::*click)());
  void startBusy();
  void endBusy();
  void showWaitForm(QWidget* owner);
  std::string startMoves(const std::string (&targets)[4], bool fromTable);
  void gotoHomeXYZ();
  void gotoHomeR();
  void rotateContinuous();
  void stopRotation();
  void refreshPositions();
  void motionComplete(const std::string& motorName);
  void joystickButtonClicked(TxMotorNotify eventId);
  void extraButtonPressed(long button);
  void limitSwitchHit(const std::string& motorName);
  void watchLimit();
  void motorError(const std::string& motorName);
  void toggleJoystickButtons();
  void configureMotors();
  void openTiltSetup();
  void setGeneralEnabled(bool enabled);
  void setMotorsColour(vb::Colour colour);
  void setJoystickColour(vb::Colour colour);

  vorncore::MainWindowPort& window_;
  com::ComPtr<ITarnexMotorControl> glb_Motors;
  com::ComPtr<IIPMotorController> glb_IPMotors;
  com::ComPtr<IMotorVelocityController> glb_VelMotors;
  com::ComPtr<MotorEventSink> motorSink_;
  com::ComPtr<ExtraButtonSink> buttonSink_;
  std::unique_ptr<EventConnection> motorEvents_, buttonEvents_;

  std::array<Axis, 4> axes_;
  bool MovePending = false;
  bool JoystickOn = false;
  std::string XYZUnit, RUnit;
  int XYZDecimals = 0, RDecimals = 0;
  bool TiltDisplay = false;
  bool AskXYZConversion = false, AskRConversion = false;
  bool LastMoveFromTable = false;
  long LastMoveRow = 0;
  std::string LimitAxis;
};

}  // namespace vornmotion
