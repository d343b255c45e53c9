#pragma once
// The joystick program's main window as logic: the create handler, the 10 ms loop pass and the
// commands. What it shows goes to a view; its boxes and dialogs go to the prompts.
#include <cstdint>
#include <memory>
#include <string>

#include "helmrigcore/CHJoystick.h"
#include "motorlink/MotorJoystick.h"
#include "helmrigcore/VelocityMapper.h"

class JoystickView {
 public:
  virtual ~JoystickView() = default;
  virtual void setCaption(const std::string& caption) = 0;
  virtual void setAxisBarRange(int axis, LONG minimum, LONG maximum) = 0;
  virtual void setAxisBar(int axis, LONG position) = 0;
  virtual void setAxisLabel(int axis, const std::string& name) = 0;
  virtual void setVelocityLabel(int axis, const std::string& velocity) = 0;
  virtual void setButtonLabel(int button, const std::string& name) = 0;
  // Red while pressed, green when released.
  virtual void setButtonLamp(int button, bool pressed) = 0;
  // Green while the joystick may drive, yellow while it may not.
  virtual void setBusyLamp(bool mayDrive) = 0;
  // Checks exactly the mode's radio button and menu item (0 Slow, 1 Fast, 2 Log).
  virtual void setModeChecked(int mode) = 0;
  virtual void setEnableCaption(const std::string& caption) = 0;
  virtual void setTrayImage(int image) = 0;
  virtual void setStatusText(const std::string& text) = 0;
  virtual void showApplication(bool shown) = 0;
  // "Show Motor Velocities".
  virtual bool showMotorVelocities() const = 0;
};

class HelmrigPrompts {
 public:
  enum class CloseAnswer { Hide, Close };
  virtual ~HelmrigPrompts() = default;
  // An error box with its message.
  virtual void error(const std::string& message) = 0;
  virtual CloseAnswer askClose() = 0;
  // The setup dialog on the mapper's settings; applies them on OK.
  virtual void setup(TVelModeMapper& mapper) = 0;
};

class TJoystick {
 public:
  static constexpr int kMaxAxes = 4;
  static constexpr int kMaxButtons = 4;
  static constexpr double kDeadZone = 0.1;
  static constexpr double kAcceleration = 100.0;
  static constexpr std::uint32_t kCommandPeriod = 125;
  static constexpr std::uint32_t kStatusPeriod = 100;

  // Makes the mapper and loads its settings and the direction map; throws on failure.
  TJoystick(JoystickView& view, HelmrigPrompts& prompts, joystick::Backend& backend);
  TJoystick(const TJoystick&) = delete;
  TJoystick& operator=(const TJoystick&) = delete;

  // Finds the joystick and the controller and starts the loop; shows the error and leaves the
  // loop off when that fails.
  void FormCreate();
  bool loopRunning() const { return loopRunning_; }
  void Timer1Timer();

  void RadioButton1Click(int checkedMode);
  void CmdMapSlowExecute() { mapper_.SetMode(MapSlow); }
  void CmdMapFastExecute() { mapper_.SetMode(MapFast); }
  void CmdMapLogExecute() { mapper_.SetMode(MapLog); }
  void CmdSetupDlgExecute() { prompts_.setup(mapper_); }
  void CmdToggleJoystickEnabledExecute();
  void CmdShowFormExecute() { view_.showApplication(true); }
  void CmdHideFormExecute() { view_.showApplication(false); }
  // True when the window may close.
  bool CmdQuitExecute();
  bool FormCloseQuery();
  // The session is ending: the next close query allows closing without asking.
  void QueryEndSession() { endSession_ = true; }

  TVelModeMapper& mapper() { return mapper_; }

 private:
  void commandPass();

  JoystickView& view_;
  HelmrigPrompts& prompts_;
  joystick::Backend& backend_;
  bool endSession_ = false;
  bool loopRunning_ = false;
  int axesUsed_ = 0;
  int buttonsUsed_ = 0;
  std::uint32_t lastCommand_ = 0;
  std::uint32_t lastStatus_ = 0;
  std::uint32_t previousPass_ = 0;
  double sentVelocity_[kMaxAxes] = {};
  // Destroyed in reverse order: the mapper (saving its settings), the drive (stopping the
  // motors), then the reader.
  std::unique_ptr<TCHJoystick> reader_;
  std::unique_ptr<TMotorJoystick> drive_;
  TVelModeMapper mapper_;
};
