// The DetectorWidth page: detector widths and pass energies from the Au 4f doublet.
#include <QPlainTextEdit>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "AuDoublet.h"
#include "ControlForm2.h"
#include "ControlPanel.h"
#include "MaxPeChange.h"
#include "SetupMessages.h"
#include "registry/Key.h"
#include "ui/DialogService.h"
#include "ui/FailedCheck.h"
#include "ui/SlotGuard.h"

namespace setup {
namespace {

constexpr const char* kWidthTitle = "Detector width calibration";
constexpr const char* kSetupKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration\\TarnexSetup";
// Largest deviation of the measured separation from kAu4fSeparation at which a width counts as
// calibrated.
constexpr double kWidthTolerance = 0.02;        // eV
// Smaller corrections are not stored, which spares a commit and a new initialization of the
// spectrometer.
constexpr double kPassEnergyThreshold = 0.005;  // eV
constexpr double kFirstCentre = 85.82;          // eV
// Beyond these the measurements do not converge, or the pair is not the doublet.
constexpr int kMostWidthMeasurements = 10;
constexpr int kMostPassEnergyRounds = 10;
// Limits of the factor by which one measurement may scale a width.
constexpr double kLowestRatio = 0.8;
constexpr double kHighestRatio = 1.25;
constexpr int kChannels = 128;

// Configuration names count resolutions from 1: index 1 with "PassEvRes" gives "PassEvRes2".
std::string entry(const char* name, int resBase0) { return name + std::to_string(resBase0 + 1); }

bool outsideTolerance(double be4f7, double be4f5) {
  return std::abs(std::abs(be4f5 - be4f7) - kAu4fSeparation) > kWidthTolerance;
}

}  // namespace

// Column n belongs to resolution n + 1, so the zero-based resolution index is also the column
// number; GetAccumulationTime relies on this.
void TSpControllerForm::designAcqTimeSheet() {
  const char* columns[] = {"Res 2", "Res 3", "Res 4"};
  const int cells[2][3] = {{60, 40, 30}, {5, 5, 3}};
  acqTimeBook_.setRowText(1, "Unscanned secs");
  acqTimeBook_.setRowText(2, "Scans");
  acqTimeBook_.setRowHeadingWidthTwips(1700);
  // Sized to its cells when shown: nothing else takes room.
  acqTimeBook_.view().showTabs = false;
  acqTimeBook_.view().showHScrollBar = false;
  acqTimeBook_.view().showVScrollBar = false;
  for (int col = 1; col <= 3; ++col) {
    acqTimeBook_.setColText(col, columns[col - 1]);
    for (int row = 1; row <= 2; ++row) acqTimeBook_.setNumberRC(row, col, cells[row - 1][col - 1]);
  }
}

void TSpControllerForm::BtnDtWdStartClick() {
  if (spState != ST_IDLE || procState != SP_NONE)
    setupBox("Please stop the currently running procedure before starting this one", ui::vbInformation);
  else if (spectrometer_ && configurator_) {
    RunningProcedure running(*this);
    // What the procedure raises is shown before a close asked for meanwhile takes effect.
    ui::runGuarded([this] { CalibrateDetectorWidths(); });
  } else if (spectrometer_)
    setupBox("Configuration information unavailable", ui::vbExclamation);
  else
    setupBox("Spectrometer unavailable", ui::vbExclamation);
}

// Measures resolutions 2 to 4 one after another, then derives the width of resolution 1, and for
// supply type 2 that of resolution 5, from the result of resolution 2. The derivation must
// therefore come after the loop.
bool TSpControllerForm::CalibrateDetectorWidths() {
  abortFlag = false;
  for (int resBase0 = 1; resBase0 <= 3; ++resBase0) {
    // A failed resolution leaves abortFlag set, so the procedure ends here with false and derives
    // nothing.
    if (!CalibrateResolution(resBase0, GetAccumulationTime(resBase0, 1))) return !abortFlag;
    calibrationLog(Calibration::DetectorWidth, cFormatted("Res%d completed", resBase0 + 1));
  }
  double width = 0;
  double constants[3];
  GetDetectorCalibration(1, width, constants);
  calibrationLog(Calibration::DetectorWidth,
                 cFormatted("Setting res1 detector width to half of that of res2: %f", 0.5 * width));
  // Only the third constant scales with the width: 12.8 with 0, 0, 0.1 becomes 6.4 with 0, 0,
  // 0.05.
  const double half[3] = {constants[0], constants[1], 0.5 * constants[2]};
  SetDetectorCalibration(0, 0.5 * width, half, true);
  // The table has no column for resolution 1, so the scan count of resolution 2 is used. This call
  // lies outside CalibrateResolution's handler, so an exception goes on to the guard in the click
  // handler.
  ScanForPassEnergy(0, GetAccumulationTime(1, 2));
  if (configurationInteger("SupplyType") == 2) {
    calibrationLog(Calibration::DetectorWidth,
                   cFormatted("Setting res5 detector width to 1/5 of that of res2: %f", 0.2 * width));
    const double fifth[3] = {constants[0], constants[1], 0.2 * constants[2]};
    SetDetectorCalibration(4, 0.2 * width, fifth, true);
  }
  // The page shows the derived values too, so that saving it keeps them.
  FillConfigurationSheet();
  return !abortFlag;
}

// Alternates between detector width and pass energy until the pass energy settles, then refines it
// with a scanned measurement. Exceptions end here as a log entry, a set abortFlag and false.
bool TSpControllerForm::CalibrateResolution(int resBase0, int seconds) {
  if (resBase0 < 0 || resBase0 >= 5) ui::failedCheck("resBase0>=0 && resBase0<5", __FILE__, __LINE__);
  bool ok = false;
  try {
    // Read anew for each resolution, so an edited registry value counts from the next resolution
    // on.
    LoadMaxPeChange();
    double be4f7 = 0, be4f5 = 0;
    for (int pass = 0;; ++pass) {
      // Ten rounds are allowed; the check raises before an eleventh would start.
      if (pass == kMostPassEnergyRounds)
        raiseError(cFormatted("The pass energy of resolution %d still changes after %d rounds", resBase0 + 1,
                              kMostPassEnergyRounds));
      if (pass > 0)
        calibrationLog(Calibration::DetectorWidth,
                       "Recalibrating detector width due to pass energy adjustment > 0.1eV");
      ok = CalibrateDetectorWidth(resBase0, seconds, be4f7, be4f5);
      if (!ok) break;
      // The call has already stored its correction when the size is compared. With a limit of 0.1,
      // a shift of 0.25 eV in either direction asks for another round and one of 0.04 ends the
      // loop.
      if (std::abs(AdjustPassEnergy(resBase0, be4f7, be4f5)) <= MaxPeChange[resBase0]) break;
    }
    if (ok) ScanForPassEnergy(resBase0, GetAccumulationTime(resBase0, 2));
  } catch (const std::exception& e) {
    abortFlag = true;
    calibrationLog(Calibration::DetectorWidth, "Aborting due to exception: " + errorText(e));
    return false;
  }
  return ok;
}

bool TSpControllerForm::CalibrateDetectorWidth(int resBase0, int seconds, double& be4f7, double& be4f5) {
  if (resBase0 < 0 || resBase0 > 4) ui::failedCheck("resBase0>=0 && resBase0<=4", __FILE__, __LINE__);
  // The start values 84.82 and 86.82 lie 2 eV apart, well off the separation of the doublet, so at
  // least one measurement is made, centred on 85.82.
  be4f7 = kFirstCentre - 1.0;
  be4f5 = kFirstCentre + 1.0;
  calibrationLog(Calibration::DetectorWidth, "Beginning calibration of resolution " + std::to_string(resBase0 + 1));
  try {
    for (int measurement = 0; !abortFlag && outsideTolerance(be4f7, be4f5); ++measurement) {
      if (measurement == kMostWidthMeasurements)
        raiseError(cFormatted("The separation is still %.2f eV after %d measurements", std::abs(be4f5 - be4f7),
                              kMostWidthMeasurements));
      TScanParams params = auRequest(resBase0, false);
      // Later measurements are centred between the two peaks found last.
      params.centerBe = (be4f7 + be4f5) / 2;
      params.timeOrScans = seconds;
      // Continuing leads back to the loop condition, which ends the loop both after an abort and
      // once the separation fits.
      if (!MeasureAuDoublet(params, be4f7, be4f5) || !outsideTolerance(be4f7, be4f5)) continue;
      const double separation = std::abs(be4f5 - be4f7);
      // A separation of zero gives the ratio 0, which the next check rejects, instead of a
      // division by zero.
      const double ratio = separation > 0 ? kAu4fSeparation / separation : 0;
      // Written as a negated range so that a NaN is rejected as well.
      if (!(ratio >= kLowestRatio && ratio <= kHighestRatio))
        raiseError(
            cFormatted("The peaks at %.2f and %.2f eV are %.2f eV apart: too far from %.2f eV to be the Au 4f "
                       "doublet",
                       be4f7, be4f5, separation, kAu4fSeparation));
      double width = 0;
      double constants[3];
      GetDetectorCalibration(resBase0, width, constants);
      calibrationLog(Calibration::DetectorWidth,
                     cFormatted("%s detector width from %.2f to %.2f", ratio > 1.0 ? "Increasing" : "Decreasing", width,
                                width * ratio));
      // Peaks measured too close together give a ratio above 1 and a larger width: a ratio of 1.05
      // turns 12.8 into 13.44 and a third constant of 0.1 into 0.105.
      const double scaled[3] = {constants[0], constants[1], ratio * constants[2]};
      SetDetectorCalibration(resBase0, width * ratio, scaled, true);
      FillConfigurationSheet();
      // Initialized after the commit, so that the next measurement runs with the new width.
      COM_CHECK(spectrometer_->InitializeSpectrometer(VARIANT_TRUE));
    }
  } catch (const std::exception& e) {
    const std::string text = errorText(e);
    // Shown here because the caller learns only that the calibration failed, not why.
    ui::msgBox(text, ui::vbOKOnly | ui::vbExclamation, kWidthTitle);
    abortFlag = true;
    calibrationLog(Calibration::DetectorWidth, "Aborting due to exception: " + text);
  }
  return !abortFlag;
}

// Moves the stored pass energy by the distance of the measured 4f7 peak from kAu4f7. The shift is
// returned even when it is too small to be stored: a peak 0.03 eV too high turns 50 into 50.03,
// while one 0.004 eV too high changes nothing but still returns 0.004.
double TSpControllerForm::AdjustPassEnergy(int resBase0, double be4f7, double) {
  const std::string name = entry("PassEvRes", resBase0);
  const double old = configurationReal(name);
  const double corrected = be4f7 + old - kAu4f7;
  if (std::abs(corrected - old) > kPassEnergyThreshold) {
    storeConfigurationValue(name, com::Variant(corrected));
    calibrationLog(Calibration::DetectorWidth, cFormatted("Changing pass energy value from %g to %g", old, corrected));
    commitConfiguration(Calibration::DetectorWidth);
    FillConfigurationSheet();
    COM_CHECK(spectrometer_->InitializeSpectrometer(VARIANT_TRUE));
  }
  return corrected - old;
}

void TSpControllerForm::ScanForPassEnergy(int resBase0, int scans) {
  if (resBase0 < 0 || resBase0 > 4) ui::failedCheck("resBase0>=0 && resBase0<=4", __FILE__, __LINE__);
  TScanParams params = auRequest(resBase0, true);
  // With the window of 20 eV the scan runs from 75.82 to 95.82, again centred on 85.82.
  params.lowBe = kFirstCentre - 10.0;
  // The same field holds seconds for an unscanned request and a number of scans for a scanned one.
  params.timeOrScans = scans;
  calibrationLog(Calibration::DetectorWidth, "Scanning Au peak for final adjustment to pass energy");
  double be4f7 = 0, be4f5 = 0;
  // This correction is applied once; its size is not compared with MaxPeChange and starts no new
  // round.
  if (MeasureAuDoublet(params, be4f7, be4f5)) AdjustPassEnergy(resBase0, be4f7, be4f5);
}

// Takes dwell and aperture from the controller and the interlock from the panel, but fixes window,
// points and X-ray spot, so these do not depend on the panel's entries. A failed read raises
// instead of leaving a default in the request.
TSpControllerForm::TScanParams TSpControllerForm::calibrationRequest(int resBase0, bool scanned) {
  TScanParams params;
  params.windowWidth = 20.0;
  params.npts = 128;
  LONG dwell = 0;
  COM_CHECK(spectrometer_->get_DetectorDwell(&dwell));
  params.dwell = dwell;
  EnumAperture aperture = ApNone;
  COM_CHECK(spectrometer_->get_ApertureSetting(&aperture));
  params.aperture = aperture;
  params.resolutionIndex = resBase0;
  params.scanned = scanned;
  params.xrayMustOperate = true;
  params.interlock = panel_.object(CB_Interlock).value != 0;
  params.xraySelection = XRay400;
  return params;
}

TSpControllerForm::TScanParams TSpControllerForm::auRequest(int resBase0, bool scanned) {
  TScanParams params = calibrationRequest(resBase0, scanned);
  // Dither and signature correction follow their boxes only for unscanned requests; a scanned one
  // has both off.
  params.dither = !scanned && panel_.object(CB_Dither).value != 0;
  params.signatureCorrection = !scanned && panel_.object(CB_Sig).value != 0;
  return params;
}

// Hands the value to the configurator only; the callers here write it out afterwards with
// commitConfiguration or WriteToRegistry.
void TSpControllerForm::storeConfigurationValue(const std::string& name, const com::Variant& value) {
  if (!configurator_) {
    ui::failedCheck("Configurator.IsBound()", __FILE__, __LINE__);
    raiseError("Configuration information unavailable");
  }
  COM_CHECK(configurator_->put_ValueEntry(com::Bstr(name), value));
}

void TSpControllerForm::GetDetectorCalibration(int resBase0, double& width, double constants[3]) {
  width = configurationReal(entry("DetWidthRes", resBase0));
  const std::string name = entry("DetConstantsRes", resBase0);
  com::Variant value;
  COM_CHECK(configurator_->get_ValueEntry(com::Bstr(name), &value));
  const std::string text = value.isEmpty() ? std::string() : value.toString();
  // Without three numbers the detector is linear, as the controller reads it.
  if (cScanned(text.c_str(), " %lf, %lf, %lf", &constants[0], &constants[1], &constants[2]) != 3) {
    // All three are set again, since a partly readable text may have filled some of them. A width
    // of 12.8 over 128 channels gives 0.1 per channel.
    constants[0] = constants[1] = 0;
    constants[2] = width / kChannels;
  }
}

void TSpControllerForm::SetDetectorCalibration(int resBase0, double width, const double constants[3], bool logErrors) {
  storeConfigurationValue(entry("DetWidthRes", resBase0), com::Variant(width));
  // The constants are kept as text with six decimals, in the comma-separated form that
  // GetDetectorCalibration reads back.
  storeConfigurationValue(
      entry("DetConstantsRes", resBase0),
      com::Variant(com::Bstr(cFormatted("%.6f,%.6f,%.6f", constants[0], constants[1], constants[2]))));
  // Width and constants are both stored before the one write, so they go out together.
  if (logErrors)
    commitConfiguration(Calibration::DetectorWidth);
  else
    COM_CHECK(configurator_->WriteToRegistry());
}

// Row 1 gives seconds, row 2 scans. An unusable entry never stops the calibration: it is logged
// and replaced by 30 seconds or 5 scans.
int TSpControllerForm::GetAccumulationTime(int resBase0, int row) {
  if (row != 1 && row != 2) ui::failedCheck("row==1 || row==2", __FILE__, __LINE__);
  const int fallback = row == 1 ? 30 : 5;
  const char* unit = row == 1 ? "sec" : "scan";
  double value = fallback;
  std::string error;
  // Resolutions 1 and 5 have no column and get the default without a log entry.
  if (resBase0 >= 1 && resBase0 <= 3) {
    const sheet::Value cell = acqTimeBook_.valueRC(row, resBase0);
    if (cell.kind == sheet::Value::Kind::Error) {
      error = cell.text;
    } else if (cell.kind == sheet::Value::Kind::Text) {
      char* end = nullptr;
      const double number = std::strtod(cell.text.c_str(), &end);
      // The whole text has to be a number, so "40s" is an error. Empty text needs its own test,
      // because strtod then stops at the terminator as it does after a full number.
      if (cell.text.empty() || *end != '\0')
        error = "The entry \"" + cell.text + "\" is not a number";
      else
        value = number;
    } else {
      value = cell.number;
    }
  }
  // Truncated toward zero; anything beyond an int's range is no valid count.
  const int whole = std::isfinite(value) && std::abs(value) < 1e9 ? static_cast<int>(value) : 0;
  // An entry of 45.9 counts as 45, while 0.7 becomes 0 and takes the default.
  if (whole < 1) {
    calibrationLog(Calibration::DetectorWidth,
                   cFormatted("Invalid accumulation time entry for resolution %d\r\nUsing %d %s default", resBase0 + 1,
                              fallback, unit));
    return fallback;
  }
  // On an error the value is still the default, so the log names the number actually used.
  if (!error.empty())
    calibrationLog(Calibration::DetectorWidth,
                   cFormatted("Error retrieving accumulation time for resolution %d: %s\r\nUsing %d %s default",
                              resBase0 + 1, error.c_str(), whole, unit));
  return whole;
}

// Takes the limits from the registry if they can be parsed. Otherwise the current ones stay in
// force and are written there, so that an entry exists to be edited. Registry failures are
// ignored, since the limits in memory suffice.
void TSpControllerForm::LoadMaxPeChange() {
  std::optional<registry::Key> key;
  try {
    key = registry::Key::create(HKEY_LOCAL_MACHINE, kSetupKey);
  } catch (const registry::RegistryError&) { return; }
  std::optional<PassEnergyLimits> limits;
  try {
    if (const auto text = key->readString("MaxPeChange")) limits = parseMaxPeChange(*text);
  } catch (const registry::RegistryError&) {}
  if (limits) {
    std::ranges::copy(*limits, MaxPeChange);
    return;
  }
  PassEnergyLimits current;
  std::ranges::copy(MaxPeChange, current.begin());
  try {
    key->writeString("MaxPeChange", maxPeChangeText(current));
  } catch (const registry::RegistryError&) {}
}

bool TSpControllerForm::MeasureAuDoublet(TScanParams& params, double& be4f7, double& be4f5) {
  // Declared before the acquisition, so the form returns to idle also when a step below raises.
  ClearAbortFlagAndReturnToIdleWhenDone guard(*this);
  AcquireCalibrationSpectrum(params, Calibration::DetectorWidth);
  std::optional<std::pair<double, double>> pair;
  // When this function is set, it supplies the energies from the record, and the reduction engine
  // is not created.
  if (AuMeasuredEnergies) {
    pair = AuMeasuredEnergies(ScanRecord);
  } else {
    const auto engine = CreateReductionEngine();
    const CalibrationFit fit = FitCalibrationPeaks(*this, *engine, Calibration::DetectorWidth);
    com::ComPtr<IPeakList> peaks;
    // A fit without descriptors has no group; the count then stays 0 and leads to the abort below.
    if (fit.group) HRCHECK(fit.group->get_Peaks(peaks.out()));
    LONG count = 0;
    if (peaks) HRCHECK(peaks->get_Count(&count));
    double low = 0, high = 0;
    if (count >= 2) {
      if (!FindAuDoublet(peaks.get(), low, high)) ui::failedCheck("tst==true", __FILE__, __LINE__);
      pair = std::pair(low, high);
    }
  }
  if (!pair) {
    calibrationLog(Calibration::DetectorWidth, "Unable to find two Au peaks! Aborting...");
    // The flag is set before raising, so it tells of the abort whichever handler takes the
    // exception.
    abortFlag = true;
    raiseError("Unable to find two Au peaks! Aborting...");
  }
  std::tie(be4f7, be4f5) = *pair;
  calibrationLog(Calibration::DetectorWidth,
                 cFormatted("Found Au4f7 at %.2f, Au4f5 at %.2f, diff = %.2f", be4f7, be4f5, be4f5 - be4f7));
  // An abort asked for during the measurement gives false even though both peaks were found and
  // handed back.
  return !abortFlag;
}

}  // namespace setup
