/*
 * Builds the tool parameter window and carries its values between the stored preferences, the
 * controls and the tools. SetFormMode loads the preferences of one tool into fields and controls
 * and shows its frame; from then on the signal handlers keep the fields equal to what the operator
 * chose. Execute commits the smoothing points and then calls the subscribers. On unload the fields
 * are stored under the mode set last, so that mode decides which preferences are overwritten.
 * formLoad hides the frames and therefore has to run before SetFormMode.
 */
#include "ToolParametersForm.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>

#include "ErrorBox.h"
#include "SpectrumToolPref.h"
#include "Surface.h"
#include "ToolWindow.h"
#include "ViewCtlObject.h"
#include "com/ComError.h"
#include "ui/DialogService.h"
#include "TwipsRect.h"
#include "ui/Forms.h"
#include "ui/SlotGuard.h"
#include "ui/Twips.h"
#include "ui/ToolBands.h"
#include "vb/Conversions.h"
#include "vb/Errors.h"

namespace viewer {
namespace {

// Visual Basic error numbers, raised by checkStateOf and setSmoothStyle for values their controls
// cannot show.
constexpr long kInvalidPropertyValue = 380;
constexpr long kNoSuchControl = 340;

// Frames in the order of the frames_ array.
enum Frame { AddMode, SubMode, Int, Diff, Smooth, SatPrams };

// A mode code, the tool whose preferences it uses and the frame it shows.
struct ToolMode {
  const char* code;
  // Preferences are loaded and stored under this id, so changing one loses sight of the values
  // already stored.
  const char* toolId;
  Frame frame;
};
constexpr ToolMode kToolModes[] = {{"ST", "SatSub", SatPrams}, {"S", "Smooth", Smooth}, {"DS", "Differentiate", Diff},
                                   {"IS", "Integrate", Int},   {"SS", "Sub", SubMode},  {"AS", "Add", AddMode}};

// The whole code is compared, so "S" does not find "SS" or "ST". An unknown code gives null, which
// both callers answer by returning. The pointer leads into the constant table and stays valid.
const ToolMode* toolModeOf(const std::string& code) {
  for (const ToolMode& mode : kToolModes)
    if (code == mode.code) return &mode;
  return nullptr;
}

// Hands back the widget it was given, so a control can be created, placed and stored in one
// expression. The place is relative to the parent.
template <class Widget>
Widget* placed(Widget* widget, const char* name, QRect where, const char* tip = nullptr) {
  widget->setObjectName(name);
  widget->setGeometry(where);
  if (tip) widget->setToolTip(tip);
  return widget;
}

// A wrapping label whose words or lines its box cannot hold in the machine's font takes a
// smaller size of it, down to the smallest that is read.
void fitWrapped(QLabel& shown) {
  constexpr int kSmallestPoints = 6;
  // Word wrap does not break inside a word, so each word has to fit the width by itself before the
  // wrapped height says anything.
  const QStringList words = shown.text().split(' ', Qt::SkipEmptyParts);
  const auto fits = [&](const QFont& font) {
    const QFontMetrics metrics(font);
    for (const QString& word : words)
      if (metrics.horizontalAdvance(word) > shown.width()) return false;
    // The height offered is practically unlimited, so the result is what the wrapped text needs
    // and not what the box allows.
    return metrics.boundingRect(QRect(0, 0, shown.width(), 0x7FFF), Qt::TextWordWrap, shown.text()).height() <=
           shown.height();
  };
  // Goes down one point at a time and stops at the smallest size even if the text still does not
  // fit. A font sized in pixels reports -1 points, so the loop leaves it as it is.
  QFont font = shown.font();
  while (!fits(font) && font.pointSize() > kSmallestPoints) font.setPointSize(font.pointSize() - 1);
  shown.setFont(font);
}

QLabel* label(const char* text, QWidget* container, QRect where, const char* tip = nullptr) {
  auto* shown = placed(new QLabel(text, container), "label", where, tip);
  // Only boxes taller than 300 twips, 20 pixels at 96 dpi, wrap: a box of 975 twips does and a
  // one-line box of 255 does not. Both sides of the comparison are in pixels.
  shown->setWordWrap(where.height() > ui::twipsToPixels(300));
  if (shown->wordWrap()) fitWrapped(*shown);
  return shown;
}

QLabel* captionLabel(const char* text, QWidget* container, QRect where) {
  QLabel* shown = label(text, container, where);
  QFont font("MS Sans Serif");
  font.setPointSize(24);
  // The large font replaces any size label() has already fitted, so the fitting has to run again
  // after it.
  shown->setFont(font);
  fitWrapped(*shown);
  return shown;
}

// 0, 1 and 2 mean clear, ticked and greyed; anything else raises before a control is touched.
Qt::CheckState checkStateOf(SHORT value) {
  if (value < 0 || value > 2) vb::raise(kInvalidPropertyValue);
  return value == 0 ? Qt::Unchecked : value == 1 ? Qt::Checked : Qt::PartiallyChecked;
}

// A plain cast would be wrong here: Qt numbers the greyed state 1 and the ticked one 2, the
// reverse of the stored values.
SHORT valueOf(Qt::CheckState state) { return state == Qt::Unchecked ? 0 : state == Qt::Checked ? 1 : 2; }

}  // namespace

// The controls are children of the form or of its frames, so Qt deletes them with it. The signals
// are connected only after everything is built, so no handler runs on a control that does not
// exist yet.
ToolParametersForm::ToolParametersForm() : ui::Form(kName) {
  setWindowTitle("Tool Parameters");
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(ui::twipsToPixels(3675), ui::twipsToPixels(5745));
  // The places are those of an 8-point dialog font.
  QFont dialogFont = font();
  // Set before the labels are made, because they take the font over from the form and fitWrapped
  // measures with it.
  dialogFont.setPointSize(8);
  setFont(dialogFont);
  // All six frames lie in this one place, so no more than one may be visible at a time.
  const QRect frameArea = twips(120, 0, 3375, 2295);

  auto* add = frames_[AddMode] = placed(new QGroupBox("Spectrum Alignment for Add Mode", this), "fmAddMode", frameArea);
  placed(new QPushButton("Shift", add), "cmdShiftAdd", twips(1200, 1800, 735, 375));
  label(
      "The primary (red) spectrum in not changed.  The secondary (green) spectrum will be shifted.  The points "
      "marked with arrows will match after shift.",
      add, twips(120, 480, 3135, 975));

  auto* sub = frames_[SubMode] =
      placed(new QGroupBox("Spectrum Alignment for Subtract Mode", this), "fmSubMode", frameArea);
  placed(new QPushButton("Shift", sub), "cmdShift", twips(720, 1800, 735, 375));
  placed(new QPushButton("Scale", sub), "cmdScale", twips(1800, 1800, 735, 375));
  label(
      "The primary (red) spectrum is not changed. The secondary (green) spectrum will be shifted and/or scaled.  "
      "The points marked with arrows will  match after shift/scale.  Before scale operation move vertical line to "
      "mark a second B.E.  Adjusted spectra will match at pointer and line.",
      sub, twips(120, 360, 3135, 1455));

  captionLabel("Integrate Mode", frames_[Int] = placed(new QGroupBox(this), "fmInt", frameArea),
               twips(480, 480, 2535, 1215));
  captionLabel("Differentiate Mode", frames_[Diff] = placed(new QGroupBox(this), "fmDiff", frameArea),
               twips(360, 600, 2655, 1215));

  auto* smooth = frames_[Smooth] = placed(new QGroupBox("Smooth Parameters", this), "fmSmooth", frameArea);
  // The number given to each button is the smoothing style that is stored, so it must not change
  // with the order on screen.
  placed(smooth_.add(0, "Normal", smooth), "optSmooth", twips(120, 480, 1215, 255));
  placed(smooth_.add(1, "Savitsky-Golay", smooth), "optSmooth", twips(120, 960, 1695, 255));
  label("Average over Points", smooth, twips(240, 1560, 1575, 255));
  txtSmoothPts_ = placed(new QLineEdit(smooth), "txtSmoothPts", twips(2160, 1560, 855, 285));

  auto* sat = frames_[SatPrams] = placed(new QGroupBox("Satellite Parameters", this), "fmSatPrams", frameArea);
  optCapValues_ =
      placed(new QRadioButton("Use Capture Transmission values", sat), "optCapValues", twips(120, 360, 2655, 255),
             "Satellite parameters are stored with the original data.  These parameters will be used. ");
  optToolValues_ =
      placed(new QRadioButton("Use conditions set below.", sat), "optToolValues", twips(120, 720, 2655, 255),
             "The subtraction will be based on the transmission parameters and the state of the Filter.");
  chkFilterOn_ = placed(new QCheckBox("Filter On", sat), "chkFilterOn", twips(120, 1080, 1215, 255),
                        "Turn on the filter calculation.  As the transmission parameters are reduced the amount "
                        "subtracted from the peaks will be reduced.");
  txtNearPk_ = placed(new QLineEdit(sat), "txtNearPk", twips(120, 1440, 735, 285));
  label("Transmission near peak", sat, twips(960, 1440, 1815, 255),
        "Transmission of the Satellites through the X-ray filter at the peak closest to the parent peak.");
  txtFarPk_ = placed(new QLineEdit(sat), "txtFarPk", twips(120, 1800, 735, 285));
  label("Transmission far from peak", sat, twips(960, 1800, 1935, 255),
        "Transmission of the Satellites through the X-ray filter at the peak most distant from the parent peak.");

  auto* results = placed(new QGroupBox("Result Location", this), "StoreResults", twips(120, 2400, 3375, 2535));
  placed(location_.add(0, "Create new Region Name", results), "OptLocation", twips(120, 360, 2295, 255),
         "Use the name shown below for the result.");
  placed(location_.add(1, "Source Region Name +(code)", results), "OptLocation", twips(120, 720, 3135, 255),
         "The Result will have the Source or Primary name plus operation code.");
  chkRemSource_ = placed(new QCheckBox("Remove Primary Region from display", results), "chkRemSource",
                         twips(120, 1110, 2895, 255), "The Source or Primary spectrum  will no longer be displayed.");
  chkRemSecondary_ = placed(new QCheckBox("Remove Sec'ary Region from display", results), "chkRemSecondary",
                            twips(120, 1560, 3015, 255), "The Secondary spectrum will no longer be displayed.");
  txtRegName_ = placed(new QLineEdit(results), "txtRegName", twips(120, 2040, 1575, 285),
                       "The new spectrum will be stored and displayed with the new name provided.");
  label("New Region Name", results, twips(1800, 2040, 1455, 255));

  cmdExecute_ = placed(new QPushButton("&Do It", this), "cmdExecute", twips(840, 5160, 1815, 495));
  cmdExecute_->setDefault(true);

  // Qt emits clicked for the operator's click but not for setChecked, so setUseCaptureValues has
  // to call these handlers itself.
  connect(optCapValues_, &QRadioButton::clicked, this, ui::guarded([this] { capValuesClicked(); }));
  connect(optToolValues_, &QRadioButton::clicked, this, ui::guarded([this] { toolValuesClicked(); }));
  // stateChanged also fires when code changes the box, so setFilterOn reaches filterOnClicked
  // through this connection.
  connect(chkFilterOn_, &QCheckBox::stateChanged, this, ui::guarded([this] { filterOnClicked(); }));
  // textEdited reports typing only; the setText in setTransmission does not come back through
  // here.
  connect(txtNearPk_, &QLineEdit::textEdited, this,
          ui::guarded([this](const QString& text) { transmissionEdited(trnNearPk_, text); }));
  connect(txtFarPk_, &QLineEdit::textEdited, this,
          ui::guarded([this](const QString& text) { transmissionEdited(trnFarPk_, text); }));
  connect(&location_, &ui::OptionArray::click, this, ui::guarded([this](int index) { locationClicked(index); }));
  connect(chkRemSource_, &QCheckBox::stateChanged, this,
          ui::guarded([this] { removeOrig_ = valueOf(chkRemSource_->checkState()); }));
  connect(chkRemSecondary_, &QCheckBox::stateChanged, this,
          ui::guarded([this] { removeSec_ = valueOf(chkRemSecondary_->checkState()); }));
  connect(txtRegName_, &QLineEdit::textChanged, this,
          ui::guarded([this](const QString& text) { regName_ = text.toStdString(); }));
  connect(&smooth_, &ui::OptionArray::click, this, ui::guarded([this](int index) { smoothStyle_ = SHORT(index); }));
  // textChanged fires for setText too, so setSmoothPoints clears the flag again after filling the
  // box.
  connect(txtSmoothPts_, &QLineEdit::textChanged, this, [this] { pointsEdited_ = true; });
  connect(txtSmoothPts_, &QLineEdit::editingFinished, this, ui::guarded([this] { commitSmoothPoints(); }));
  connect(cmdExecute_, &QPushButton::clicked, this, ui::guarded([this] { execute(); }));
}

void ToolParametersForm::formLoad() {
  for (QGroupBox* frame : frames_) {
    frame->hide();
    frame->setEnabled(false);
  }
  chkRemSecondary_->hide();
  chkRemSecondary_->setEnabled(false);
  enteringAnotherToolMode_ = false;
}

// Loads the preferences of the tool behind the code and shows its frame. For an unknown code only
// mode_ changes, and storePreferences later writes nothing for it.
void ToolParametersForm::SetFormMode(const std::string& code) {
  mode_ = code;
  const ToolMode* mode = toolModeOf(code);
  if (!mode) return;
  auto prefs = com::make<SpectrumToolPref>();
  prefs->upload(mode->toolId);
  for (QGroupBox* frame : frames_) frame->setVisible(frame == frames_[mode->frame]);
  frames_[mode->frame]->setEnabled(true);
  const std::string regionName(com::view(prefs->regionName()));
  switch (mode->frame) {
    case SatPrams:
      // The filter goes before setUseCaptureValues. Its handler enables the transmission boxes
      // when the filter is ticked, and capValuesClicked must have the last word to lock them when
      // the captured values are used.
      setFilterOn(prefs->filterOn());
      setTrnFarPk(prefs->tranFar());
      setTrnNearPk(prefs->tranNear());
      setUseCaptureValues(prefs->useCapturePram());
      break;
    case Smooth:
      setSmoothStyle(prefs->smoothMode());
      setSmoothPoints(prefs->nbrPoints());
      setUseCaptureValues(prefs->useCapturePram());
      break;
    case Int:
    case Diff: setUseCaptureValues(prefs->useCapturePram()); break;
    case AddMode:
    case SubMode:
      // Only adding and subtracting have a secondary spectrum to remove, so the box that formLoad
      // hid appears for these two.
      chkRemSecondary_->show();
      chkRemSecondary_->setEnabled(true);
      setRemoveOrig(prefs->removeCur());
      setRemoveSec(prefs->removeSec());
      setOldName(prefs->oldNameC());
      setRegName(regionName);
      return;
  }
  setRemoveOrig(prefs->removeCur());
  setOldName(prefs->oldNameC());
  setRegName(regionName);
}

// Selects the button and runs its handler, so that the enabled state of the filter controls
// follows. A value other than 0 or 1 is stored without touching the buttons.
void ToolParametersForm::setUseCaptureValues(SHORT value) {
  useCaptureValues_ = value;
  if (value == 1) {
    optCapValues_->setChecked(true);
    capValuesClicked();
  } else if (value == 0) {
    optToolValues_->setChecked(true);
    toolValuesClicked();
  }
}

void ToolParametersForm::setFilterOn(SHORT value) {
  filterOn_ = value;
  chkFilterOn_->setCheckState(checkStateOf(value));
}

// A stored transmission outside 0 to 1 is told and replaced by 1, so that what the box
// shows is what the tool uses.
void ToolParametersForm::setTransmission(double& property, QLineEdit& box, double value) {
  // The limits 0 and 1 themselves are kept. A stored 1.4 brings the message, and both the property
  // and the box become 1.
  if (value < 0 || value > 1) {
    ui::msgBox("Transmission must be greater than 0 and less than 1.", ui::vbExclamation, "Message");
    value = 1;
  }
  property = value;
  box.setText(QString::fromStdString(vb::CStr(value)));
}

// Runs at every keystroke. Text that is not yet a number is passed over, and an out-of-range
// number brings the message; in both cases the property keeps its last good value. After 0.5,
// typing 5 leaves 0.5 in use.
void ToolParametersForm::transmissionEdited(double& property, const QString& text) {
  const std::string typed = text.toStdString();
  if (!vb::IsNumeric(typed)) return;
  const double value = vb::CDbl(typed);
  if (value >= 0 && value <= 1)
    property = value;
  else
    ui::msgBox("Transmission must be greater than 0 and less than 1.", ui::vbExclamation, "Message");
}

void ToolParametersForm::setRemoveOrig(SHORT value) {
  removeOrig_ = value;
  chkRemSource_->setCheckState(checkStateOf(value));
}

void ToolParametersForm::setRemoveSec(SHORT value) {
  removeSec_ = value;
  chkRemSecondary_->setCheckState(checkStateOf(value));
}

void ToolParametersForm::setOldName(SHORT value) {
  oldName_ = value;
  // Only 0 and 1 have a button. The handler is called directly so that the name box is enabled or
  // locked to match.
  if (value == 0 || value == 1) {
    location_.setValue(value);
    locationClicked(value);
  }
}

void ToolParametersForm::setRegName(const std::string& value) {
  regName_ = value;
  txtRegName_->setText(QString::fromStdString(value));
}

void ToolParametersForm::setSmoothPoints(LONG value) {
  smoothPoints_ = value;
  txtSmoothPts_->setText(QString::number(value));
  // Has to follow setText, which marks the text as edited. A value set by code counts as accepted
  // and is not checked again.
  pointsEdited_ = false;
  pointsAccepted_ = true;
}

void ToolParametersForm::setSmoothStyle(SHORT value) {
  // Checked before the field is written, so smoothStyle_ keeps its former value when the style has
  // no button.
  if (value != 0 && value != 1) vb::raise(kNoSuchControl);
  smoothStyle_ = value;
  smooth_.setValue(value);
}

void ToolParametersForm::capValuesClicked() {
  useCaptureValues_ = 1;
  txtNearPk_->setEnabled(false);
  txtFarPk_->setEnabled(false);
  chkFilterOn_->setEnabled(false);
}

// The transmissions matter only with the filter on, so their boxes open only if it is ticked.
void ToolParametersForm::toolValuesClicked() {
  useCaptureValues_ = 0;
  chkFilterOn_->setEnabled(true);
  const bool ticked = chkFilterOn_->checkState() == Qt::Checked;
  txtNearPk_->setEnabled(ticked);
  txtFarPk_->setEnabled(ticked);
}

void ToolParametersForm::filterOnClicked() {
  const Qt::CheckState state = chkFilterOn_->checkState();
  // The greyed state is neither on nor off, so the field and the boxes stay as they are.
  if (state == Qt::PartiallyChecked) return;
  const bool ticked = state == Qt::Checked;
  txtNearPk_->setEnabled(ticked);
  txtFarPk_->setEnabled(ticked);
  filterOn_ = ticked ? 1 : 0;
}

void ToolParametersForm::locationClicked(int index) {
  oldName_ = SHORT(index);
  // Only location 0 uses a typed name; with location 1 the name comes from the source region, so
  // the box is locked.
  txtRegName_->setEnabled(index == 0);
}

// Checks the typed number of points once per edit and remembers the verdict. Leaving the box and
// then pressing the button asks twice: with 5 points and style 1 the message appears the first
// time, and the second call just returns false.
bool ToolParametersForm::commitSmoothPoints() {
  if (!pointsEdited_) return pointsAccepted_;
  pointsEdited_ = false;
  // Set to refused beforehand, so that an error raised during the conversion does not count as
  // accepted.
  pointsAccepted_ = false;
  const std::string typed = txtSmoothPts_->text().toStdString();
  // Text that is not a number is let through, and the previous smoothPoints_ stays in use.
  if (!vb::IsNumeric(typed)) return pointsAccepted_ = true;
  const double value = vb::CDbl(typed);
  if (value < 0) {
    // Style 1 needs at least 8 points: 7 is refused and 8 passes, while style 0 takes 7 as well.
    ui::msgBox("Smoothing points must positive", ui::vbExclamation, "Message");
  } else if (value < 8 && smoothStyle_ == 1) {
    ui::msgBox("When the Savitski-Golay method is selected then the number of points must be 8 or greater.",
               ui::vbOKOnly);
  } else {
    smoothPoints_ = vb::CLng(value);
    pointsAccepted_ = true;
  }
  return pointsAccepted_;
}

int ToolParametersForm::subscribeExecute(std::function<void()> onClick) {
  // The number is raised before use, so the one returned is the key under which the callback is
  // stored.
  executeSubscribers_.emplace(++nextSubscription_, std::move(onClick));
  return nextSubscription_;
}

// A refused number of smoothing points stops the run before any subscriber is called.
void ToolParametersForm::execute() {
  if (!commitSmoothPoints()) return;
  // The loop goes over a copy, so a callback may add or remove subscriptions without upsetting it.
  const auto subscribers = executeSubscribers_;
  for (const auto& [subscription, onClick] : subscribers) onClick();
}

// Return and the keypad Enter work like the button and are not passed on to ui::Form; other keys
// are.
void ToolParametersForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    ui::runGuarded([this] { execute(); });
    return;
  }
  ui::Form::keyPressEvent(event);
}

// Writes the fields back for the tool of mode_, the counterpart of SetFormMode. The settings of a
// frame are stored only for its own tool; location, removal of the primary and region name are
// stored for all of them.
void ToolParametersForm::storePreferences() {
  const ToolMode* mode = toolModeOf(mode_);
  if (!mode) return;
  auto prefs = com::make<SpectrumToolPref>();
  switch (mode->frame) {
    case SatPrams:
      prefs->setUseCapturePram(useCaptureValues_);
      prefs->setFilterOn(filterOn_);
      prefs->setTranNear(trnNearPk_);
      prefs->setTranFar(trnFarPk_);
      break;
    case Smooth:
      prefs->setSmoothMode(smoothStyle_);
      prefs->setNbrPoints(smoothPoints_);
      break;
    case AddMode:
    case SubMode: prefs->setRemoveSec(removeSec_); break;
    case Int:
    case Diff: break;
  }
  prefs->setOldNameC(oldName_);
  prefs->setRemoveCur(removeOrig_);
  prefs->setRegionName(regName_);
  prefs->update(mode->toolId);
}

// A tool mode that leaves sets the flag first; without it the operator closed the window,
// and the viewer returns to zoom mode once the unload is over (closeEvent).
void ToolParametersForm::formUnload() {
  // A failure to store is shown but does not stop the unload, so the flags below are still
  // handled.
  try {
    storePreferences();
  } catch (...) { showErrorBox("Form_Unload"); }
  if (enteringAnotherToolMode_) {
    // Cleared on use, so the flag covers a single unload and the next close by the operator is
    // seen as one.
    enteringAnotherToolMode_ = false;
    return;
  }
  closedByOperator_ = true;
}

void ToolParametersForm::closeEvent(QCloseEvent* event) {
  // The base class goes first because it can refuse the close; the mode changes only for an
  // accepted close that the operator made.
  ui::Form::closeEvent(event);
  if (event->isAccepted() && closedByOperator_) returnToZoom(viewerCtl_);
}

// Loads the form if necessary, so calling this can create the window. The cast throws if another
// kind of form is registered under the name.
ToolParametersForm& toolParameters() {
  ui::forms().define(ToolParametersForm::kName, [] { return new ToolParametersForm; });
  return dynamic_cast<ToolParametersForm&>(ui::forms().load(ToolParametersForm::kName));
}

// Uses find instead of load, for callers that must not bring the window up; the result can be null
// and has to be tested.
ToolParametersForm* loadedToolParameters() {
  return dynamic_cast<ToolParametersForm*>(ui::forms().find(ToolParametersForm::kName));
}

}  // namespace viewer
