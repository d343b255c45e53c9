/*
 * Runs a control panel for a stage with X, Y, Z and R axes: it builds the controls, sends moves to
 * the motor control over COM and shows the positions read back. A handler that starts a move calls
 * startBusy to lock the panel and flags each axis it sets moving. Motor events arrive through two
 * sinks and lead to UpdatePosBoxText, which clears an axis's flag and, once no axis moves and
 * MovePending is set, calls endBusy. motors() fetches the motor control on first use and
 * releaseMotors drops it. The last positions read are kept in the shared StageValues.
 */
#include "vornmotion/frmMotion.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QSignalBlocker>
#include <exception>

#include "AxisCalls.h"
#include "Controls.h"
#include "MotorEvents.h"
#include "com/ComError.h"
#include "com/Module.h"
#include "ui/DialogService.h"
#include "ui/Forms.h"
#include "ui/SlotGuard.h"
#include "vb/Conversions.h"
#include "vorndialogs/frmMotorLimit.h"
#include "vorncore/MainWindowPort.h"
#include "vorncore/SharedModules.h"
#include "vornmotion/ControlColours.h"
#include "vornmotion/MotionConfiguration.h"
#include "vornmotion/PositionTableForm.h"
#include "vornstage/StageValues.h"
#include "vornstage/Tilt.h"
#include "vornstage/Units.h"

namespace vornmotion {

using vornstage::rUnitOfCode;
using vornstage::rUnitOfItem;
using vornstage::stageValues;
using vornstage::StageValues;
using vornstage::Unit;
using vornstage::xyzUnitOfCode;
using vornstage::xyzUnitOfItem;
namespace {

using controls::button;
using controls::placed;

// Buttons carry their state as a string in a dynamic property: cmdEnableMotors holds "On" or
// "Off", cmdJoystickFn holds "True" or "False". tagOf gives an empty string for a control that was
// never tagged.
void setTag(QWidget& control, const char* tag) { control.setProperty("Tag", tag); }
std::string tagOf(const QWidget& control) { return control.property("Tag").toString().toStdString(); }

// These numbers index axes_, the message tables below and the list in currentPosition, and
// watchLimit casts them to TxMotorID. Changing a value or the order means changing all of those
// together.
constexpr int kX = 0, kY = 1, kZ = 2, kR = 3;

constexpr char kLostConnection[] =
    "Application has lost connection with 6K4 controller.  Use 6K4 setup to establish connection";
constexpr char kLoadFailed[] =
    "One of the indexers has failed to communicate.  All indexers have been reintialized.  Please try to open the "
    "Motion Control Panel again.";
constexpr char kNoHpib[] = "Motion over HPIB is not supported: the stage is driven only through the 6K4 controller.";
constexpr char kEnableForUnits[] = "Motor Enable must be on to down load Measurement System to Controller";
constexpr char kEnableForJoystick[] = "Please turn motors on before trying to enable or disable joystick.";
// GotoPosition hands this text, kShutDownForGoto and kMoveAborted back as its answer instead of
// showing them; cmdGotoPos_Click then puts the answer in a message box.
constexpr char kPendingMove[] = "Motors have not compleated previous motion.";
constexpr char kShutDownForGoto[] = "Motors are SHUT DOWN, Click the MOTOR enable button";
constexpr char kShutDown[] = "Motors are SHUT DOWN";
constexpr char kMoveAborted[] = "An Error has occured in moton control.  Position change is aborted.";
constexpr char kConversionQuestion[] =
    "The Position Table will be converted to the new Measurement System.\r\nSelect [OK] if you want to change to the "
    "new measurement systems.\r\nSelect [Cancel] to keep old Measurement system.";
constexpr char kCloseTableFirst[] = "Please close the Position Table Form before closing the Motion Control Panel.";
constexpr char kChangeAfterMotion[] = "Try changing scale after motion stops";
constexpr char kSelectMotors[] = "Select [Motors] on the Motion Control Panel\r\nto enable this function";
constexpr char kLimitReadFailed[] = "error reading limit status";
constexpr char kContNotResponding[] =
    "R axis Indexer not responding. Consider using Configure Motors to uninstall the R axis.";

// "<L> axis Indexer not responding. Consider uninstalling the <L> axis."
const char* const kNotResponding[] = {
    "X axis Indexer not responding. Consider uninstalling the X axis.",
    "Y axis Indexer not responding. Consider uninstalling the Y axis.",
    "Z axis Indexer not responding. Consider uninstalling the Z axis.",
    "R axis Indexer not responding. Consider uninstalling the R axis.",
};
const char* const kNotRespondingOnGoto[] = {
    "X axis Indexer not responding. Consider uninstalling the X axis.",
    "Y axis Indexer not responding. Consider uninstalling the Y axis.",
    "Z axis Indexer not responding. Consider Uninstalling the Z axis.",
    "R axis Indexer not responding. Consider Uninstalling the R axis.",
};
// Three entries only, for X, Y and Z: indexing this with kR would read past the end. rUnitClicked
// takes its text from kNotResponding instead.
const char* const kNotRespondingOnUnit[] = {
    "X  axis Indexer not responding. Consider using Motor Setup to uninstall the X axis",
    "Y axis Indexer not responding. Consider using the Motors Setup to uninstall the Y axis.",
    "Z axis Indexer not responding. Consider using Motors Setup to uninstall the Z axis.",
};
const char* const kNotRespondingOnHome[] = {
    "X motor Indexer not responding. Consider using Configure Motors to uninstall the X axis.",
    "Y motor Indexer not responding. Consider using Configure Motors to uninstall the Y axis.",
    "Z motor Indexer not responding. Consider using Configure Motors to uninstall the Z axis.",
    "R motor Indexer not responding. Consider using Configure Motors to uninstall the R axis.",
};

// 0..3 for "X".."R", -1 for any other name.
int axisIndex(const std::string& name) {
  static const std::string kLetters[] = {"X", "Y", "Z", "R"};
  for (int i = 0; i < 4; ++i)
    if (name == kLetters[i]) return i;
  return -1;
}

// Returns a reference into the shared StageValues, so assigning through it changes what other
// users of those values see. The index is not checked and must be 0 to 3.
double& currentPosition(int axis) {
  StageValues& values = stageValues();
  double* const positions[] = {&values.CurrentXPos, &values.CurrentYPos, &values.CurrentZPos, &values.CurrentRPos};
  return *positions[axis];
}

QLabel* label(QWidget* parent, const char* text, QRect place) {
  auto* shown = new QLabel(text, parent);
  shown->setGeometry(place);
  return shown;
}

// Shows a caption laid out for a fixed-width button on as many lines as it needs.
void wrapCaption(QPushButton& button) {
  // A push button does not wrap its text, so a child label carries the caption. simplified()
  // collapses the padding blanks, turning "  Configure       Motors" into "Configure Motors".
  auto* caption = new QLabel(button.text().simplified(), &button);
  caption->setObjectName("caption");
  caption->setAlignment(Qt::AlignCenter);
  caption->setWordWrap(true);
  // Without this the label would take the mouse clicks that land on it, and the button beneath
  // would not react.
  caption->setAttribute(Qt::WA_TransparentForMouseEvents);
  caption->setGeometry(button.rect().adjusted(4, 2, -4, -2));
  // The accessible name has to be taken before the text is cleared on the next line, or the button
  // would have no name for assistive tools.
  button.setAccessibleName(button.text());
  button.setText({});
}

QGroupBox* frame(QWidget* parent, const char* title, QRect place) {
  auto* box = new QGroupBox(title, parent);
  box->setGeometry(place);
  return box;
}

}  // namespace

frmMotion::frmMotion(vorncore::MainWindowPort& window)
    : ui::Form("frmMotion"),
      window_(window),
      motorSink_(com::make<MotorEventSink>()),
      buttonSink_(com::make<ExtraButtonSink>()),
      motorEvents_(std::make_unique<EventConnection>()),
      buttonEvents_(std::make_unique<EventConnection>()) {
  setWindowTitle("MOTION Controles");
  resize(5010, 3915);
  // layOut creates the controls and wire connects them, so the order cannot be swapped.
  layOut();
  wire();
}

frmMotion::~frmMotion() = default;

void frmMotion::layOut() {
  label(this, "Motion Controls", {8, 2, 120, 16});
  const char* const letters[] = {"X", "Y", "Z", "R"};
  const char* const boxNames[] = {"txtXPos", "txtYPos", "txtZPos", "txtRPos"};
  const char* const labelNames[] = {"lblXPos", "lblYPos", "lblZPos", "lblRPos"};
  ui::TextBox** boxes[] = {&txtXPos, &txtYPos, &txtZPos, &txtRPos};
  QLabel** labels[] = {&lblXPos, &lblYPos, &lblZPos, &lblRPos};
  for (int i = 0; i < 4; ++i) {
    // Rows are 26 pixels apart and 22 high: the tops fall at 20, 46, 72 and 98, so the R row ends
    // at 120, just above the Goto button at 126.
    const int top = 20 + i * 26;
    *labels[i] = placed(new QLabel(letters[i]), this, labelNames[i], {8, top, 84, 22});
    QFont bold = (*labels[i])->font();
    bold.setBold(true);
    (*labels[i])->setFont(bold);
    setBackColour(**labels[i], kLabelBack);
    *boxes[i] =
        placed(new ui::TextBox, this, boxNames[i], {96, top, 64, 22}, "Display current position, Enter new Position");
    (*boxes[i])->setAlignment(Qt::AlignCenter);
    (*boxes[i])->setMaxLength(6);
    // axes_ holds the same widgets as the named members, in the order of kX to kR. Code that loops
    // over axes goes through axes_, and the letter stored here is also the one that starts the
    // label text and names the axis to UpdatePosBoxText.
    axes_[i] = Axis{letters[i][0], *boxes[i], *labels[i]};
  }

  frame(this, "Units", {166, 16, 76, 104});
  label(this, "XYZ", {172, 32, 60, 14});
  cboXYZUnits = placed(new QComboBox, this, "cboXYZUnits", {172, 46, 64, 22}, "Select units of measure");
  cboXYZUnits->addItems({"mm", "inch", "raw"});
  label(this, "Rotation", {172, 72, 60, 14});
  cboRUnits = placed(new QComboBox, this, "cboRUnits", {172, 86, 64, 22}, "Select units of measure");
  cboRUnits->addItems({"deg", "raw", "tilt"});

  cmdGotoPos = button(this, "cmdGotoPos", "Goto  * or Get", {8, 126, 152, 26},
                      "Goto postion specified or Get Joystick Position.  *  = Use Enter.");
  cmdGotoPos->setDefault(true);

  // The frame at the panel's right edge grows to its title in the machine's font, and the panel with it.
  QGroupBox* home = frame(this, "Home Controles", {244, 16, 88, 104});
  // The 16 pixels leave room beside the title. With a title 80 pixels wide, titled is 96, which
  // exceeds the frame's 88, so both the panel and the frame grow by 8.
  const int titled = home->fontMetrics().horizontalAdvance(home->title()) + 16;
  if (titled > home->width()) {
    // The qualified call goes straight to Qt's resize, which counts in pixels as fontMetrics does.
    // The panel must be widened by the difference before the frame itself grows, because the sum
    // uses the frame's old width.
    QWidget::resize(QWidget::width() + titled - home->width(), QWidget::height());
    home->resize(titled, home->height());
  }
  label(this, "SET", {250, 30, 40, 14});
  cmdSetHomeXYZ = button(this, "cmdSetHomeXYZ", "XYZ", {250, 44, 38, 22}, "Set current position as XYZ home");
  cmdSetHomeR = button(this, "cmdSetHomeR", "R", {290, 44, 36, 22}, "Set current position as R home");
  label(this, "GOTO", {250, 70, 40, 14});
  cmdGotoHomeXYZ = button(this, "cmdGotoHomeXYZ", "XYZ", {250, 84, 38, 22}, "Goto home for XYZ");
  cmdGotoHomeR = button(this, "cmdGotoHomeR", "R", {290, 84, 36, 22}, "Goto home for R");

  lblJoystkMode = placed(new QLabel("  Joystick home disabled."), this, "lblJoystkMode", {166, 126, 164, 26},
                         "When enabled the Joystick buttons [XYZ] and [R] will set the current position as home.");
  setBackColour(*lblJoystkMode, kRed);
  setForeColour(*lblJoystkMode, kYellow);

  frame(this, "Rotation", {8, 156, 100, 50});
  cmdRCont = button(this, "cmdRCont", "Cont", {14, 174, 42, 24}, "Continuous Rotation");
  cmdRStop = button(this, "cmdRStop", "Stop", {60, 174, 42, 24}, "Stop Continuous Rotation");

  frame(this, "Enable", {112, 156, 218, 50});
  cmdMotionPanic = button(this, "cmdMotionPanic", "PANIC", {118, 174, 60, 24}, "Instant turn-off motors");
  cmdEnableMotors = button(this, "cmdEnableMotors", "Motors", {182, 174, 70, 24},
                           "Toggle to Green Enable,  Red disable.   Yellow = computer control. ");
  setBackColour(*cmdEnableMotors, kRed);
  setTag(*cmdEnableMotors, "Off");
  cmdEnableJoystick = button(this, "cmdEnableJoystick", "Joystick", {256, 174, 70, 24});
  setBackColour(*cmdEnableJoystick, kRed);

  cmdJoystickFn = button(this, "cmdJoystickFn", "Joystick buttons", {8, 212, 100, 40},
                         "Toggle the front two joystick buttons between the  [Set Home] or [Step Position] modes.");
  // "False" means the two extra joystick buttons step through the position table; "True" means
  // they set home. extraButtonPressed reads this tag on each press.
  setTag(*cmdJoystickFn, "False");
  cmdConf = button(this, "cmdConf", "  Configure       Motors", {112, 212, 106, 40});
  cmdAngleSetUp = button(this, "cmdAngleSetUp", "     Angle           Setup", {222, 212, 108, 40},
                         "Set up the coordinates and orientation for angle stage.");
  cmdAngleSetUp->setEnabled(false);
  // wrapCaption copies the caption and measures the button's rectangle, so it comes after the
  // three buttons have their text and place.
  for (QPushButton* twoLines : {cmdJoystickFn, cmdConf, cmdAngleSetUp}) wrapCaption(*twoLines);

  // Timer1 polls a limit switch and is started by limitSwitchHit. Timer2 refreshes the shown
  // positions and runs while the drives are switched on. Both start disabled because no motor
  // control has been fetched yet.
  Timer1.setInterval(500);
  Timer1.setEnabled(false);
  Timer2.setInterval(500);
  Timer2.setEnabled(false);
}

void frmMotion::wire() {
  // Each click passes through ui::guarded, so the handlers can let exceptions from COM_CHECK or
  // com::vbError leave them.
  const auto on = [this](QPushButton* control, void (frmMotion::*handler)()) {
    connect(control, &QPushButton::clicked, this, ui::guarded([this, handler] { (this->*handler)(); }));
  };
  on(cmdGotoPos, &frmMotion::cmdGotoPos_Click);
  on(cmdSetHomeXYZ, &frmMotion::sethomeXYZ);
  on(cmdSetHomeR, &frmMotion::setHomeR);
  on(cmdGotoHomeXYZ, &frmMotion::gotoHomeXYZ);
  on(cmdGotoHomeR, &frmMotion::gotoHomeR);
  on(cmdRCont, &frmMotion::rotateContinuous);
  on(cmdRStop, &frmMotion::stopRotation);
  on(cmdMotionPanic, &frmMotion::panic);
  on(cmdEnableMotors, &frmMotion::switchMotors);
  on(cmdEnableJoystick, &frmMotion::switchJoystick);
  on(cmdJoystickFn, &frmMotion::toggleJoystickButtons);
  on(cmdConf, &frmMotion::configureMotors);
  on(cmdAngleSetUp, &frmMotion::openTiltSetup);
  // Qt emits activated when the user picks an item, not when code sets the index. That is why
  // chooseUnit calls the click handler itself.
  connect(cboXYZUnits, &QComboBox::activated, this, ui::guarded([this] { xyzUnitClicked(); }));
  connect(cboRUnits, &QComboBox::activated, this, ui::guarded([this] { rUnitClicked(); }));
  for (ui::TextBox* box : {txtXPos, txtYPos, txtZPos, txtRPos}) box->installEventFilter(this);
  Timer1.onTimer = [this] { watchLimit(); };
  Timer2.onTimer = [this] { refreshPositions(); };

  // The motor name is what identifies the axis in these events; axisIndex turns it into an index,
  // and an unknown name gives -1. The notification code matters only for the joystick button.
  motorSink_->onMotionComplete = [this](const std::string& name, TxMotorNotify) { motionComplete(name); };
  motorSink_->onJoystickButtonClicked = [this](const std::string&, TxMotorNotify id) { joystickButtonClicked(id); };
  motorSink_->onLimitSwitchHit = [this](const std::string& name, TxMotorNotify) { limitSwitchHit(name); };
  motorSink_->onMotorError = [this](const std::string& name, TxMotorNotify) { motorError(name); };
  buttonSink_->onExtraButtonPress = [this](long button) { extraButtonPressed(button); };
}

// --- the motor control ---

ITarnexMotorControl& frmMotion::motors() {
  // The event connections are made together with the fetch, so whoever first needs the motors
  // after releaseMotors also brings the events back.
  if (!glb_Motors) {
    glb_Motors = vorncore::GetMotorControl();
    connectEvents();
  }
  return *glb_Motors;
}

IIPMotorController& frmMotion::ipMotors() {
  // The 6K4 interface is queried from the same object that motors() holds, so both pointers refer
  // to one control. When the control does not offer the interface, callers get error 91 rather
  // than a null reference.
  if (!glb_IPMotors) glb_IPMotors = com::ComPtr<ITarnexMotorControl>(&motors()).query<IIPMotorController>();
  if (!glb_IPMotors) throw com::vbError(91, "frmMotion", "The motor control has no 6K4 controller interface.");
  return *glb_IPMotors;
}

void frmMotion::connectEvents() {
  motorEvents_->connect(glb_Motors.get(), DIID_DIMotorControlXEvents, motorSink_.get());
  buttonEvents_->connect(glb_Motors.get(), DIID_DI_IPMotorConrolEvents, buttonSink_.get());
}

void frmMotion::releaseMotors() {
  // The connections are closed before the references go, so no event arrives for a control the
  // panel has already let go.
  motorEvents_->disconnect();
  buttonEvents_->disconnect();
  glb_Motors = nullptr;
  glb_IPMotors = nullptr;
}

// --- axes and positions ---

bool frmMotion::installed(int axis) const {
  // Any index other than kX, kY or kZ is answered as R.
  switch (axis) {
    case kX: return window_.AxisXInstalled();
    case kY: return window_.AxisYInstalled();
    case kZ: return window_.AxisZInstalled();
    default: return window_.AxisRInstalled();
  }
}

bool frmMotion::hasXyzAxes() const { return installed(kX) || installed(kY) || installed(kZ); }

bool frmMotion::anyMoving() const {
  for (const Axis& axis : axes_)
    if (axis.moving) return true;
  return false;
}

int frmMotion::decimalsOf(int axis) const { return axis == kR ? RDecimals : XYZDecimals; }

// Reads the number back out of the label: "X:12.5" loses its first two characters and gives 12.5.
// This needs text written by showPosition; an uninstalled axis has an empty label, so callers
// check installed first.
double frmMotion::shownValue(int axis) const { return vb::CDbl(axes_[axis].label->text().mid(2).toStdString()); }

double frmMotion::readPosition(int axis) {
  // The raw reading is rounded to the decimals of the unit in force, and only then turned into a
  // tilt angle if the R axis is shown as tilt. Unit, decimals and TiltDisplay must therefore be
  // set before a position is read again.
  double value = vb::Round(axisPosition(motors(), axis), decimalsOf(axis));
  if (axis == kR && TiltDisplay) value = MotorToTilt(value, stageValues().TiltCode);
  return value;
}

// Stores and shows the same value, so the shared position and the label agree. The letter and
// colon in front are what shownValue strips off again.
void frmMotion::showPosition(int axis, double value) {
  currentPosition(axis) = value;
  axes_[axis].label->setText(QString(axes_[axis].letter) + ":" + QString::fromStdString(vb::CStr(value)));
}

// The common end of moves, homing and unit changes: it reads the axis again, empties its entry box
// and marks it as no longer moving. With X and Y under way, the event for X leaves Y's flag set
// and returns early; the event for Y finds no axis moving and ends the pending move. An unknown
// axis name does nothing.
void frmMotion::UpdatePosBoxText(const std::string& axisName) {
  const int axis = axisIndex(axisName);
  if (axis < 0) return;
  if (installed(axis) && axisAvailable(motors(), axis)) {
    showPosition(axis, readPosition(axis));
    axes_[axis].box->clear();
  }
  // Cleared even when the axis is not installed or does not answer, so that such an axis cannot
  // keep a move pending for good.
  axes_[axis].moving = false;
  if (anyMoving() || !MovePending) return;
  // endBusy resets MovePending before the table is told, so a GotoPosition made from
  // EndMotionCleanup is not turned away as still pending. The axis position has also been stored
  // by then.
  endBusy();
  if (PositionTableForm* table = loadedPositionTable(); table && LastMoveFromTable)
    table->EndMotionCleanup(LastMoveRow);
}

// A failed read stops the refresh, so that its message is not repeated every half second.
void frmMotion::refreshPositions() {
  try {
    // Updates labels and stored values only. It does not go through UpdatePosBoxText, which would
    // wipe what the user is typing and mark a moving axis as finished.
    for (int axis : {kR, kX, kY, kZ})
      if (installed(axis)) showPosition(axis, readPosition(axis));
  } catch (...) {
    Timer2.setEnabled(false);
    throw;
  }
}

// --- tilt ---

double frmMotion::tiltStepsPerDegree() const {
  // The factor depends on the R resolution, so tilt angles are right only after formLoad has
  // replaced its starting value with the one the controller reports.
  return vornstage::tiltStepsPerDegree(window_.MotionInterfaceType(), window_.RAxisResolution());
}

std::string frmMotion::TiltToMotor(const std::string& angle, const std::string& code) const {
  return vornstage::TiltToMotor(angle, code, tiltStepsPerDegree());
}

double frmMotion::MotorToTilt(double steps, const std::string& code) const {
  return vornstage::MotorToTilt(steps, code, tiltStepsPerDegree());
}

// --- load and close ---

void frmMotion::formLoad() {
  for (Axis& axis : axes_) {
    axis.box->setText("NA");
    axis.moving = false;
  }
  // A starting value; a connected 6K4 controller overwrites it further down with its own
  // resolution.
  window_.RAxisResolution(25000);
  stageValues().TiltCode = "TLT1";
  // With both codes empty, the "MM" and "DEG" that switchMotors passes to InputMsxyz and InputMsr
  // count as a change and are applied. Codes left over from an earlier load would make those calls
  // do nothing.
  XYZUnit.clear();
  RUnit.clear();
  // Worked out before the try block because the handler at the end needs it to choose the message.
  const bool hpib = window_.MotionInterfaceType() == "HPIB";
  try {
    // Thrown inside the try block so that this case takes the same path as a failed controller:
    // motors released, message shown, form unloaded.
    if (hpib) throw com::vbError(5, "frmMotion", kNoHpib);
    if (window_.MotionInterfaceType() == "6K4") {
      VARIANT_BOOL connected = VARIANT_FALSE;
      COM_CHECK(ipMotors().get_Connected(&connected));
      if (connected) {
        LONG resolution = 0;
        // glb_IPMotors can be used directly here because the ipMotors() call above has just filled
        // it.
        COM_CHECK(glb_IPMotors->get_AxisResolution(IDMotorR, &resolution));
        window_.RAxisResolution(resolution);
        COM_CHECK(motors().put_JoyStickMonitorEnabled(VARIANT_TRUE));
        glb_VelMotors = com::createObject<IMotorVelocityController>("TarnexMotorControlLib.MotorVelocityController");
      } else {
        ui::msgBox(kLostConnection);
      }
    }
    for (int axis : {kX, kY, kZ, kR}) {
      if (installed(axis)) {
        setAxisSystem(motors(), axis, axis == kR ? MMS_DEG : MMS_MM);
        setAxisSlew(motors(), axis, axis == kR ? 90.0 : 5.0);
        continue;
      }
      // An uninstalled axis gets an empty label and a disabled, empty box, so its target stays
      // blank and a goto leaves it alone.
      axes_[axis].label->clear();
      setBackColour(*axes_[axis].label, vb::vbInactiveTitleBar);
      setBackColour(*axes_[axis].box, vb::vbInactiveTitleBar);
      axes_[axis].box->clear();
      axes_[axis].box->setEnabled(false);
    }
    show();
    // switchMotors is a toggle: setting this to false first makes it take the branch that turns
    // the drives on.
    window_.MotionInstalled(false);
    switchMotors();
    // The same trick for the joystick: from false, switchJoystick turns it on. It must follow
    // switchMotors, because it refuses to work while MotionInstalled is false.
    JoystickOn = false;
    switchJoystick();
  } catch (const std::exception&) {
    try {
      // Tries to reset the indexers; an error here is swallowed so that the motors are still
      // released and the user still gets the message. motors() may fetch the control again, which
      // is why releaseMotors comes afterwards.
      for (TxMotorID id : {IDMotorX, IDMotorY, IDMotorZ, IDMotorR}) motors().ReInitMotor(id);
    } catch (const std::exception&) {}
    releaseMotors();
    ui::msgBox(hpib ? std::string(kLoadFailed) + "\r\n" + kNoHpib : std::string(kLoadFailed));
    unload();
  }
}

void frmMotion::queryUnload(bool& cancel) {
  // The table calls for the panel's moves and units, so the panel refuses to close while it is
  // loaded. Setting cancel keeps the form open, and nothing has been released at that point.
  if (vorncore::IsFormLoaded("TblPosM")) {
    ui::msgBox(kCloseTableFirst);
    cancel = true;
    return;
  }
  window_.setToolChecked("mnuMotionPnl", false);
  releaseMotors();
}

void frmMotion::formUnload() {
  Timer1.setEnabled(false);
  Timer2.setEnabled(false);
}

// --- drives and joystick ---

void frmMotion::setMotorsColour(vb::Colour colour) { setBackColour(*cmdEnableMotors, colour); }
void frmMotion::setJoystickColour(vb::Colour colour) { setBackColour(*cmdEnableJoystick, colour); }

// Toggles the drives according to MotionInstalled. Switching on sends the drive command, starts
// the position refresh and puts the units back to degrees and millimetres; switching off stops
// motion first and then cuts the drives and the joystick.
void frmMotion::switchMotors() {
  const bool fetch = !glb_Motors;
  motors();
  if (fetch) ipMotors();
  if (!window_.MotionInstalled()) {
    // Has to be set before the units are chosen below, since xyzUnitClicked and rUnitClicked
    // refuse to act while it is false.
    window_.MotionInstalled(true);
    MovePending = false;
    setTag(*cmdEnableMotors, "On");
    setMotorsColour(kGreen);
    COM_CHECK(ipMotors().SendDRIVE(VARIANT_TRUE));
    EnableGeneral();
    Timer2.setEnabled(true);
    if (installed(kR)) {
      if (axisAvailable(motors(), kR))
        InputMsr("DEG");
      else
        ui::msgBox(kNotResponding[kR]);
    }
    for (int axis : {kX, kY, kZ}) {
      if (!installed(axis)) continue;
      if (axisAvailable(motors(), axis))
        InputMsxyz("MM");
      else
        ui::msgBox(kNotResponding[axis]);
      // One pass is enough: InputMsxyz leads to xyzUnitClicked, which goes through X, Y and Z
      // itself. The first installed axis decides whether the unit is applied or a message is
      // shown.
      break;
    }
    return;
  }
  setJoystickColour(kRed);
  window_.MotionInstalled(false);
  setTag(*cmdEnableMotors, "Off");
  setMotorsColour(kRed);
  // Motion is stopped while the drives are still powered, and only then are they switched off.
  COM_CHECK(motors().StopAllMotors());
  COM_CHECK(ipMotors().SendDRIVE(VARIANT_FALSE));
  JoystickOn = false;
  // The velocity controller exists only after formLoad found a connected 6K4 controller, so it may
  // be null here.
  if (glb_VelMotors) COM_CHECK(glb_VelMotors->put_ControllerEnabled(VARIANT_FALSE));
  COM_CHECK(ipMotors().put_JoyStickMonitorEnabled(VARIANT_FALSE));
  Timer2.setEnabled(false);
}

void frmMotion::switchJoystick() {
  if (!window_.MotionInstalled()) {
    ui::msgBox(kEnableForJoystick);
    return;
  }
  // Checked before JoystickOn changes, so a missing velocity controller leaves the joystick state
  // as it was.
  if (!glb_VelMotors) throw com::vbError(91, "frmMotion", "The joystick needs the 6K4 controller's velocity control.");
  JoystickOn = !JoystickOn;
  const VARIANT_BOOL on = JoystickOn ? VARIANT_TRUE : VARIANT_FALSE;
  COM_CHECK(glb_VelMotors->put_ControllerEnabled(on));
  setJoystickColour(JoystickOn ? kGreen : kRed);
  COM_CHECK(ipMotors().put_JoyStickMonitorEnabled(on));
}

// Stops every axis and switches the drives off, so that the panel shows the truth; the
// panel is idle and hears no motor events until the Motors switch fetches the motors again.
void frmMotion::panic() {
  // An error is kept rather than thrown at once, so that the panel still goes to its off state
  // whatever the controller answers. The first error wins and is rethrown at the very end.
  std::exception_ptr failure;
  try {
    COM_CHECK(ipMotors().KillMotors(VARIANT_TRUE));
  } catch (...) { failure = std::current_exception(); }
  window_.MotionInstalled(false);
  setMotorsColour(kRed);
  setTag(*cmdEnableMotors, "Off");
  MovePending = false;
  ui::forms().unload("frmWaitRes");
  EnableGeneral();
  JoystickOn = false;
  try {
    if (glb_VelMotors) COM_CHECK(glb_VelMotors->put_ControllerEnabled(VARIANT_FALSE));
    if (glb_IPMotors) COM_CHECK(glb_IPMotors->put_JoyStickMonitorEnabled(VARIANT_FALSE));
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  setJoystickColour(kRed);
  Timer2.setEnabled(false);
  cmdEnableMotors->setEnabled(true);
  cmdEnableJoystick->setEnabled(true);
  releaseMotors();
  if (failure) std::rethrow_exception(failure);
}

// --- busy and idle ---

void frmMotion::setGeneralEnabled(bool enabled) {
  // PANIC and the rotation's Stop button are left out on purpose of this list: they have to stay
  // usable while a move locks the rest of the panel.
  for (QWidget* control : std::initializer_list<QWidget*>{cmdGotoPos, cmdRCont, cmdGotoHomeXYZ, cmdGotoHomeR,
                                                          cmdSetHomeXYZ, cmdSetHomeR, cboXYZUnits, cboRUnits, cmdConf,
                                                          cmdJoystickFn, cmdEnableMotors, cmdEnableJoystick})
    control->setEnabled(enabled);
}

std::string frmMotion::motorsTag() const { return tagOf(*cmdEnableMotors); }
std::string frmMotion::joystickFnTag() const { return tagOf(*cmdJoystickFn); }

void frmMotion::DisableGeneral() { setGeneralEnabled(false); }
void frmMotion::EnableGeneral() { setGeneralEnabled(true); }

// Yellow marks the time the program has control. The joystick button changes only if the joystick
// is on, so a red one stays red; endBusy undoes the same set.
void frmMotion::startBusy() {
  setMotorsColour(kYellow);
  if (JoystickOn) setJoystickColour(kYellow);
  DisableGeneral();
}

void frmMotion::endBusy() {
  MovePending = false;
  setMotorsColour(kGreen);
  if (JoystickOn) setJoystickColour(kGreen);
  ui::forms().unload("frmWaitRes");
  EnableGeneral();
}

void frmMotion::showWaitForm(QWidget* owner) {
  ui::Form& wait = ui::forms().load("frmWaitRes");
  if (auto* text = wait.findChild<QLabel*>("Label1")) text->setText("Steping to next positions");
  wait.resize(5200, 3400);
  wait.move(10000, 5350);
  wait.show(false, owner);
  // Lets the wait form paint before the caller goes on to the motor calls. Other queued events run
  // here too, so callers lock the panel with startBusy beforehand.
  QCoreApplication::processEvents();
}

// --- moves ---

std::string frmMotion::GotoPosition(const std::string& X, const std::string& Y, const std::string& Z,
                                    const std::string& R, bool FromTable, long Row) {
  // Answers "OK" when at least one axis has started, "NO" when no axis needed to move, and
  // otherwise a text saying why the move was refused or aborted. The row and its origin are
  // remembered because the move ends later, in UpdatePosBoxText, which reports them to the table.
  LastMoveRow = Row;
  LastMoveFromTable = FromTable;
  if (MovePending) return kPendingMove;
  if (!window_.MotionInstalled()) return kShutDownForGoto;
  startBusy();
  // Set before showWaitForm processes events, so a second call arriving during that time gets
  // kPendingMove instead of starting another move.
  MovePending = true;
  try {
    PositionTableForm* table = loadedPositionTable();
    showWaitForm(table ? dynamic_cast<QWidget*>(table) : this);
    // Old flags are cleared so that anyMoving speaks only for the axes this call starts.
    for (Axis& axis : axes_) axis.moving = false;
    const std::string targets[] = {X, Y, Z, R};
    const std::string answer = startMoves(targets, FromTable);
    // The panel stays busy on this path. The motor events end the move once the last axis has
    // finished.
    if (!answer.empty()) return answer;
  } catch (const std::exception&) {
    // If one axis had already started when another failed, the panel stays locked until the
    // started axis reports its end; with none moving, no event would come, so it is unlocked here.
    if (!anyMoving()) endBusy();
    return kMoveAborted;
  }
  endBusy();
  return "NO";
}

// "OK" when an axis moves, else empty.
std::string frmMotion::startMoves(const std::string (&targets)[4], bool fromTable) {
  for (int axis : {kX, kY, kZ}) {
    if (!installed(axis)) continue;
    if (!axisAvailable(motors(), axis)) {
      ui::msgBox(kNotRespondingOnGoto[axis]);
      continue;
    }
    // An empty target means leave this axis where it is.
    if (targets[axis].empty()) continue;
    const double target = vb::CDbl(targets[axis]);
    // The rounded target is compared with the shown value, but the unrounded one is sent. With two
    // decimals, a target of 1.234 rounds to 1.23 and causes no move when the label shows 1.23;
    // from 1.20 the axis is sent to 1.234.
    if (vb::Round(target, XYZDecimals) == shownValue(axis)) continue;
    moveAxis(motors(), axis, target);
    axes_[axis].moving = true;
  }
  if (installed(kR)) {
    if (!axisAvailable(motors(), kR)) {
      ui::msgBox(kNotRespondingOnGoto[kR]);
    } else if (!targets[kR].empty()) {
      const std::string& code = stageValues().TiltCode;
      double shown = shownValue(kR);
      // In tilt display the label holds an angle, while R targets from the table are taken as
      // motor values. The label is converted so that both sides of the comparison are in the same
      // unit.
      if (fromTable && TiltDisplay) shown = vb::CDbl(TiltToMotor(vb::CStr(shown), code));
      double target = vb::CDbl(targets[kR]);
      if (vb::Round(target, RDecimals) != shown) {
        // A typed tilt target is an angle, compared with the label as such and converted only when
        // it is sent. Table targets go out unchanged.
        if (!fromTable && TiltDisplay) target = vb::CDbl(TiltToMotor(targets[kR], code));
        moveAxis(motors(), kR, target);
        axes_[kR].moving = true;
      }
    }
  }
  return anyMoving() ? "OK" : "";
}

void frmMotion::cmdGotoPos_Click() {
  const std::string texts[] = {txtXPos->text().toStdString(), txtYPos->text().toStdString(),
                               txtZPos->text().toStdString(), txtRPos->text().toStdString()};
  // With the four boxes empty, the button reads the positions instead of moving, which is the
  // "Get" half of its caption.
  if (texts[0].empty() && texts[1].empty() && texts[2].empty() && texts[3].empty()) return GetPositions();
  const std::string answer = GotoPosition(texts[0], texts[1], texts[2], texts[3], false, 0);
  if (answer != "OK") ui::msgBox(answer);
}

void frmMotion::GetPositions() {
  for (const char* axis : {"X", "Y", "Z", "R"}) UpdatePosBoxText(axis);
}

// --- home ---

void frmMotion::sethomeXYZ() {
  for (int axis : {kX, kY, kZ}) {
    if (!installed(axis)) continue;
    if (!axisAvailable(motors(), axis)) {
      ui::msgBox(kNotRespondingOnHome[axis]);
      continue;
    }
    homeAxis(motors(), axis);
    // Reads the axis back after homing, so that the label and the stored value show the new origin
    // at once.
    UpdatePosBoxText(std::string(1, axes_[axis].letter));
  }
}

void frmMotion::setHomeR() {
  if (!installed(kR)) return;
  if (!axisAvailable(motors(), kR)) {
    ui::msgBox(kNotRespondingOnHome[kR]);
    return;
  }
  homeAxis(motors(), kR);
  UpdatePosBoxText("R");
}

void frmMotion::gotoHomeXYZ() {
  if (!hasXyzAxes()) return;
  if (!window_.MotionInstalled()) {
    ui::msgBox(kShutDown);
    return;
  }
  startBusy();
  LastMoveFromTable = false;
  showWaitForm(this);
  // Only the three linear axes are reset and started here; R has its own handler.
  for (int axis : {kX, kY, kZ}) axes_[axis].moving = false;
  for (int axis : {kX, kY, kZ}) {
    if (!installed(axis)) continue;
    if (!axisAvailable(motors(), axis)) {
      ui::msgBox(kNotResponding[axis]);
      continue;
    }
    // An axis already showing 0 is not moved. If that holds for each axis that answers, nothing
    // moves and the panel is unlocked straight away.
    if (shownValue(axis) == 0) continue;
    moveAxis(motors(), axis, 0);
    axes_[axis].moving = true;
  }
  if (anyMoving())
    MovePending = true;
  else
    endBusy();
}

void frmMotion::gotoHomeR() {
  if (!installed(kR)) return;
  if (!window_.MotionInstalled()) {
    ui::msgBox(std::string(kShutDown) + "  ");
    return;
  }
  startBusy();
  LastMoveFromTable = false;
  showWaitForm(this);
  axes_[kR].moving = false;
  if (!axisAvailable(motors(), kR)) {
    ui::msgBox(kNotResponding[kR]);
  } else if (shownValue(kR) != 0) {
    moveAxis(motors(), kR, 0);
    axes_[kR].moving = true;
    MovePending = true;
    // Returns with the panel still busy, as the motor event will end the move. The other paths
    // fall through to endBusy, because no event would follow them.
    return;
  }
  endBusy();
}

// --- continuous rotation ---

void frmMotion::rotateContinuous() {
  if (!installed(kR)) return;
  if (!axisAvailable(motors(), kR)) {
    ui::msgBox(kContNotResponding);
    return;
  }
  if (!window_.MotionInstalled()) {
    ui::msgBox(kShutDown);
    return;
  }
  startBusy();
  LastMoveFromTable = false;
  try {
    COM_CHECK(motors().RotateContinuous());
  } catch (...) {
    // No rotation began, so no later event or Stop click would unlock the panel.
    endBusy();
    throw;
  }
  // Marked like a normal move, but it has no target to reach: the panel stays locked until the
  // rotation is stopped, by the Stop button or otherwise.
  axes_[kR].moving = true;
  MovePending = true;
}

void frmMotion::stopRotation() {
  TxMotorState state = MotorIdle;
  COM_CHECK(motors().get_MotorRState(&state));
  // The state comes from the controller, not from the panel's own flag, so a click on Stop during
  // an ordinary R move has no effect.
  if (state != MotorInContinuousRotation) return;
  if (window_.MotionInstalled()) {
    COM_CHECK(motors().StopRotation());
    // Clears R's moving flag, which also ends the pending move that rotateContinuous opened.
    UpdatePosBoxText("R");
  } else {
    ui::msgBox(kShutDown);
  }
  if (JoystickOn && window_.MotionInstalled()) setJoystickColour(kGreen);
}

// --- units ---

bool frmMotion::askTableConversion() { return ui::msgBox(kConversionQuestion, ui::vbOKCancel) == ui::vbOK; }

namespace {

// Shows the item without running the list's Click.
void showItem(QComboBox& list, const char* item) {
  const QSignalBlocker quiet(list);
  // findText gives -1 for a missing item; the max turns that into 0, so the list falls back to its
  // first entry rather than showing nothing.
  list.setCurrentIndex(std::max(0, list.findText(item)));
}

}  // namespace

void frmMotion::xyzUnitClicked() {
  if (!hasXyzAxes()) return;
  if (!window_.MotionInstalled()) {
    ui::msgBox(kEnableForUnits);
    return;
  }
  const Unit* unit = xyzUnitOfItem(cboXYZUnits->currentText().toStdString());
  if (!unit) return;
  if (PositionTableForm* table = loadedPositionTable(); AskXYZConversion && table) {
    if (!askTableConversion()) {
      // The list already shows the refused choice, so it is set back to the unit in force, or to
      // "mm" when none has been applied yet.
      const Unit* inForce = xyzUnitOfCode(XYZUnit);
      showItem(*cboXYZUnits, inForce ? inForce->item : "mm");
      return;
    }
    // The table needs both the old and the new code, so this must run before XYZUnit is
    // overwritten below.
    table->ConvertXYZMS(XYZUnit, unit->code);
  }
  for (int axis : {kX, kY, kZ}) {
    if (!installed(axis)) continue;
    if (!axisAvailable(motors(), axis)) {
      ui::msgBox(kNotRespondingOnUnit[axis]);
      continue;
    }
    // The order matters: the controller's unit system and the number of decimals must be in place
    // before UpdatePosBoxText reads and rounds the position. As this sits inside the loop, the new
    // unit takes hold only if some linear axis answers.
    setAxisSystem(motors(), axis, unit->system);
    XYZDecimals = unit->decimals;
    XYZUnit = unit->code;
    UpdatePosBoxText(std::string(1, axes_[axis].letter));
  }
}

void frmMotion::rUnitClicked() {
  if (!installed(kR)) return;
  // Restores the decimals as well as the list entry, because chooseUnit has already changed
  // RDecimals by the time rUnitClicked turns a choice down.
  const auto putBack = [this] {
    const Unit* inForce = rUnitOfCode(RUnit);
    showItem(*cboRUnits, inForce ? inForce->item : "deg");
    RDecimals = inForce ? inForce->decimals : RDecimals;
  };
  TxMotorState state = MotorIdle;
  COM_CHECK(motors().get_MotorRState(&state));
  if (state == MotorInContinuousRotation) {
    // The unit is not changed during continuous rotation. The rotation is stopped, the old unit is
    // shown again and the user is asked to repeat the choice.
    COM_CHECK(motors().StopRotation());
    ui::msgBox(kChangeAfterMotion);
    putBack();
    return;
  }
  if (!window_.MotionInstalled()) {
    ui::msgBox(kEnableForUnits);
    return;
  }
  if (!axisAvailable(motors(), kR)) {
    ui::msgBox(kNotResponding[kR]);
    return;
  }
  const Unit* unit = rUnitOfItem(cboRUnits->currentText().toStdString());
  if (!unit) return;
  if (PositionTableForm* table = loadedPositionTable(); AskRConversion && table) {
    if (!askTableConversion()) {
      putBack();
      return;
    }
    table->ConvertRMS(RUnit, unit->code);
  }
  setAxisSystem(motors(), kR, unit->system);
  RDecimals = unit->decimals;
  // Has to be set before UpdatePosBoxText, since readPosition uses it to decide whether to convert
  // the R reading to an angle.
  TiltDisplay = unit->tilt;
  RUnit = unit->code;
  UpdatePosBoxText("R");
}

// Selects the unit's item as the program's choice: the list's Click applies it without the
// table question.
void frmMotion::chooseUnit(QComboBox& list, const Unit* unit, const char* firstItem, int& decimals, bool& ask,
                           void (frmMotion::*click)()) {
  // With this flag off, the click handler skips the whole table branch, so the table is neither
  // asked about nor converted. A null unit leaves the decimals alone and shows the first item.
  ask = false;
  if (unit) decimals = unit->decimals;
  showItem(list, unit ? unit->item : firstItem);
  (this->*click)();
  ask = true;
}

// Does nothing when the code is already in force, so repeated calls do not disturb the controller
// or the list.
void frmMotion::InputMsxyz(const std::string& code) {
  if (code != XYZUnit)
    chooseUnit(*cboXYZUnits, xyzUnitOfCode(code), "mm", XYZDecimals, AskXYZConversion, &frmMotion::xyzUnitClicked);
}

void frmMotion::InputMsr(const std::string& code) {
  if (code != RUnit)
    chooseUnit(*cboRUnits, rUnitOfCode(code), "deg", RDecimals, AskRConversion, &frmMotion::rUnitClicked);
}

// --- motor events ---

void frmMotion::motionComplete(const std::string& motorName) { UpdatePosBoxText(motorName); }

void frmMotion::joystickButtonClicked(TxMotorNotify eventId) {
  // Presses are ignored during a pending move, so reading the positions below cannot end that move
  // early.
  if (MovePending) return;
  if (eventId != MTR_NOTIFY_HIT_JOYSTICK_BUTTON) {
    ui::msgBox(kSelectMotors);
    return;
  }
  // Each flag set here is cleared again in the loop, by UpdatePosBoxText or directly. As
  // MovePending is false, clearing the last one does not run endBusy.
  for (Axis& axis : axes_) axis.moving = true;
  for (int axis : {kX, kY, kZ, kR}) {
    if (installed(axis)) {
      UpdatePosBoxText(std::string(1, axes_[axis].letter));
      continue;
    }
    // An uninstalled axis is reported as 0, so the table gets four defined values.
    currentPosition(axis) = 0;
    axes_[axis].moving = false;
  }
  if (PositionTableForm* table = loadedPositionTable()) {
    const StageValues& at = stageValues();
    table->ProcessPositionInfo(at.CurrentXPos, at.CurrentYPos, at.CurrentZPos, at.CurrentRPos);
  }
}

void frmMotion::extraButtonPressed(long button) {
  // In home mode button 2 sets the XYZ home and button 3 the R home. In step mode the same buttons
  // step the table up and down, and do nothing when no table is loaded.
  if (joystickFnTag() != "False") {
    if (button == 2) sethomeXYZ();
    if (button == 3) setHomeR();
    return;
  }
  PositionTableForm* table = loadedPositionTable();
  if (!table) return;
  if (button == 2) table->StepPosUpDown(true);
  if (button == 3) table->StepPosUpDown(false);
}

void frmMotion::limitSwitchHit(const std::string& motorName) {
  if (const int axis = axisIndex(motorName); axis >= 0) stopAxis(motors(), axis);
  // Remembered for watchLimit, which polls this axis. An unknown name stops no axis, and the first
  // timer tick then closes the dialog.
  LimitAxis = motorName;
  vorndialogs::ShowMotorLimit("The '" + motorName +
                                  "' motor has reached a limit.  Please us the Joystick to clear the limit "
                                  "condition.The dialoge will automatically clear when the limit is cleared.",
                              false, this);
  setMotorsColour(kGreen);
  ui::forms().unload("frmWaitRes");
  // From here watchLimit takes over; it closes the dialog and updates the axis once the limit has
  // cleared.
  Timer1.setEnabled(true);
}

void frmMotion::watchLimit() {
  const int axis = axisIndex(LimitAxis);
  try {
    if (axis >= 0) {
      VARIANT_BOOL flags[4] = {};
      COM_CHECK(vorncore::GetMotorControl()->QueryLimitSwitch(static_cast<TxMotorID>(axis), &flags[0], &flags[1],
                                                              &flags[2], &flags[3]));
      // Any flag still set means the limit has not cleared: the timer keeps running and the dialog
      // stays open.
      for (VARIANT_BOOL flag : flags)
        if (flag) return;
    }
  } catch (const std::exception&) {
    ui::msgBox(kLimitReadFailed);
    // Returns with Timer1 still on, so the switches are read again at the next tick.
    return;
  }
  Timer1.setEnabled(false);
  ui::forms().unload("frmMotorLimit");
  // Ends the interrupted axis's part of a pending move, as its normal completion would have done.
  if (axis >= 0) UpdatePosBoxText(LimitAxis);
}

// An axis stopped on a stall or a drive fault: its move ends, and with it a pending move
// when it was the last axis moving.
void frmMotion::motorError(const std::string& motorName) {
  ui::msgBox("The '" + motorName + "' motor has stopped on an error (a stall or a drive fault).  Its move has ended.");
  // Runs after the message box is closed, so the panel stays locked while the user reads it.
  UpdatePosBoxText(motorName);
}

// --- other controls ---

void frmMotion::toggleJoystickButtons() {
  // The mode flips from the tag, and the table's label is set to the opposite of the panel's: home
  // enabled goes with step disabled. Both must change together because the same two buttons serve
  // both uses.
  const bool homeMode = joystickFnTag() != "True";
  setTag(*cmdJoystickFn, homeMode ? "True" : "False");
  lblJoystkMode->setText(homeMode ? "  Joystk home enabled" : "  Joystk home disabled");
  setForeColour(*lblJoystkMode, homeMode ? kDarkGreen : kYellow);
  setBackColour(*lblJoystkMode, homeMode ? vb::vbButtonFace : kRed);
  if (PositionTableForm* table = loadedPositionTable()) {
    QLabel& stepMode = table->lblStepMode();
    stepMode.setText(homeMode ? "Joystk step disabled" : "Joystk step enabled");
    setForeColour(stepMode, homeMode ? kYellow : kDarkGreen);
    setBackColour(stepMode, homeMode ? kRed : vb::vbButtonFace);
  }
}

void frmMotion::openTiltSetup() { ui::forms().load("frmTiltSetup").show(false, this); }

// A position box selects its text from the start, 8 characters, when it gains the focus.
bool frmMotion::eventFilter(QObject* watched, QEvent* event) {
  // The selection is queued because the mouse press that gives the focus is handled after this
  // event and would clear it. Using the box as context drops the call if the box is gone by then.
  // With at most 6 characters in a box, a length of 8 covers the whole text.
  if (event->type() == QEvent::FocusIn)
    if (auto* box = qobject_cast<ui::TextBox*>(watched))
      QMetaObject::invokeMethod(
          box, [box] { box->setSelection(0, 8); }, Qt::QueuedConnection);
  return ui::Form::eventFilter(watched, event);
}

void frmMotion::configureMotors() {
  ui::forms().load("frmSetUpMotors").show(true, this);
  // Written after the form's show call returns, whether or not the user changed anything there.
  writeMotionConfiguration(window_);
}

}  // namespace vornmotion
