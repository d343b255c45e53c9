/*
 * Asks the operator for the support side of the tilt stage and the reference of the take-off
 * angle, and turns the two choices into one of four codes, TLT1 to TLT4. A click writes the code
 * straight into the shared stageValues(), so formLoad() first keeps the old one in SavedTiltCode.
 * OK re-maps the R steps of an open position table from the saved code to the new one; Cancel and
 * the close box put the saved code back.
 */
#include "vornmotion/frmTiltSetup.h"

#include <QButtonGroup>
#include <QGroupBox>

#include "ui/DialogService.h"
#include "ui/SlotGuard.h"
#include "vb/Conversions.h"
#include "vornmotion/MotionForms.h"
#include "vornmotion/PositionTableForm.h"
#include "vornstage/StageValues.h"
#include "vornstage/Tilt.h"
#include "vornmotion/frmMotion.h"

namespace vornmotion {

using vornstage::isTiltCode;
using vornstage::remapTiltSteps;
using vornstage::stageValues;
namespace {

QRadioButton* option(QGroupBox* frame, QButtonGroup* group, const char* name, const char* caption, QRect place) {
  auto* button = new QRadioButton(caption, frame);
  button->setObjectName(name);
  button->setGeometry(place);
  group->addButton(button);
  return button;
}

// Checks `chosen` of the group, or none when it is null, without running Click.
void showOption(QRadioButton* first, QRadioButton* second, QRadioButton* chosen) {
  QButtonGroup* group = first->group();
  // An exclusive group refuses to uncheck its checked button, so a null `chosen` would leave the
  // old choice showing.
  group->setExclusive(false);
  first->setChecked(first == chosen);
  second->setChecked(second == chosen);
  group->setExclusive(true);
}

}  // namespace

frmTiltSetup::frmTiltSetup() : ui::Form("frmTiltSetup") {
  setWindowTitle("Tilt Setup");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::CustomizeWindowHint);
  resize(4680, 5550);
  Label1 = new QLabel(
      "The tilt stage can be loaded with the support  bearings on the left or right.  Your choice usually depends on "
      "the flood gun position.  Please select a support side.",
      this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(8, 8, 296, 56);
  Label1->setWordWrap(true);

  auto* support = new QGroupBox("Choose Support Side", this);
  support->setGeometry(8, 68, 296, 64);
  // Each frame has its own group, so picking a support side does not undo the reference.
  auto* supportGroup = new QButtonGroup(support);
  optSuptLf = option(support, supportGroup, "optSuptLf", "Support on Left", {10, 18, 270, 20});
  OptSuptRt = option(support, supportGroup, "OptSuptRt", "Support on Right", {10, 40, 270, 20});

  Label2 = new QLabel(
      "The take-off angle is measured between the axis of the lens and a sample reference.  The surface normal or the "
      "plane of the surface can be used as the surface reference.  Select a method of defining the take-off angle.",
      this);
  Label2->setObjectName("Label2");
  Label2->setGeometry(8, 138, 296, 72);
  Label2->setWordWrap(true);

  auto* reference = new QGroupBox("Define Take-off Angle", this);
  reference->setGeometry(8, 214, 296, 64);
  auto* referenceGroup = new QButtonGroup(reference);
  optTOFn =
      option(reference, referenceGroup, "optTOFn", "Angle between lens axis and sample normal.", {10, 18, 280, 20});
  optTOFp =
      option(reference, referenceGroup, "optTOFp", "Angle between lens axis and sample surface.", {10, 40, 280, 20});

  cmbOK = new QPushButton("OK", this);
  cmbOK->setObjectName("cmbOK");
  cmbOK->setGeometry(60, 300, 80, 28);
  cmbCancel = new QPushButton("Cancel", this);
  cmbCancel->setObjectName("cmbCancel");
  cmbCancel->setGeometry(170, 300, 80, 28);

  // clicked comes from the operator or click(), not from setChecked(), so showCode() does not
  // write a code back.
  for (QRadioButton* button : {optSuptLf, OptSuptRt, optTOFn, optTOFp})
    connect(button, &QRadioButton::clicked, this, ui::guarded([this] { optionClicked(); }));
  connect(cmbOK, &QPushButton::clicked, this, ui::guarded([this] { ok(); }));
  connect(cmbCancel, &QPushButton::clicked, this, ui::guarded([this] { cancel(); }));
}

void frmTiltSetup::formLoad() {
  std::string& code = stageValues().TiltCode;
  if (!code.empty()) SavedTiltCode = code;
  // Shown before the default is filled in: an empty code displays like TLT1, and SavedTiltCode
  // stays as it was.
  showCode(code);
  if (code.empty()) code = "TLT1";
}

void frmTiltSetup::showCode(const std::string& code) {
  // A code that is neither empty nor a tilt code leaves both pairs unchecked; TLT3 checks right
  // and normal.
  const bool known = code.empty() || isTiltCode(code);
  const bool left = code.empty() || code == "TLT1" || code == "TLT2";
  const bool normal = code.empty() || code == "TLT1" || code == "TLT3";
  showOption(optSuptLf, OptSuptRt, !known ? nullptr : left ? optSuptLf : OptSuptRt);
  showOption(optTOFn, optTOFp, !known ? nullptr : normal ? optTOFn : optTOFp);
}

void frmTiltSetup::optionClicked() {
  const bool left = optSuptLf->isChecked(), right = OptSuptRt->isChecked();
  const bool normal = optTOFn->isChecked(), surface = optTOFp->isChecked();
  // After an unknown code one click fills just one pair; the code stays untouched until both have
  // a choice.
  if (!(left || right) || !(normal || surface)) return;
  stageValues().TiltCode = left ? (normal ? "TLT1" : "TLT2") : (normal ? "TLT3" : "TLT4");
}

void frmTiltSetup::ok() {
  frmMotion& panel = motionPanel();
  if (loadedPositionTable()) RemapTiltRows(panel, SavedTiltCode, stageValues().TiltCode);
  panel.UpdatePosBoxText("R");
  // Set before unload(), or queryUnload() would put the old code back.
  closing_ = true;
  unload();
}

void frmTiltSetup::cancel() {
  stageValues().TiltCode = SavedTiltCode;
  showCode(SavedTiltCode);
  closing_ = true;
  unload();
}

// The close box acts as Cancel: a code changed by the clicks is not kept without re-mapping.
void frmTiltSetup::queryUnload(bool&) {
  if (!closing_) stageValues().TiltCode = SavedTiltCode;
}

// Keeps the angle readings of the rows by changing their motor steps. With 300 steps a degree and
// 55 degrees to the normal at step 0, 3000 steps read 65 under TLT1; under TLT2 the same 65 is 25
// to the normal, so the row becomes -9000.
void RemapTiltRows(frmMotion& panel, const std::string& oldCode, const std::string& newCode) {
  // The R column holds motor steps while R is shown as tilt; in other units there is nothing to
  // re-map.
  if (panel.cboRUnits->currentText().toUpper() != "TILT") return;
  PositionTableForm* table = loadedPositionTable();
  if (!table) return;
  const long rows = table->positionRowCount();
  // A first pass over the rows, so that one bad R stops the work before the header or a row is
  // changed.
  for (long row = 1; row <= rows; ++row) {
    if (vb::IsNumeric(table->positionR(row))) continue;
    ui::msgBox("Row " + std::to_string(row) +
               " of the position table has no number in R.  The table keeps its tilt code and its R values.");
    return;
  }
  table->setHeaderRMS(stageValues().TiltCode);
  const double k = panel.tiltStepsPerDegree();
  for (long row = 1; row <= rows; ++row)
    table->setPositionR(row, remapTiltSteps(vb::CDbl(table->positionR(row)), oldCode, newCode, k));
}

}  // namespace vornmotion
