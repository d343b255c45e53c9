#pragma once
// The joystick program's main window: it shows what the loop of TJoystick reports, carries its
// commands on the notification-area icon's menu, runs the loop on the 10 ms Timer1 and asks the
// close question when the window closes.
#include <QWidget>
#include <memory>

#include "helmrigcore/JoystickWindow.h"
#include "helmrigwindow/FormPrompts.h"
#include "helmrigwindow/Shape.h"
#include "ui/SessionEnd.h"
#include "ui/Timer.h"
#include "ui/TrayIcon.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStatusBar;

namespace helmrig {

class JoystickForm : public QWidget, public JoystickView {
  Q_OBJECT
 public:
  static constexpr unsigned kLoopPeriod = 10;

  // Loads the mapper's settings; throws when that fails. The window starts hidden.
  explicit JoystickForm(joystick::Backend& backend);
  ~JoystickForm() override;

  // Shows the icon (or the window, where the desktop has no notification area), then runs the
  // create handler and starts the loop when it succeeds.
  void start();
  // The session ends: the window closes without asking.
  void endSession();
  bool hasTray() const { return hasTray_; }
  TJoystick& joystick() { return *joystick_; }
  ui::TrayIcon& tray() { return *tray_; }
  ui::Timer& timer() { return Timer1; }

  void setCaption(const std::string& caption) override;
  void setAxisBarRange(int axis, LONG minimum, LONG maximum) override;
  void setAxisBar(int axis, LONG position) override;
  void setAxisLabel(int axis, const std::string& name) override;
  void setVelocityLabel(int axis, const std::string& velocity) override;
  void setButtonLabel(int button, const std::string& name) override;
  void setButtonLamp(int button, bool pressed) override;
  void setBusyLamp(bool mayDrive) override;
  void setModeChecked(int mode) override;
  void setEnableCaption(const std::string& caption) override;
  void setTrayImage(int image) override;
  void setStatusText(const std::string& text) override;
  void showApplication(bool shown) override;
  bool showMotorVelocities() const override;

  QCheckBox* CheckBox1;
  Shape* JyIndicator;
  QLabel* Label8;
  QProgressBar* ProgressBar[TJoystick::kMaxAxes];
  QLabel* AxisLabel[TJoystick::kMaxAxes];
  QLabel* VelocityLabel[TJoystick::kMaxAxes];
  Shape* ButtonLamp[TJoystick::kMaxButtons];
  QLabel* ButtonLabel[TJoystick::kMaxButtons];
  QGroupBox* RadioGroup1;
  QRadioButton* RadioButton[3];
  QPushButton* BitBtn1;
  QStatusBar* StatusBar1;

  QMenu* PopupMenu1;
  QAction* CmdShowForm;
  QAction* CmdHideForm;
  QAction* CmdSetupDlg;
  QAction* CmdMap[3];
  QAction* CmdToggleJoystickEnabled;
  QAction* CmdQuit;

 signals:
  // The window closed for good: the program ends.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildMenu();
  void buildControls();
  void quit();

  FormPrompts prompts_;
  ui::SessionEnd session_;
  std::unique_ptr<ui::TrayIcon> tray_;
  bool hasTray_ = false;
  bool quitting_ = false;
  std::unique_ptr<TJoystick> joystick_;
  ui::Timer Timer1;
};

// The icon images of the joystick states: may drive, blocked by a position move, disabled.
QList<QIcon> JoystickStateImages();

}  // namespace helmrig
