/*
 * Runs the loop that reads the joystick and commands the motors, and shows its state in the view.
 * The constructor loads the settings, FormCreate then opens the joystick and the motor drive and
 * wires the callbacks, and only after that does Timer1Timer do any work. Each tick refreshes the
 * lamps and drains the button events; a slower period inside it runs commandPass, which takes
 * every used axis from position to velocity to motor. Setup errors go to the prompts and leave the
 * loop off, loop errors go to the status text and the loop goes on.
 */
#include "helmrigcore/JoystickWindow.h"

#include <exception>

#include "kernel/Clock.h"
#include "trace/Trace.h"

TJoystick::TJoystick(JoystickView& view, HelmrigPrompts& prompts, joystick::Backend& backend)
    : view_(view), prompts_(prompts), backend_(backend) {
  mapper_.LoadSettings();
  ReadDirectionMap();
}

void TJoystick::FormCreate() {
  try {
    reader_ = std::make_unique<TCHJoystick>(backend_);
    view_.setCaption(reader_->GetProductName());
    axesUsed_ = std::min(reader_->GetAxisCount(), kMaxAxes);
    buttonsUsed_ = std::min(reader_->GetButtonCount(), kMaxButtons);
    // These limits equal the mapper's default AxisMin and AxisMax, so the middle, 32768, maps to
    // velocity 0.
    for (int i = 0; i < axesUsed_; ++i) reader_->SetAxisRange(i, 0, 65536);
    for (int i = 0; i < axesUsed_; ++i) {
      LONG minimum = 0, maximum = 0;
      reader_->GetAxisRange(i, minimum, maximum);
      view_.setAxisBarRange(i, minimum, maximum);
      view_.setAxisLabel(i, reader_->GetAxisName(i));
      reader_->SetDeadZone(i, kDeadZone);
    }
    for (int i = 0; i < buttonsUsed_; ++i) view_.setButtonLabel(i, reader_->GetButtonName(i));
    drive_ = std::make_unique<TMotorJoystick>();
    drive_->acceleration = kAcceleration;
    reader_->buttonCallback = [this](int button, bool pressed) {
      if (button < kMaxButtons) view_.setButtonLamp(button, pressed);
    };
    mapper_.onChange = [this](TVelModeMapper& mapper) {
      if (&mapper == &mapper_) view_.setModeChecked(mapper.data().Mode);
    };
    // Called by hand once, because the constructor loaded the settings before this handler was set
    // and the view has not been told the mode.
    mapper_.onChange(mapper_);
    // Set last: Timer1Timer uses reader_ and drive_ without checking them.
    loopRunning_ = true;
  } catch (const std::exception& e) {
    loopRunning_ = false;
    prompts_.error(e.what());
  }
}

void TJoystick::Timer1Timer() {
  if (!loopRunning_) return;
  try {
    const std::uint32_t now = GetTickCount();
    view_.setBusyLamp(drive_->MayDrive());
    const int state = drive_->JoystickState();
    view_.setEnableCaption(state == JoystickDisabled ? "Enable Joystick" : "Disable Joystick");
    view_.setTrayImage(state);
    reader_->PollButtons();
    // The unsigned difference stays right when the 32-bit tick count wraps: from 4294967196 to 100
    // it gives 200.
    if (now - lastCommand_ > kCommandPeriod) {
      // Stored before the pass, so a pass that throws is tried again after a full period and not
      // on the next tick.
      lastCommand_ = now;
      commandPass();
    }
    if (now - lastStatus_ > kStatusPeriod) {
      // Shows the milliseconds since the previous tick, not since the last status update.
      view_.setStatusText(std::to_string(now - previousPass_));
      lastStatus_ = now;
    }
    previousPass_ = now;
  } catch (const std::exception& e) { view_.setStatusText(e.what()); }
}

void TJoystick::commandPass() {
  const bool showVelocities = view_.showMotorVelocities();
  for (int axis = 0; axis < axesUsed_; ++axis) {
    LONG position = reader_->GetAxisPosition(axis);
    view_.setAxisBar(axis, position);
    if (showVelocities) {
      bool moving = false, inTargetZone = false;
      view_.setVelocityLabel(axis, std::to_string(drive_->GetMotorVelocity(axis, moving, inTargetZone)));
    }
    double velocity = mapper_.MapVelocity(position, DirectionFlag(axis) != 0);
    // Without the velocity display the last axis runs at a tenth of its speed.
    if (!showVelocities && axis == axesUsed_ - 1) velocity *= 0.1;
    // Only a changed velocity is traced, but the command below is sent on every pass.
    if (velocity != sentVelocity_[axis]) trace::printf("Helmrig: motor %d at %.4f rev/s", MotorIndexOf(axis), velocity);
    sentVelocity_[axis] = velocity;
    drive_->SetMotorVelocity(MotorIndexOf(axis), velocity);
  }
}

void TJoystick::RadioButton1Click(int checkedMode) {
  // set_Mode stores its argument unchecked, so values outside the three modes are stopped here.
  if (checkedMode >= MapSlow && checkedMode <= MapLog) mapper_.SetMode(checkedMode);
}

void TJoystick::CmdToggleJoystickEnabledExecute() {
  // There is no drive when FormCreate failed early.
  if (!drive_) return;
  drive_->SetJoystickEnabled(drive_->JoystickState() == JoystickDisabled);
}

bool TJoystick::CmdQuitExecute() {
  // An explicit quit asks the user even if an end of session was noted before.
  endSession_ = false;
  return FormCloseQuery();
}

bool TJoystick::FormCloseQuery() {
  if (endSession_) return true;
  if (prompts_.askClose() == HelmrigPrompts::CloseAnswer::Hide) {
    view_.showApplication(false);
    return false;
  }
  return true;
}
