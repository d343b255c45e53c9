/*
 * Builds the joystick window, its notification icon and its menu, and forwards clicks, commands
 * and timer ticks to the TJoystick it owns. TJoystick works the other way through the set...
 * methods, which put its reports on the controls. The constructor only wires things up; start()
 * must follow to show the icon or window, run the create handler and switch the timer on. Close
 * box, Quit and session end all finish in closeEvent(), which tells them apart by quitting_ and
 * session_.
 */
#include "helmrigwindow/JoystickForm.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "ui/SlotGuard.h"

namespace helmrig {
namespace {

// Object names of the axis labels. The fourth leaves the pattern because Label4 to Label7 are the
// button labels' names in buildControls().
const char* const kAxisLabels[] = {"Label1", "Label2", "Label3", "LabelAxis4"};
const char* const kModeCaptions[] = {"Slow", "Fast", "Log"};

QIcon stickGlyph(const QColor& ball, bool crossed) {
  QPixmap picture(32, 32);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 2));
  painter.setBrush(Qt::darkGray);
  painter.drawRoundedRect(4, 22, 24, 8, 3, 3);
  painter.drawLine(16, 22, 16, 10);
  painter.setBrush(ball);
  // Drawn after the shaft, so that the ball, centred at y 8 with radius 6, covers the shaft's
  // upper end at y 10.
  painter.drawEllipse(QPoint(16, 8), 6, 6);
  if (crossed) {
    painter.setPen(QPen(Qt::red, 3));
    painter.drawLine(3, 3, 29, 29);
  }
  return QIcon(picture);
}

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// setTrayImage() selects an icon by its position in this list, so the order must stay in step with
// the image numbers the joystick object reports.
QList<QIcon> JoystickStateImages() {
  return {stickGlyph(Qt::green, false), stickGlyph(Qt::yellow, false), stickGlyph(Qt::lightGray, true)};
}

// The order matters: the icon is given PopupMenu1, so buildMenu() runs before it, and the joystick
// object is given this window, so the controls it writes to exist by then.
JoystickForm::JoystickForm(joystick::Backend& backend) : prompts_(this) {
  setObjectName("Joystick");
  setWindowTitle("Joystick");
  buildControls();
  buildMenu();
  tray_ = std::make_unique<ui::TrayIcon>(JoystickStateImages(), PopupMenu1);
  tray_->setTip("Joystick");
  // Like the other handlers, this one reads joystick_ only when it runs, so it may be connected
  // before the object is created below.
  connect(tray_.get(), &ui::TrayIcon::doubleClicked, this, ui::guarded([this] { joystick_->CmdShowFormExecute(); }));
  // The desktop's end of the session closes the window; session_ has noted it first.
  connect(qGuiApp, &QGuiApplication::commitDataRequest, this, &JoystickForm::endSession);
  joystick_ = std::make_unique<TJoystick>(*this, prompts_, backend);
  // Stays off until start() has seen that the loop is running.
  Timer1.setEnabled(false);
  Timer1.setInterval(kLoopPeriod);
  Timer1.onTimer = [this] { joystick_->Timer1Timer(); };
}

// The timer stops first, so no pass runs while the window is taken down, and the icon goes before
// the menu it was given. PopupMenu1 was made without a parent, so it has to be deleted here.
JoystickForm::~JoystickForm() {
  Timer1.setEnabled(false);
  tray_.reset();
  delete PopupMenu1;
}

void JoystickForm::buildControls() {
  CheckBox1 = new QCheckBox("Show Motor Velocities", this);
  CheckBox1->setObjectName("CheckBox1");
  JyIndicator = new Shape("JyIndicator", this);
  Label8 = new QLabel("Busy status", this);
  Label8->setObjectName("Label8");

  auto* axes = new QGridLayout;
  for (int i = 0; i < TJoystick::kMaxAxes; ++i) {
    AxisLabel[i] = new QLabel(QString("Axis %1").arg(i + 1), this);
    AxisLabel[i]->setObjectName(kAxisLabels[i]);
    ProgressBar[i] = new QProgressBar(this);
    ProgressBar[i]->setObjectName(QString("ProgressBar%1").arg(i + 1));
    // A provisional range; setAxisBarRange() replaces it once the joystick's own limits are known.
    ProgressBar[i]->setRange(0, 100);
    ProgressBar[i]->setValue(0);
    ProgressBar[i]->setTextVisible(false);
    VelocityLabel[i] = new QLabel("0", this);
    VelocityLabel[i]->setObjectName(QString("LblAxis%1Vel").arg(i + 1));
    VelocityLabel[i]->setMinimumWidth(70);
    axes->addWidget(AxisLabel[i], i, 0);
    axes->addWidget(ProgressBar[i], i, 1);
    axes->addWidget(VelocityLabel[i], i, 2);
  }
  auto* buttons = new QGridLayout;
  for (int i = 0; i < TJoystick::kMaxButtons; ++i) {
    ButtonLamp[i] = new Shape(QString("Shape%1").arg(i + 1).toLatin1().constData(), this);
    ButtonLabel[i] = new QLabel(QString("Button %1").arg(i + 1), this);
    // Numbering continues after the axis labels: button 0 is Label4, button 3 is Label7.
    ButtonLabel[i]->setObjectName(QString("Label%1").arg(i + 4));
    // Each button takes two grid columns, lamp then label: button 2 sits in columns 4 and 5.
    buttons->addWidget(ButtonLamp[i], 0, 2 * i);
    buttons->addWidget(ButtonLabel[i], 0, 2 * i + 1);
  }
  buttons->addWidget(JyIndicator, 1, 0);
  buttons->addWidget(Label8, 1, 1, 1, 3);

  RadioGroup1 = new QGroupBox("Mapping Mode", this);
  RadioGroup1->setObjectName("RadioGroup1");
  auto* modes = new QVBoxLayout(RadioGroup1);
  for (int mode = 0; mode < 3; ++mode) {
    RadioButton[mode] = new QRadioButton(kModeCaptions[mode], RadioGroup1);
    RadioButton[mode]->setObjectName(QString("RadioButton%1").arg(mode + 1));
    modes->addWidget(RadioButton[mode]);
    // Uses clicked, which setChecked() does not emit, so a mode set by setModeChecked() is not
    // sent back to the joystick object as if the user had chosen it. The handler looks up the
    // checked button and passes its index as the mode.
    connect(RadioButton[mode], &QRadioButton::clicked, this, ui::guarded([this] {
              for (int m = 0; m < 3; ++m)
                if (RadioButton[m]->isChecked()) return joystick_->RadioButton1Click(m);
            }));
  }
  RadioButton[MapSlow]->setChecked(true);
  BitBtn1 = new QPushButton("Setup...", this);
  BitBtn1->setObjectName("BitBtn1");
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setSizeGripEnabled(false);

  auto* controls = new QGridLayout;
  controls->addWidget(CheckBox1, 0, 0);
  controls->addWidget(RadioGroup1, 0, 1, 2, 1);
  controls->addWidget(BitBtn1, 1, 0, Qt::AlignLeft | Qt::AlignBottom);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(axes);
  layout->addLayout(buttons);
  layout->addLayout(controls);
  layout->addWidget(StatusBar1);
  resize(420, 300);
}

void JoystickForm::buildMenu() {
  auto action = [this](const char* name, const char* caption, auto handler) {
    // The window is the parent, so a command lives as long as the window even when no menu holds
    // it.
    auto* command = new QAction(caption, this);
    command->setObjectName(name);
    connect(command, &QAction::triggered, this, ui::guarded(handler));
    return command;
  };
  CmdShowForm = action("CmdShowForm", "Open", [this] { joystick_->CmdShowFormExecute(); });
  CmdHideForm = action("CmdHideForm", "Hide", [this] { joystick_->CmdHideFormExecute(); });
  // PopupMenu1 leaves Hide out; the command is attached to the window itself instead.
  addAction(CmdHideForm);
  CmdSetupDlg = action("CmdSetupDlg", "Show Setup Dialog", [this] { joystick_->CmdSetupDlgExecute(); });
  CmdMap[MapSlow] = action("CmdMapSlow", "Slow Joystick", [this] { joystick_->CmdMapSlowExecute(); });
  CmdMap[MapFast] = action("CmdMapFast", "Fast Joystick", [this] { joystick_->CmdMapFastExecute(); });
  CmdMap[MapLog] = action("CmdMapLog", "Log Joystick", [this] { joystick_->CmdMapLogExecute(); });
  CmdToggleJoystickEnabled =
      action("CmdToggleJoystickEnabled", "Disable Joystick", [this] { joystick_->CmdToggleJoystickEnabledExecute(); });
  // Goes through quit() and not straight to the joystick object, because a confirmed quit must
  // also close the window.
  CmdQuit = action("CmdQuit", "Quit...", [this] { quit(); });
  // An action group is exclusive by default: checking one mode unchecks the other two.
  auto* modes = new QActionGroup(this);
  for (QAction* mode : CmdMap) {
    mode->setCheckable(true);
    modes->addAction(mode);
  }
  CmdMap[MapSlow]->setChecked(true);
  // The button triggers the menu's action, so both ways into the setup dialog share one handler.
  connect(BitBtn1, &QPushButton::clicked, CmdSetupDlg, &QAction::trigger);

  PopupMenu1 = new QMenu;
  PopupMenu1->setObjectName("PopupMenu1");
  PopupMenu1->addAction(CmdShowForm);
  PopupMenu1->addAction(CmdSetupDlg);
  PopupMenu1->addSeparator();
  for (QAction* mode : CmdMap) PopupMenu1->addAction(mode);
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(CmdToggleJoystickEnabled);
  PopupMenu1->addAction(CmdQuit);
}

// Without a notification area the window shows at once, as there would be no icon to open it from.
// The timer follows loopRunning(), so a create handler that failed leaves it off and no pass is
// run.
void JoystickForm::start() {
  hasTray_ = tray_->show();
  if (!hasTray_) show();
  joystick_->FormCreate();
  Timer1.setEnabled(joystick_->loopRunning());
}

// Drops a session end noted earlier, so that this counts as an ordinary quit. When
// CmdQuitExecute() returns false the window stays and the loop goes on. Otherwise quitting_ tells
// closeEvent() that the question has been answered, so that close() does not ask it again.
void JoystickForm::quit() {
  session_.clear();
  if (!joystick_->CmdQuitExecute()) return;
  quitting_ = true;
  close();
}

void JoystickForm::endSession() {
  session_.queryEnd();
  close();
}

void JoystickForm::closeEvent(QCloseEvent* event) {
  bool mayClose = true;
  // The exchange resets the flag at once, so it covers just the close() issued by quit(); a later
  // close asks again.
  if (!std::exchange(quitting_, false)) {
    // The joystick object must hear of the session's end before FormCloseQuery(), which then
    // agrees without showing the dialog.
    if (session_.ending()) joystick_->QueryEndSession();
    ui::runGuarded([&] { mayClose = joystick_->FormCloseQuery(); });
  }
  if (!mayClose) {
    event->ignore();
    return;
  }
  // Reached only when the close is accepted; after a refused close the timer must keep running,
  // since the program goes on in the background.
  Timer1.setEnabled(false);
  event->accept();
  emit closed();
}

void JoystickForm::setCaption(const std::string& caption) { setWindowTitle(text(caption)); }

// `axis` must lie in 0 to kMaxAxes - 1: this and the other axis setters use it as an index without
// a check.
void JoystickForm::setAxisBarRange(int axis, LONG minimum, LONG maximum) {
  ProgressBar[axis]->setRange(static_cast<int>(minimum), static_cast<int>(maximum));
}

void JoystickForm::setAxisBar(int axis, LONG position) { ProgressBar[axis]->setValue(static_cast<int>(position)); }

void JoystickForm::setAxisLabel(int axis, const std::string& name) { AxisLabel[axis]->setText(text(name)); }

void JoystickForm::setVelocityLabel(int axis, const std::string& velocity) {
  VelocityLabel[axis]->setText(text(velocity));
}

void JoystickForm::setButtonLabel(int button, const std::string& name) { ButtonLabel[button]->setText(text(name)); }

void JoystickForm::setButtonLamp(int button, bool pressed) {
  ButtonLamp[button]->setBrush(pressed ? Qt::red : Qt::green);
}

void JoystickForm::setBusyLamp(bool mayDrive) { JyIndicator->setBrush(mayDrive ? Qt::green : Qt::yellow); }

// A mode outside MapSlow to MapLog is ignored, as it would index past both arrays. Radio button
// and menu item are set together to keep them in step, and setChecked() emits neither clicked nor
// triggered, so no command comes back.
void JoystickForm::setModeChecked(int mode) {
  if (mode < MapSlow || mode > MapLog) return;
  RadioButton[mode]->setChecked(true);
  CmdMap[mode]->setChecked(true);
}

// The loop reports these every 10 ms: only changes reach the menu and the icon.
void JoystickForm::setEnableCaption(const std::string& caption) {
  if (CmdToggleJoystickEnabled->text() != text(caption)) CmdToggleJoystickEnabled->setText(text(caption));
}

void JoystickForm::setTrayImage(int image) {
  if (image != tray_->imageIndex()) tray_->setImageIndex(image);
}

void JoystickForm::setStatusText(const std::string& status) { StatusBar1->showMessage(text(status)); }

void JoystickForm::showApplication(bool shown) {
  if (shown) {
    // Also restores a minimised window, which show() would leave minimised; raising and activating
    // then bring it to the front.
    showNormal();
    raise();
    activateWindow();
  } else if (hasTray_) {
    hide();
  } else {
    // Without an icon to come back by, hiding would leave the program out of reach.
    showMinimized();
  }
}

bool JoystickForm::showMotorVelocities() const { return CheckBox1->isChecked(); }

}  // namespace helmrig
