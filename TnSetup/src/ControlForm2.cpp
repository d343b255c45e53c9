// The calibrations' measurement cycle (guard, spectrum, search and fit, choice of peaks) and
// the DAC calibration on the Cu 2p3/2 to Cu 3s separation.
#include "ControlForm2.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <vector>

#include "ControlPanel.h"
#include "SetupMessages.h"
#include "ui/DialogService.h"
#include "ui/Events.h"
#include "ui/FailedCheck.h"
#include "ui/SlotGuard.h"

namespace setup {
namespace {

constexpr const char* kDacTitle = "DAC calibration";
// A pass accepts separations from 810.03 to 810.13 eV, which is this value plus or minus
// kTolerance.
constexpr double kCuSeparation = 810.08;  // eV, Cu 2p3/2 above Cu 3s
constexpr double kTolerance = 0.05;       // eV
// The reciprocal of kCuSeparation, so the two must change together. Multiplying a measured
// separation by it gives the correction ratio: 811.00 eV gives about 1.00114.
constexpr double kInverseSeparation = 0.0012344459806438869;
// Beyond these the fitted lines cannot be the copper pair, or the passes do not converge.
constexpr double kLowestRatio = 0.95;
constexpr double kHighestRatio = 1.05;
// The limit counts complete passes of two spectra each. The error is raised when an eleventh would
// begin.
constexpr int kMostPasses = 10;

// A separation exactly at the tolerance is within it, whatever the rounding of the energies.
bool outsideTolerance(double be2p, double be3s) {
  // The order of the two energies does not matter. 810.13 eV passes even if rounding makes the
  // difference slightly more than 0.05, because of the 1e-9 allowance; 810.14 eV does not.
  return std::abs(std::abs(be2p - be3s) - kCuSeparation) > kTolerance + 1e-9;
}

// Creates an in-process COM object and asks for the interface T. The null test is separate from
// the HRESULT check, so a call that reports success but delivers no object still raises, and
// callers can dereference the result.
template <class T>
com::ComPtr<T> created(REFCLSID clsid, const char* what) {
  com::ComPtr<T> object;
  HRCHECK(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, T::iid, object.outVoid()));
  if (!object) raiseError(std::string("Unable to create the ") + what);
  return object;
}

// Indexes in this file's COM collections run from 1 to get_Count. The result is never null: a
// missing item raises.
com::ComPtr<IPeakDescriptor> descriptorAt(IPeakDescriptorCollection& descriptors, LONG index) {
  com::ComPtr<IPeakDescriptor> descriptor;
  HRCHECK(descriptors.get_Item(com::Variant(index), descriptor.out()));
  if (!descriptor) raiseError("Unable to read a peak descriptor");
  return descriptor;
}

com::ComPtr<IPeak> peakAt(IPeakList& list, LONG index) {
  com::ComPtr<IPeak> peak;
  HRCHECK(list.get_Item(index, peak.out()));
  if (!peak) raiseError("Unable to read a fitted peak");
  return peak;
}

template <class I, class T>
T valueOf(I& object, HRESULT (I::*get)(T*)) {
  T value{};
  HRCHECK((object.*get)(&value));
  return value;
}

// Adds a new descriptor filled by Assign, so the target collection holds its own object and not
// the one in the source collection.
void addCopy(IPeakDescriptorCollection& to, IPeakDescriptor& descriptor) {
  auto copy = created<IPeakDescriptor>(CLSID_PeakDescriptor, "peak descriptor");
  HRCHECK(copy->Assign(&descriptor));
  HRCHECK(to.Add(copy.get()));
}

}  // namespace

// Clearing the flag here lets a new run start after an aborted one: ReturnToIdle leaves abortFlag
// as it is, and a flag still set would end the first wait at once.
ClearAbortFlagAndReturnToIdleWhenDone::ClearAbortFlagAndReturnToIdleWhenDone(TSpControllerForm& form) : form_(form) {
  form_.abortFlag = false;
}

// Runs on each way out of the calibration, including an exception. ReturnToIdle goes through
// runGuarded because an exception that leaves a destructor would terminate the program.
ClearAbortFlagAndReturnToIdleWhenDone::~ClearAbortFlagAndReturnToIdleWhenDone() {
  ui::runGuarded([this] { form_.ReturnToIdle(); });
}

// Undoes what enterCalibration and AcquireCalibrationSpectrum installed. The stop has a guard of
// its own, so that a controller error there does not keep the handlers, buttons and states from
// being restored. Both start buttons are reset, whichever calibration ran, and abortFlag is left
// for the caller to read.
void TSpControllerForm::ReturnToIdle() {
  ui::runGuarded([this] { StopPanelAccumulation(); });
  installIdleHandlers();
  sink_->onSpectrumComplete = nullptr;
  btnDtWdStart_->setText("Start");
  dtWdStartClick_ = [this] { BtnDtWdStartClick(); };
  btnDACStart_->setText("Start");
  dacStartClick_ = [this] { BtnDACStartClick(); };
  spState = ST_IDLE;
  procState = SP_NONE;
}

void TSpControllerForm::calibrationLog(Calibration calibration, const std::string& line) {
  (calibration == Calibration::DAC ? memoDac_ : memoDetCalib_)->appendPlainText(QString::fromStdString(line));
}

// The same button starts and aborts: only its text and the stored click function change. procState
// also tells ControlPanelAbortClick which question to ask, and makes BtnDACStartClick refuse a
// second start.
void TSpControllerForm::enterCalibration(Calibration calibration) {
  if (calibration == Calibration::DAC) {
    btnDACStart_->setText("Abort");
    dacStartClick_ = [this] { ConfirmDacAbort(); };
    procState = SP_DAC;
  } else {
    btnDtWdStart_->setText("Abort");
    dtWdStartClick_ = [this] { ConfirmDetectorWidthAbort(); };
    procState = SP_DETECTOR_WIDTH;
  }
}

// Starts the run as a click on the panel's button would, then waits in a local event loop until
// the spectrum is complete, the user aborts, a failure text is set or the accumulation stops.
// Other form events are therefore handled while this call is still on the stack. The handlers it
// installs stay in place between spectra until ReturnToIdle.
bool TSpControllerForm::AcquireCalibrationSpectrum(TScanParams& params, Calibration calibration,
                                                   const std::string& announcement) {
  PrepareAcquisition(params);
  if (!announcement.empty()) calibrationLog(calibration, announcement);
  if (calibration == Calibration::DetectorWidth) enterCalibration(calibration);
  // Both must be reset before the start: a failure left from an earlier spectrum would end the new
  // wait immediately.
  calibrationFailure_.clear();
  detectorFailed_ = false;
  SheetControlPanelObjClick("BT_Accumulate", BT_Accumulate);
  // The click can return without a run having started. Without this test the loop below would be
  // skipped and the error would speak of a stopped spectrum.
  if (spState != ST_ACCUMULATING) raiseError("The spectrometer did not start the accumulation");
  // These handlers are set after the start, so they replace the ones in force for an ordinary
  // panel run. From here a click on the accumulate button asks about aborting the calibration.
  panel_.events().objClick = [this](const std::string& name, int id) {
    ui::runGuarded([&] { ControlPanelAbortClick(name, id); });
  };
  sink_->onSpectrumComplete = [this] { CalibrationSpectrumComplete(); };
  sink_->onScanDetectorFailure = [this] {
    detectorFailed_ = true;
    PanelDetectorFailure();
  };
  static const std::string stopped = "Detector failure: the calibration spectrum was stopped";
  // Recording the reason before stopping lets the code after the loop report the detector failure
  // instead of the general "was stopped" message.
  currentStopRoutine = [this] {
    calibrationFailure_ = stopped;
    StopPanelAccumulation();
  };
  // Anything else that stops the accumulation (the form closing) ends the wait as well.
  while (!abortFlag && !ScanRecord.complete && calibrationFailure_.empty() && spState == ST_ACCUMULATING) {
    ui::doEventsThenWait();
    // After No to the detector-failure question the spectrum goes on while the controller accumulates;
    // when the failure ended the accumulation, no completion follows and the calibration ends.
    if (detectorFailed_ && !ScanRecord.complete && acquisitionMode() == AcqModeNone) calibrationFailure_ = stopped;
  }
  // Stops the run whatever ended the wait, before any outcome is reported. The abort is tested
  // first, so a spectrum that completes while the user confirms the abort still counts as aborted.
  StopPanelAccumulation();
  if (abortFlag) {
    calibrationLog(calibration, "User abort!");
    if (calibration == Calibration::DetectorWidth) raiseError("User abort");
    return false;
  }
  // The exchange empties the member while its text goes into the error, so the next spectrum
  // starts without it.
  if (!calibrationFailure_.empty()) raiseError(std::exchange(calibrationFailure_, {}));
  if (!ScanRecord.complete) raiseError("The calibration spectrum was stopped");
  return true;
}

// Called by the sink from within the wait in AcquireCalibrationSpectrum. It raises no controller
// error to the event source: the text goes into calibrationFailure_, which ends the wait, and the
// waiting function raises it there.
void TSpControllerForm::CalibrationSpectrumComplete() {
  if (!ScanRecord.sfaData.get() || ScanRecord.sfaData.count() != ScanRecord.npts)
    ui::failedCheck("ScanRecord.sfaData.BoundsLength[0] == ScanRecord.npts", __FILE__, __LINE__);
  try {
    SAFEARRAY* data = nullptr;
    const HRESULT hr = spectrometer_->GetSpectrumData(&data);
    com::SafeArray fetched(data);
    COM_CHECK(hr);
    // The record changes only after the fetch has been checked, and complete is set last, because
    // it is what releases the wait and lets the fit read the data.
    ScanRecord.sfaData = std::move(fetched);
    ScanRecord.complete = true;
  } catch (const com::ComError& e) { calibrationFailure_ = controllerText(e); }
}

// During a calibration the panel's other objects do nothing when clicked.
void TSpControllerForm::ControlPanelAbortClick(const std::string&, int id) {
  if (id != BT_Accumulate) return;
  if (procState == SP_DAC)
    ConfirmDacAbort();
  else if (procState == SP_DETECTOR_WIDTH)
    ConfirmDetectorWidthAbort();
}

// Yes only sets the flag. The wait loop sees it once this handler has returned, and the stop and
// the log entry happen there; after No the calibration goes on.
void TSpControllerForm::ConfirmDacAbort() {
  if (ui::msgBox("Abort DAC calibration?", ui::vbYesNo | ui::vbQuestion, kSetupTitle) == ui::vbYes) abortFlag = true;
}

void TSpControllerForm::ConfirmDetectorWidthAbort() {
  if (ui::msgBox("Abort detector width setup?", ui::vbYesNo | ui::vbQuestion, kSetupTitle) == ui::vbYes)
    abortFlag = true;
}

// Takes the spectrum in ScanRecord through three steps: dataset, peak search, and a fit that
// starts from the peaks found. For the DAC calibration weak descriptors are removed before the
// fit; the detector-width calibration fits all of them.
CalibrationFit FitCalibrationPeaks(TSpControllerForm& form, IDataReductionEngine& engine,
                                   TSpControllerForm::Calibration calibration) {
  const auto& record = form.ScanRecord;
  // An unscanned point counts over its whole channel but carries the channel's low edge: the
  // detector-width measurement reads its peaks at the channel centres.
  const bool centred = calibration == TSpControllerForm::Calibration::DetectorWidth && !record.scanned;
  // The shift is half a channel: with a low edge of 80.0 eV and a step of 0.2 eV the dataset
  // starts at 80.1 eV. Scanned spectra and the DAC calibration keep the low edge.
  const double lowBe = centred ? record.lowBe + record.step / 2 : record.lowBe;
  CalibrationFit fit;
  HRCHECK(engine.CreateSpectrumDataset(lowBe, record.step, record.npts, record.timeOrScans, record.dwell,
                                       record.resolutionIndex + 1, com::Bstr(""), record.sfaData.get(),
                                       fit.dataset.out()));
  if (!fit.dataset) raiseError("Unable to create the spectrum dataset");
  if (record.npts <= 12) ui::failedCheck("ScanRecord.npts>12", __FILE__, __LINE__);
  const HRESULT searched = fit.dataset->SearchForPeaks(record.npts - 9, 7, VARIANT_FALSE, fit.descriptors.out());
  const bool dac = calibration == TSpControllerForm::Calibration::DAC;
  if (dac)
    COM_CHECK(searched);
  else
    HRCHECK(searched);
  if (!fit.descriptors) raiseError("The peak search found nothing to fit");
  if (dac) fit.descriptors = SelectStrongDescriptors(fit.descriptors.get());
  HRCHECK(fit.dataset->PeakFitFromDescriptors(fit.descriptors.get(), fit.group.out()));
  return fit;
}

// Keeps the tallest descriptor and each other one of positive height more than a hundredth of it.
// With a tallest of 5000, a height of 51 stays and 50 is dropped, since 5000 / 50 is not below
// 100. Fewer than two descriptors are returned as the collection passed in; otherwise the result
// is a new collection in descending height.
com::ComPtr<IPeakDescriptorCollection> SelectStrongDescriptors(IPeakDescriptorCollection* descriptors) {
  const LONG count = valueOf(*descriptors, &IPeakDescriptorCollection::get_Count);
  if (count < 2) return com::ComPtr<IPeakDescriptorCollection>(descriptors);
  struct Found {
    com::ComPtr<IPeakDescriptor> descriptor;
    LONG height;
  };
  std::vector<Found> found;
  for (LONG i = 1; i <= count; ++i) {
    auto descriptor = descriptorAt(*descriptors, i);
    const LONG height = valueOf(*descriptor, &IPeakDescriptor::get_Height);
    found.push_back({std::move(descriptor), height});
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.height > b.height; });
  auto strong = created<IPeakDescriptorCollection>(CLSID_PeakDescriptorCollection, "peak descriptor collection");
  addCopy(*strong, *found.front().descriptor);
  // Held as a double so that the ratio below is not an integer division, which would turn 100.9
  // into 100.
  const double tallest = found.front().height;
  for (auto it = found.begin() + 1; it != found.end(); ++it)
    if (it->height > 0 && tallest / it->height < 100.0) addCopy(*strong, *it->descriptor);
  return strong;
}

// True when one peak dominates by area: each other peak has no positive area or at most a
// twenty-fifth of the largest. With a largest area of 100, a second peak of 4 is ignored and one
// of 5 makes the result false. With several peaks, peak is set to the largest even when the result
// is false, so callers must test the result and not the pointer.
bool FindSinglePeak(ICompositionGroup* group, com::ComPtr<IPeakList>& list, com::ComPtr<IPeak>& peak) {
  peak = nullptr;
  list = nullptr;
  if (group) HRCHECK(group->get_Peaks(list.out()));
  if (!list) {
    // An empty list stands in for a missing one, so that the caller can ask for the count without
    // a null test.
    list = created<IPeakList>(CLSID_PeakList, "peak list");
    return false;
  }
  const LONG count = valueOf(*list, &IPeakList::get_Count);
  if (count == 0) return false;
  if (count == 1) {
    peak = peakAt(*list, 1);
    return true;
  }
  struct Fitted {
    com::ComPtr<IPeak> peak;
    double area;
  };
  std::vector<Fitted> fitted;
  for (LONG i = 1; i <= count; ++i) {
    auto item = peakAt(*list, i);
    const double area = valueOf(*item, &IPeak::get_Area);
    fitted.push_back({std::move(item), area});
  }
  std::sort(fitted.begin(), fitted.end(), [](const Fitted& a, const Fitted& b) { return a.area > b.area; });
  peak = fitted.front().peak;
  const double largest = fitted.front().area;
  return std::none_of(fitted.begin() + 1, fitted.end(),
                      [&](const Fitted& other) { return other.area > 0 && largest / other.area < 25.0; });
}

com::ComPtr<IDataReductionEngine> CreateReductionEngine() {
  return created<IDataReductionEngine>(CLSID_DataReductionEngine, "data reduction engine");
}

// Types 0 and 1 share one constant and ignore the range; type 2 has one for each range from 0 to
// 2. Any other combination gives null, which must not be turned into a std::string.
const char* DacConstantName(long supplyType, long supplyRange) {
  if (supplyType == 0 || supplyType == 1) return "Cal_V0_Q41";
  if (supplyType != 2) return nullptr;
  switch (supplyRange) {
    case 0: return "Cal_V0_300_Q46";
    case 1: return "Cal_V0_1500_Q46";
    case 2: return "Cal_V0_3000_Q46";
    default: return nullptr;
  }
}

// A running procedure is refused first, whatever is connected. The calibration needs both the
// controller, to measure, and the configurator, to store the constant.
void TSpControllerForm::BtnDACStartClick() {
  if (spState != ST_IDLE || procState != SP_NONE)
    setupBox("Please stop the currently running procedure before starting this one", ui::vbInformation);
  else if (spectrometer_ && configurator_)
    RunDacCalibration();
  else if (spectrometer_)
    setupBox("Configuration information unavailable", ui::vbExclamation);
  else
    setupBox("Spectrometer unavailable", ui::vbExclamation);
}

double TSpControllerForm::configurationReal(const std::string& name) {
  com::Variant value;
  COM_CHECK(configurator_->get_ValueEntry(com::Bstr(name), &value));
  com::Variant real;
  // Emptiness is tested before the conversion, because Automation converts an empty variant to 0
  // without an error and a missing entry would pass for a real zero.
  if (value.isEmpty()) raiseError("The configuration has no value " + name);
  if (FAILED(value.tryChange(VT_R8, real))) raiseError("The configuration value " + name + " is not a number");
  return real.dblVal;
}

long TSpControllerForm::configurationInteger(const std::string& name) {
  com::Variant value;
  COM_CHECK(configurator_->get_ValueEntry(com::Bstr(name), &value));
  com::Variant integer;
  if (value.isEmpty()) raiseError("The configuration has no value " + name);
  if (FAILED(value.tryChange(VT_I4, integer))) raiseError("The configuration value " + name + " is not a number");
  return integer.lVal;
}

// Changes only the start energy and the scan count in params, so both lines share the other
// settings. No value means the user aborted; anything but a single dominant peak raises, after the
// peaks have been logged for diagnosis.
std::optional<double> TSpControllerForm::measureDacLine(TScanParams& params, IDataReductionEngine& engine, double lowBe,
                                                        int scans, const std::string& announcement,
                                                        const std::string& notFound) {
  params.lowBe = lowBe;
  params.timeOrScans = scans;
  if (!AcquireCalibrationSpectrum(params, Calibration::DAC, announcement)) return std::nullopt;
  if (DacFittedEnergy) return DacFittedEnergy(ScanRecord);
  const CalibrationFit fit = FitCalibrationPeaks(*this, engine, Calibration::DAC);
  com::ComPtr<IPeakList> peaks;
  com::ComPtr<IPeak> peak;
  if (FindSinglePeak(fit.group.get(), peaks, peak)) return valueOf(*peak, &IPeak::get_Be);
  // FindSinglePeak leaves a list in every case, so this is valid without a null test. As a single
  // peak would have succeeded, a count of 1 or more here means at least two competing peaks.
  const LONG count = valueOf(*peaks, &IPeakList::get_Count);
  const std::string message = count >= 1 ? "Found more than one peak! Aborting..." : notFound;
  const auto log = [this](const std::string& line) { calibrationLog(Calibration::DAC, line); };
  log(message);
  if (count >= 1) {
    log("------Peaks found in search routine-------");
    // These are the descriptors left after SelectStrongDescriptors, the ones the fit started from,
    // so weak ones that were dropped do not appear in the log.
    const LONG descriptors = valueOf(*fit.descriptors, &IPeakDescriptorCollection::get_Count);
    for (LONG i = 1; i <= descriptors; ++i) {
      const auto d = descriptorAt(*fit.descriptors, i);
      log(cFormatted("be=%g,  pw=%g,  ht=%g", valueOf(*d, &IPeakDescriptor::get_Mean),
                     valueOf(*d, &IPeakDescriptor::get_Fwhm),
                     static_cast<double>(valueOf(*d, &IPeakDescriptor::get_Height))));
    }
    log("------Peaks found after fitting-------");
    for (LONG i = 1; i <= count; ++i) {
      const auto p = peakAt(*peaks, i);
      log(cFormatted("be=%g,  pw=%g,  ht=%g", valueOf(*p, &IPeak::get_Be), valueOf(*p, &IPeak::get_Fwhm),
                     valueOf(*p, &IPeak::get_Height)));
    }
  }
  raiseError(message);
}

// Entries that could not be written do not raise here: they are logged and returned, and the
// caller decides which of them matter. A missing error collection counts as no errors.
std::vector<std::string> TSpControllerForm::commitConfiguration(Calibration calibration) {
  COM_CHECK(configurator_->WriteToRegistry());
  com::ComPtr<ICollection> errors;
  COM_CHECK(configurator_->get_WriteErrors(errors.out()));
  LONG errorCount = 0;
  if (errors) COM_CHECK(errors->get_Count(&errorCount));
  std::vector<std::string> texts;
  if (errorCount > 0) calibrationLog(calibration, "!!!!Errors writing to registry!!!!");
  for (LONG i = 1; i <= errorCount; ++i) {
    com::Variant item;
    COM_CHECK(errors->get_Item(i, &item));
    texts.push_back(item.toString());
    calibrationLog(calibration, "   " + texts.back());
  }
  return texts;
}

// Scales the supply constant by the measured separation over the true one, stores it and
// makes the controller use it; refuses what cannot be a correction.
void TSpControllerForm::scaleDacConstant(const std::string& name, double ratio) {
  // Tested again although BtnDACStartClick did so, since events are handled during the spectra
  // between that click and this call.
  if (!configurator_) {
    ui::failedCheck("Configurator.IsBound()", __FILE__, __LINE__);
    raiseError("Configuration information unavailable");
  }
  const double old = configurationReal(name);
  if (!std::isfinite(old) || old == 0)
    raiseError(cFormatted("The DAC constant %s is %g and cannot be scaled", name.c_str(), old));
  // Accepts separations from about 769.58 to 850.58 eV. The condition is written as a negated
  // range so that a NaN ratio, for which both comparisons are false, is refused too.
  if (!(ratio >= kLowestRatio && ratio <= kHighestRatio))
    raiseError(cFormatted("The measured separation %.2f eV is too far from %.2f eV to be the Cu 2p3/2 and Cu 3s lines",
                          ratio * kCuSeparation, kCuSeparation));
  // For example, a measured 811.00 eV turns a constant of 1000 into about 1001.14; a separation
  // that is too small lowers it in the same proportion.
  const double scaled = ratio * old;
  calibrationLog(Calibration::DAC, cFormatted("%s DAC constant from %.2f to %.2f",
                                              ratio > 1.0 ? "Increasing" : "Decreasing", old, scaled));
  COM_CHECK(configurator_->put_ValueEntry(com::Bstr(name), com::Variant(scaled)));
  const auto errors = commitConfiguration(Calibration::DAC);
  // Only an error text that names this constant ends the calibration. Errors for other entries
  // have been logged and are passed over.
  if (std::ranges::any_of(errors, [&](const std::string& text) { return text.find(name) != std::string::npos; }))
    raiseError("The DAC constant " + name + " was not written to the registry");
  // Reading the registry back before the comparison makes it test what was stored, not the value
  // just put into the configurator. The relative limit of 1e-12 leaves room for rounding.
  COM_CHECK(configurator_->ReadFromRegistry());
  const double stored = configurationReal(name);
  if (!(std::abs(stored - scaled) <= 1e-12 * std::abs(scaled)))
    raiseError(cFormatted("The registry holds %s = %g after writing %g", name.c_str(), stored, scaled));
  // The controller is initialised only once the stored constant is confirmed, so that the next
  // pass measures with the new value. The sheet is then refilled to show it.
  COM_CHECK(spectrometer_->InitializeSpectrometer(VARIANT_TRUE));
  FillConfigurationSheet();
}

void TSpControllerForm::RunDacCalibration() {
  // Equal energies give a separation of 0, which is outside the tolerance, so the first pass
  // always measures.
  double be3s = 922.0, be2p = 922.0;
  RunningProcedure running(*this);
  // Declared after the running marker and so destroyed before it: the form is back to idle before
  // a close that was held back can take effect. Both stand outside the try block, so the error box
  // appears while the calibration still counts as running.
  ClearAbortFlagAndReturnToIdleWhenDone guard(*this);
  try {
    calibrationLog(Calibration::DAC, "Beginning DAC calibration");
    TScanParams params = calibrationRequest(2, true);
    params.dither = panel_.object(CB_Dither).value != 0;
    params.signatureCorrection = panel_.object(CB_Sig).value != 0;
    const auto engine = CreateReductionEngine();
    enterCalibration(Calibration::DAC);

    // Type and range are checked before the first spectrum, so an unusable configuration costs no
    // measuring time. The range is read only for type 2, the one that uses it.
    const long supplyType = configurationInteger("SupplyType");
    if (supplyType < 0 || supplyType >= 3) {
      ui::failedCheck("val>=int(SUPPLY_Q41) && val<int(SUPPLY_MAX)", __FILE__, __LINE__);
      raiseError(cFormatted("SupplyType %ld is not a supply of the table (0 to 2)", supplyType));
    }
    long supplyRange = 0;
    if (supplyType == 2) {
      supplyRange = configurationInteger("SupplyRange");
      if (supplyRange < 0 || supplyRange >= 3) {
        ui::failedCheck("val>=int(RANGEQ46_Zero) && val<int(RANGEQ46_MAX)", __FILE__, __LINE__);
        raiseError(cFormatted("SupplyRange %ld is not a range of the table (0 to 2)", supplyRange));
      }
    }
    // The checks above leave only combinations for which DacConstantName returns a name; a null
    // pointer here would be undefined behaviour.
    const std::string constant = DacConstantName(supplyType, supplyRange);

    // Each pass measures both lines afresh, because a changed constant moves the energy scale for
    // both. The loop ends after a pass whose separation is within tolerance, with no further
    // scaling, or at a user abort.
    for (int pass = 0; !abortFlag && outsideTolerance(be2p, be3s); ++pass) {
      if (pass == kMostPasses)
        raiseError(cFormatted("The separation is still %.2f eV after %d passes", std::abs(be2p - be3s), kMostPasses));
      // The request spans 20 eV, so this window runs from 112 to 132 eV and the one for Cu2p3 from
      // 922 to 942 eV.
      const auto cu3s =
          measureDacLine(params, *engine, 112.0, 2, "Taking spectrum of Cu3s1", "Unable to find Cu3s! Aborting...");
      if (!cu3s) break;
      be3s = *cu3s;
      calibrationLog(Calibration::DAC, cFormatted("Found Cu3s at %.2f", be3s));
      const auto cu2p =
          measureDacLine(params, *engine, 922.0, 1, "Taking spectrum of Cu2p3", "Unable to find Cu2p3! Aborting...");
      if (!cu2p) break;
      be2p = *cu2p;
      calibrationLog(Calibration::DAC, cFormatted("Found Cu2p3 at %.2f", be2p));
      if (outsideTolerance(be2p, be3s)) scaleDacConstant(constant, std::abs(be2p - be3s) * kInverseSeparation);
    }
    if (!abortFlag) calibrationLog(Calibration::DAC, "DAC calibration completed");
  } catch (const std::exception& e) {
    const std::string text = errorText(e);
    ui::msgBox(text, ui::vbOKOnly | ui::vbExclamation, kDacTitle);
    // Marks the run as not completed. The flag stays set after the return to idle, until the next
    // calibration clears it.
    abortFlag = true;
    calibrationLog(Calibration::DAC, "Aborting due to exception: " + text);
  }
}

}  // namespace setup
