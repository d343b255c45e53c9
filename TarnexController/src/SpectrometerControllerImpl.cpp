/*
 * Runs one spectrometer for the process by swapping a single worker, m_pDetector, between an idle
 * XDetector and one accumulation, a MergeScan or an XAccumulator. EnterScanState installs an
 * accumulation and LeaveScanState brings the idle reader back, and m_bInScanState and
 * m_bInRecoveryInquiry decide which calls are accepted meanwhile. Callbacks of the worker become
 * events for the connected sinks, and the two that end an accumulation fire their event before the
 * worker is replaced. Recovery goes the same way: the worker is rebuilt from a file, then either
 * shown to the sinks and dropped again or bound and resumed.
 */
#include "SpectrometerControllerImpl.h"

#include <cstring>

#include "engine/AnalyzerState.h"
#include "engine/Assertion.h"
#include "controllercore/ConfigurationReader.h"
#include "LongVector.h"
#include "engine/RecoveryFile.h"
#include "controllercore/SpectrometerConfig.h"
#include "kernel/Synch.h"
#include "kernel/Window.h"
#include "trace/Trace.h"

using namespace controller;

namespace {

// Guards g_Controller. It is not recursive, so nothing that could create a controller on the same
// thread may run while it is held.
std::mutex g_ControllerLock;
// This reference keeps the controller alive after its last client has let go, until
// endSpectrometerController moves it out.
com::ComPtr<IUnknown> g_Controller;

// The one controller of the process. A construction that failed is tried again by the next
// creation, so a refusal lasts only while its cause does.
HRESULT createController(IUnknown* outer, REFIID riid, void** ppv) {
  auto& lock = g_ControllerLock;
  auto& controller = g_Controller;
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // COM's aggregation rule: an outer object may ask a new inner object for IUnknown and nothing
  // else.
  if (outer && riid != IUnknown::iid) return CLASS_E_NOAGGREGATION;
  // Held through the whole construction, so two threads that create at once cannot both find the
  // pointer empty and build a controller each.
  std::lock_guard guard(lock);
  if (!controller) {
    if (HRESULT hr = com::createInstance<TSpectrometerControllerImpl>(IUnknown::iid, controller.outVoid()); FAILED(hr))
      return hr;
  }
  return controller->QueryInterface(riid, ppv);
}

ClassRegistration registration(CLSID_SpectrometerController, createController);

constexpr std::size_t kMaxSinks = 5;
// The index is the number GetState returns, so the order of the words must follow the state
// values: 0 reads "Run Terminated", 5 reads "Idle".
constexpr const char* kStateWords[] = {"Run Terminated", "Active", "Paused", "IOError", "Aborted", "Idle"};

// The range test keeps an unexpected state from indexing past the table: 6 or -1 gives
// "Undetermined".
const char* stateWord(LONG state) {
  return state >= 0 && state < static_cast<LONG>(std::size(kStateWords)) ? kStateWords[state] : "Undetermined";
}

// Leaves by exception, so callers use it as a guard before they touch the worker.
[[noreturn]] void notAccumulating() { com::fail("Spectrometer is not accumulating a spectrum"); }

// An event argument that refers to `array`, as a by-reference array of 32-bit integers.
VARIANT arrayReference(SAFEARRAY*& array) {
  // The variant holds the address of the caller's pointer, not the array itself. That variable
  // must outlive the event call, and the variant does not own the array.
  VARIANT reference;
  reference.vt = VT_BYREF | VT_ARRAY | VT_I4;
  reference.pparray = &array;
  return reference;
}

// An array of 32-bit integers from lowerBound holding `values`.
SAFEARRAY* longArray(const std::int32_t* values, ULONG count, LONG lowerBound) {
  // The wrapper frees the array on the early return below; Detach at the end passes ownership to
  // the caller. Null means that the array could not be made or locked.
  com::SafeArray array(SafeArrayCreateVector(VT_I4, lowerBound, count));
  if (!array.get()) return nullptr;
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(array.get(), &data))) return nullptr;
  // The data pointer of an empty vector may be null, which memcpy must not be given even for zero
  // bytes.
  if (count) std::memcpy(data, values, count * sizeof(std::int32_t));
  // Unlocked before it is handed on, because a locked SAFEARRAY cannot be destroyed.
  SafeArrayUnaccessData(array.get());
  return array.Detach();
}

}  // namespace

namespace controller {

// The reference is moved out under the lock, but the controller is ended after the lock is
// released. end() dispatches window messages, and a handler that created a controller would
// otherwise wait for a lock its own thread holds.
void endSpectrometerController() {
  com::ComPtr<IUnknown> ending;
  {
    std::lock_guard guard(g_ControllerLock);
    ending = std::move(g_Controller);
  }
  // A client or a sink may still hold it: its worker and mutex end now all the same.
  if (ending) static_cast<TSpectrometerControllerImpl*>(ending.query<ISpectrometerController>().get())->end();
}

}  // namespace controller

// m_SubObjects is the last member, so the others are already built when it receives the
// controller, and it is destroyed before them. m_Events is a plain pointer and does not own the
// connection point.
TSpectrometerControllerImpl::TSpectrometerControllerImpl() : m_SubObjects(*this) {
  m_Events = &addConnectionPoint(DIDetectorEvents::iid, kMaxSinks);
}

// end() may have run already through endSpectrometerController; a second run finds no worker and
// no mutex handle and just empties the message queue.
TSpectrometerControllerImpl::~TSpectrometerControllerImpl() { end(); }

void TSpectrometerControllerImpl::end() {
  trace::printf("TSpectrometerControllerImpl::FinalRelease() entry\n");
  // The accumulation is stopped while its object still exists, then the worker is destroyed, and
  // messages are dispatched last. A handler run from that loop therefore finds m_pDetector null.
  if (auto* running = accumulator()) running->StopAccumulation();
  m_pDetector.reset();
  MSG message;
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
  // The member is cleared as the handle is closed, so a repeated end() cannot close it twice.
  if (m_hMutex) CloseHandle(std::exchange(m_hMutex, nullptr));
}

HRESULT TSpectrometerControllerImpl::FinalConstruct() {
  m_hMutex = CreateMutex(nullptr, FALSE, "TSpectrometerControllerMutex");
  // CreateMutex succeeds even if the name exists and returns a handle to the existing mutex, so
  // GetLastError has to be read at once, before another call changes it. The extra handle is
  // closed, or it would keep the name alive after the real owner has gone.
  if (m_hMutex && GetLastError() == static_cast<DWORD>(ERROR_ALREADY_EXISTS)) {
    trace::printf("Attempt to create SpectrometerController when one already exists\n");
    CloseHandle(std::exchange(m_hMutex, nullptr));
    return E_ACCESSDENIED;
  }
  return errorBoundary(ISpectrometerController::iid, [&] {
    if (!configurationInitialised()) InitializeFromRegistry(false);
    // LeaveScanState returns at once unless this flag is set, and it is the function that builds
    // the idle reader. Setting the flag first makes it install the first worker.
    m_bInScanState = true;
    try {
      // An exception is just traced here. It leaves m_pDetector null, which the test below turns
      // into a failed construction.
      LeaveScanState();
    } catch (const std::exception& e) { trace::printf("FinalConstruct: %s\n", e.what()); }
    if (!m_pDetector) {
      trace::printf("Final Construct: detector not initialized\n");
      com::failWithoutInterface("Final Construct: detector not initialized");
    }
    return S_OK;
  });
}

// The reference lasts until the worker is next replaced, so callers use it at once and do not keep
// it across EnterScanState or LeaveScanState.
Detector& TSpectrometerControllerImpl::worker() {
  CONTROLLER_ASSERTE(m_pDetector != nullptr, "m_pDetector!=NULL");
  if (!m_pDetector) com::fail("Detector reference is null");
  return *m_pDetector;
}

// Null while the idle reader is installed or there is no worker, which lets callers test for a
// running accumulation without looking at the flags.
XAccumulatorBase* TSpectrometerControllerImpl::accumulator() const {
  return dynamic_cast<XAccumulatorBase*>(m_pDetector.get());
}

XAccumulatorBase& TSpectrometerControllerImpl::runningAccumulator() const {
  auto* running = accumulator();
  CONTROLLER_ASSERTE(running != nullptr, "det!=0");
  if (!running) com::fail("Error: not in accumulation mode");
  return *running;
}

// Scan state

bool TSpectrometerControllerImpl::EnterScanState(int mode, AccumulationRequest& request) {
  // A client that still holds the detector or analyzer object blocks the start; holders of the
  // other sub-objects do not. A refusal here leaves the current worker untouched.
  if (m_bInScanState || m_bInRecoveryInquiry || mode == 0 || m_SubObjects.detector.outstanding() ||
      m_SubObjects.analyzer.outstanding())
    return false;
  // A scanned accumulation needs at least one scan and two points: count 1 with npts 1 is refused,
  // count 1 with npts 2 passes.
  if (mode == 2 && (request.count < 1 || request.npts < 2)) return false;
  try {
    // The old worker is destroyed before the new one is built, so the two do not exist together.
    // From here on a failure must go through LeaveScanState to get an idle reader back, and that
    // needs the flag set on the next line.
    m_pDetector.reset();
    m_bInScanState = true;
    if (mode == 2) {
      auto scan = std::make_unique<MergeScan>(request);
      // The callbacks are bound before the scan becomes the current worker, so it is not installed
      // without its handlers.
      bindEnds(*scan);
      scan->SetOnHalfScanComplete([this](MergeScan&, std::int32_t count, const std::vector<std::int32_t>& spectrum) {
        HalfScanCompleteEvent(count, spectrum);
      });
      m_pDetector = std::move(scan);
    } else if (mode == 1) {
      // beginUnscannedAccumulation reads ww, lowbe and npts from this same request afterwards,
      // although it set none of them itself.
      auto reads = std::make_unique<XAccumulator>(request);
      bindEnds(*reads);
      m_pDetector = std::move(reads);
    } else {
      // Any other mode, such as 3, arrives here with the previous worker already gone, so the idle
      // reader is put back before refusing.
      LeaveScanState();
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    trace::printf("EnterScanState: %s\n", e.what());
    LeaveScanState();
    return false;
  }
}

// Both handlers end in LeaveScanState, which destroys the accumulator that called them, so nothing
// may use that object once its callback has run. An accumulation rebuilt from the recovery file
// has no handlers until resumeRecoverableAccumulation calls this.
void TSpectrometerControllerImpl::bindEnds(XAccumulatorBase& accumulator) {
  accumulator.SetOnComplete([this](XAccumulatorBase&) { CompleteScanEvent(); });
  accumulator.SetOnFailure([this](XAccumulatorBase&) { ScanFailureEvent(); });
}

// Returns to the idle state: the count reached is saved, the accumulation is destroyed and a new
// single-read worker is bound. Outside the scan state it does nothing, so a repeated call does not
// replace the reader.
void TSpectrometerControllerImpl::LeaveScanState() {
  if (!m_bInScanState) return;
  if (m_pDetector) {
    LONG count = m_nLastCount;
    // A failure while reading the count must not stop the change of worker, so it is absorbed here
    // and the old m_nLastCount stays. The saved number also seeds the read identifiers: after 12
    // scans scanCount() answers 12, and nextReadId() then gives 13.
    if (SUCCEEDED(errorBoundary(ISpectrometerController::iid, [&] {
          count = scanCount();
          return S_OK;
        })))
      m_nLastCount = count;
  }
  // Flag and worker are cleared before the reader is built. If building it throws, the controller
  // is out of the scan state without a worker, and worker() reports that as an error.
  m_bInScanState = false;
  m_pDetector.reset();
  auto reader = std::make_unique<XDetector>();
  reader->SetOnReadComplete([this](XDetector&, HRESULT result, DWORD readId, const std::uint16_t* counts) {
    CompleteReadEvent(result, counts, readId);
  });
  m_pDetector = std::move(reader);
}

void TSpectrometerControllerImpl::CompleteReadEvent(HRESULT result, const std::uint16_t* counts, DWORD readId) {
  // A failed read still sends an array of full length, filled with zeros, so sinks must look at
  // the result code. Widening to 32 bits keeps large counts positive: 65535 stays 65535.
  std::int32_t values[kDetectorChannels] = {};
  if (SUCCEEDED(result) && counts)
    for (int i = 0; i < kDetectorChannels; ++i) values[i] = counts[i];
  com::SafeArray buffer(longArray(values, kDetectorChannels, 0));
  if (!buffer.get()) com::fail("SafeArray memory error in TSpectrometerControllerImpl::CompleteReadEvent");
  SAFEARRAY* array = buffer.get();
  // The first argument is the dispatch id of the event: 1 for a finished read, 2 for a failure, 3
  // for a complete accumulation, 6 for a half scan. Id 4 is the question askToKeep puts. The local
  // pointer and buffer live until fire returns.
  m_Events->fire(
      1, {com::Variant(static_cast<LONG>(result)), arrayReference(array), com::Variant(static_cast<LONG>(readId))});
}

// The event goes out first because the scan state still holds at that moment: a sink can fetch the
// final spectrum with getSpectrumData, which is refused after LeaveScanState.
void TSpectrometerControllerImpl::CompleteScanEvent() {
  m_Events->fire(3, {});
  LeaveScanState();
}

// Same order as on completion, so sinks can still read what was gathered before the failure.
void TSpectrometerControllerImpl::ScanFailureEvent() {
  m_Events->fire(2, {});
  LeaveScanState();
}

// Fired in the middle of an accumulation, so unlike the two end events it leaves the worker in
// place. Sinks receive a copy of the spectrum with indices from 0.
void TSpectrometerControllerImpl::HalfScanCompleteEvent(std::int32_t count, const std::vector<std::int32_t>& spectrum) {
  com::SafeArray buffer(longArray(spectrum.data(), static_cast<ULONG>(spectrum.size()), 0));
  SAFEARRAY* array = buffer.get();
  m_Events->fire(6, {com::Variant(static_cast<LONG>(count)), arrayReference(array)});
}

// Sub-interfaces

namespace {

// Lends a member of the controller rather than a new object, to one client at a time: while an
// earlier reference is outstanding the next request fails with the same text as a refusal.
template <class I, class T>
com::ComPtr<I> handOut(T& subObject, bool refused, const char* refusal) {
  if (refused || subObject.outstanding()) com::fail(refusal);
  return com::ComPtr<I>(static_cast<I*>(&subObject));
}

}  // namespace

com::ComPtr<IDetector> TSpectrometerControllerImpl::getDetector() {
  return handOut<IDetector>(m_SubObjects.detector, m_bInRecoveryInquiry || m_bInScanState, "Detector Locked/Busy");
}
com::ComPtr<IAnalyzer> TSpectrometerControllerImpl::getAnalyzer() {
  return handOut<IAnalyzer>(m_SubObjects.analyzer, m_bInRecoveryInquiry || m_bInScanState,
                            "Energy Analyzer Locked/Busy");
}
com::ComPtr<IAperture> TSpectrometerControllerImpl::getAperture() {
  return handOut<IAperture>(m_SubObjects.aperture, m_bInRecoveryInquiry || m_bInScanState, "Aperture Locked/Busy");
}
com::ComPtr<IXRaySource> TSpectrometerControllerImpl::getXRaySource() {
  return handOut<IXRaySource>(m_SubObjects.xRaySource, m_bInRecoveryInquiry || m_bInScanState, "Xray Gun Locked/Busy");
}
com::ComPtr<IChargeCompensation> TSpectrometerControllerImpl::getChargeCompensator() {
  // With false here, and for the ion gun and the interlock, these objects can be fetched during an
  // accumulation or recovery inquiry; just another holder refuses them.
  return handOut<IChargeCompensation>(m_SubObjects.chargeCompensation, false, "Charge Compensator Locked/Busy");
}
com::ComPtr<IIonGun> TSpectrometerControllerImpl::getIonGun() {
  return handOut<IIonGun>(m_SubObjects.ionGun, false, "Ion Gun Locked/Busy");
}
com::ComPtr<IInterlock> TSpectrometerControllerImpl::getInterlock() {
  return handOut<IInterlock>(m_SubObjects.interlock, false, "Interlock interface Locked/Busy");
}
com::ComPtr<IDetectorCoefficientCollection> TSpectrometerControllerImpl::detectorCoefficientCollection() {
  // Not passed through handOut, so several clients may hold the coefficients at the same time.
  return com::ComPtr<IDetectorCoefficientCollection>(&m_SubObjects.coefficients);
}

// These read the sub-objects directly instead of through handOut, so a client that holds the
// object does not block them here.
LONG TSpectrometerControllerImpl::detectorDwell() { return m_SubObjects.detector.dwellTime(); }
EnumSpotSize TSpectrometerControllerImpl::xRaySpotSetting() { return m_SubObjects.xRaySource.spotSize(); }
EnumAperture TSpectrometerControllerImpl::apertureSetting() { return m_SubObjects.aperture.aperture(); }
double TSpectrometerControllerImpl::chargeCompensatorEnergy() { return m_SubObjects.chargeCompensation.energy(); }
INT TSpectrometerControllerImpl::chargeCompensatorEmission() { return m_SubObjects.chargeCompensation.emission(); }
bool TSpectrometerControllerImpl::chargeCompensatorGunOn() { return m_SubObjects.chargeCompensation.gunOn(); }
bool TSpectrometerControllerImpl::chargeCompensatorGasOn() { return m_SubObjects.chargeCompensation.gasOn(); }
bool TSpectrometerControllerImpl::ionGunEtching() { return m_SubObjects.ionGun.isEtching(); }
bool TSpectrometerControllerImpl::interlockOn() { return m_SubObjects.interlock.interlockOn(); }
bool TSpectrometerControllerImpl::xRayActive() { return m_SubObjects.xRaySource.xRayActive(); }

// Status values

LONG TSpectrometerControllerImpl::analyzerResolution() { return Detector::CurrentResolution(); }
LONG TSpectrometerControllerImpl::countRate() { return static_cast<LONG>(worker().CountRate()); }
bool TSpectrometerControllerImpl::isDriverConnected() { return worker().HasDevice(); }
double TSpectrometerControllerImpl::sensitivityExponent() {
  // Without a worker the answer is a fixed 0.7 and the resolution is not looked at. Otherwise the
  // index must lie from 0 to 4; 5 fails.
  if (!m_pDetector) return 0.7;
  const int res = Detector::CurrentResolution();
  if (res < 0 || res > 4) com::fail("GetSensitivityExponent: 0<=res<=4");
  return GetSensitivityExponent(res);
}
EnumSpotSize TSpectrometerControllerImpl::spotSetting() {
  // Called just for its check: it throws if there is no worker.
  worker();
  // The qualified name is needed, as the plain one would find this member function and recurse.
  return static_cast<EnumSpotSize>(controller::spotSetting());
}
double TSpectrometerControllerImpl::referenceEnergy() {
  double energy = 0;
  if (HRESULT hr = Detector::GetReferenceEnergy(energy); FAILED(hr)) com::fail(hr);
  return energy;
}

LONG TSpectrometerControllerImpl::accessoryWord() {
  ULONG word = 0;
  if (HRESULT hr = worker().GetAccessoryWord(word); FAILED(hr)) com::fail("Error retrieving accessory word", hr);
  return static_cast<LONG>(word);
}
LONG TSpectrometerControllerImpl::accessoryMask() {
  ULONG mask = 0;
  if (HRESULT hr = worker().GetAccessoryMask(mask); FAILED(hr)) com::fail("Error retrieving accessory mask", hr);
  return static_cast<LONG>(mask);
}
void TSpectrometerControllerImpl::setAccessoryMask(LONG Value) {
  // The mask is cut to its low 16 bits: 0x12345 is sent as 0x2345.
  if (HRESULT hr = worker().PutAccessoryMask(static_cast<USHORT>(Value)); FAILED(hr))
    com::fail("Error setting accessory mask", hr);
}

void TSpectrometerControllerImpl::calculateV0V1ByRes(double be, LONG resolution, double* V0, double* V1) {
  if (!m_pDetector) com::fail("Detector reference is null");
  if (!V0 || !V1) com::fail(E_POINTER);
  // The result is gathered in a local first, so V0 and V1 keep their old values if the calculation
  // fails.
  Voltages volts{};
  if (HRESULT hr = Detector::VoltagesForEnergyAtResolution(be, resolution, volts); FAILED(hr)) com::fail(hr);
  *V0 = volts.v0;
  *V1 = volts.v1;
}

// The configuration is not read again under a running accumulation.
void TSpectrometerControllerImpl::initializeSpectrometer(bool Silent) {
  if (m_bInScanState || m_bInRecoveryInquiry) com::fail("Spectrometer busy in data acquisition");
  // Remembered before the registry is read and applied again afterwards, so a fresh configuration
  // does not change the resolution in use.
  const USHORT resolution = Detector::CurrentResolution();
  InitializeFromRegistry(Silent);
  worker().ApplyResolution(resolution, true);
}

// Handles what is queued for the calling thread and returns without waiting for more.
void TSpectrometerControllerImpl::checkEvents() {
  MSG message;
  while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
}

// Accumulation

void TSpectrometerControllerImpl::beginScannedAccumulation(LONG CorrectionFlags, LONG nscans, LONG npts, double Lowbe,
                                                           double ww, LONG resolution) {
  AccumulationRequest request;
  request.correctionFlags = static_cast<USHORT>(CorrectionFlags);
  request.count = nscans;
  // Points travel as 16 bits, so npts must not exceed 65535: 65537 would become 1 and be refused
  // as too few.
  request.npts = static_cast<USHORT>(npts);
  request.lowbe = Lowbe;
  request.ww = ww;
  request.resolution = static_cast<SHORT>(static_cast<USHORT>(resolution));
  // One message covers every refusal, including a count below 1 or an exception while the scan was
  // built, whose own text goes to the trace.
  if (!EnterScanState(2, request)) com::fail("Spectrometer busy/locked");
}

void TSpectrometerControllerImpl::beginUnscannedAccumulation(LONG CorrectionFlags, INT resolution, LONG nreads,
                                                             double centerbe, double* Stepsize, double* Lowbe,
                                                             LONG* npts) {
  *Stepsize = 0.0;
  *Lowbe = 0.0;
  *npts = 0;
  // The three outputs were zeroed above, so after a refusal the caller finds 0 in them.
  AccumulationRequest request;
  request.correctionFlags = static_cast<USHORT>(CorrectionFlags);
  request.count = nreads;
  request.resolution = static_cast<SHORT>(static_cast<USHORT>(resolution));
  request.centerbe = centerbe;
  if (!EnterScanState(1, request)) com::fail("Spectrometer busy/locked");
  // The step is the window width over the number of points: a ww of 32 over 128 points gives 0.25.
  const auto points = static_cast<USHORT>(request.npts);
  *Stepsize = request.ww / static_cast<double>(points);
  *Lowbe = request.lowbe;
  *npts = points;
}

void TSpectrometerControllerImpl::abortAccumulation() {
  if (m_bInRecoveryInquiry) com::fail("Invalid call while in recovery inquiry");
  // Aborting without an accumulation is no error and changes nothing. Otherwise the worker is
  // stopped first, so that LeaveScanState saves the count at which it ended.
  if (auto* running = accumulator()) {
    running->StopAccumulation();
    LeaveScanState();
  }
}

double TSpectrometerControllerImpl::lowbe() {
  if (!m_bInScanState) notAccumulating();
  return runningAccumulator().GetLowbe();
}
double TSpectrometerControllerImpl::windowWidth() {
  if (!m_bInScanState) notAccumulating();
  return runningAccumulator().WindowWidth();
}
LONG TSpectrometerControllerImpl::pointsInSpectrum() {
  if (!m_bInScanState) notAccumulating();
  return runningAccumulator().Npts();
}
// Gives the target, in scans or in reads depending on the worker; scanCount gives the progress
// towards it.
LONG TSpectrometerControllerImpl::numScans() {
  if (!m_bInScanState) notAccumulating();
  if (auto* scan = dynamic_cast<MergeScan*>(m_pDetector.get())) return static_cast<LONG>(scan->ScansWanted());
  if (auto* reads = dynamic_cast<XAccumulator*>(m_pDetector.get())) return static_cast<LONG>(reads->ReadTarget());
  com::failWithoutInterface("Spectrometer scan count unavailable. Logic error");
}
void TSpectrometerControllerImpl::setNumScans(LONG Value) {
  // Refused during a recovery inquiry, although numScans answers then: a sink may look at the
  // recovered accumulation but not change its target.
  if (!m_bInScanState || m_bInRecoveryInquiry) notAccumulating();
  if (auto* scan = dynamic_cast<MergeScan*>(m_pDetector.get())) {
    if (!scan->SetTarget(Value)) com::fail("Failure setting number of scans");
  } else if (auto* reads = dynamic_cast<XAccumulator*>(m_pDetector.get())) {
    if (!reads->SetTarget(Value)) com::fail("Failure setting read count");
  } else {
    com::failWithoutInterface("Spectrometer scan count unavailable. Logic error");
  }
}
// Needs no scan state. With the idle reader installed it answers the number saved when the last
// accumulation ended, raised by one for each read identifier taken since.
LONG TSpectrometerControllerImpl::scanCount() {
  if (auto* scan = dynamic_cast<MergeScan*>(m_pDetector.get())) return static_cast<USHORT>(scan->ScansDone());
  if (auto* reads = dynamic_cast<XAccumulator*>(m_pDetector.get())) return static_cast<LONG>(reads->Reads());
  return m_nLastCount;
}
double TSpectrometerControllerImpl::stepsize() {
  auto* running = accumulator();
  if (!running) com::failWithoutInterface("Error: not in accumulation mode");
  return running->Stepsize();
}
void TSpectrometerControllerImpl::getDetectorWindow(double* Lowbe, double* HighBE) {
  if (!m_bInScanState || m_bInRecoveryInquiry) notAccumulating();
  auto& running = runningAccumulator();
  // The limits are point indices turned into energies: indices 10 and 138 with a step of 0.1 from
  // 280 give 281 and 293.8.
  const IndexRange range = running.GetLastMergedRange();
  *Lowbe = range.low * running.Stepsize() + running.LowEnergy();
  *HighBE = range.high * running.Stepsize() + running.LowEnergy();
}
EnumAcquisitionMode TSpectrometerControllerImpl::acquisitionMode() {
  if (!m_bInScanState) return AcqModeNone;
  if (dynamic_cast<MergeScan*>(m_pDetector.get())) return AcqModeScanned;
  if (dynamic_cast<XAccumulator*>(m_pDetector.get())) return AcqModeUnscanned;
  CONTROLLER_ASSERTE(false, "false");
  return AcqModeNone;
}
EnumAcquisitonFlags TSpectrometerControllerImpl::acquisitionFlags() {
  if (!m_bInScanState) com::fail("Acquisition flags apply only while spectral accumulation is in effect");
  auto& running = runningAccumulator();
  return static_cast<EnumAcquisitonFlags>((running.IsDithering() ? CF_DITHER : 0) |
                                          (running.Linearised() ? CF_HORIZONTAL_LINEARIZATION : 0) |
                                          (running.SignatureCorrected() ? CF_SIGNATURE_CORRECT : 0));
}
bool TSpectrometerControllerImpl::spectrometerInPause() {
  // Without an accumulation the answer is false rather than an error.
  auto* running = accumulator();
  return running && running->GetState() == Paused;
}
void TSpectrometerControllerImpl::pauseDataAccumulation(bool Pause) {
  auto* running = accumulator();
  if (!running) com::fail("Error in PauseDataAccumulation(). Not accumulating data");
  const LONG wanted = Pause ? Paused : Active;
  running->SetPaused(wanted);
  // The state is read back to learn whether the request took effect; if it differs from the wanted
  // one, its word goes into the error text.
  const LONG state = running->GetState();
  if (state == wanted) return;
  char text[512];
  std::snprintf(text, sizeof text,
                "Error in PauseDataAccumulation().\nUnable to %s data accumulation. Current state is %s",
                Pause ? "pause" : "resume", stateWord(state));
  com::fail(text);
}

void TSpectrometerControllerImpl::adviseNewData(LONG, SAFEARRAY** Buffer, LONG* ElemsReturned, LONG* BeginIndex) {
  // Polling without an accumulation is allowed: it reports zero elements at index 0 and does not
  // look at the buffer.
  auto* running = accumulator();
  if (!running) {
    *ElemsReturned = 0;
    *BeginIndex = 0;
    return;
  }
  SAFEARRAY* array = Buffer ? *Buffer : nullptr;
  // The buffer is the client's own array, filled in place, so it must have one dimension and
  // elements of four bytes.
  if (!array || SafeArrayGetDim(array) != 1 || SafeArrayGetElemsize(array) != 4)
    com::fail("AdviseNewData: Invalid buffer");
  LONG lower = 0, upper = 0;
  SafeArrayGetLBound(array, 1, &lower);
  SafeArrayGetUBound(array, 1, &upper);
  // Both bounds are inclusive: 1 to 128 makes 128 elements. Fewer than two are refused.
  const LONG n = upper - lower + 1;
  if (n < 2) com::fail("AdviseNewData: Invalid buffer");
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(array, &data))) com::fail("AdviseNewData: Error accessing buffer");
  // The high end is one past the last element, as the count below shows: a range of 10 to 42
  // reports 32 elements from index 10.
  const IndexRange range = running->GetNewData(static_cast<std::int32_t*>(data), n);
  SafeArrayUnaccessData(array);
  *ElemsReturned = range.high - range.low;
  *BeginIndex = range.low;
}

void TSpectrometerControllerImpl::getSpectrumData(SAFEARRAY** Buffer) {
  if (!m_bInScanState) com::fail("GetSpectrumData: Spectrometer is not acquiring data");
  if (!Buffer) com::fail("Invalid argument");
  auto& running = runningAccumulator();
  // Read once, so the size of the new array and the length asked of GetSpectrum agree even if the
  // accumulation moves on.
  const std::int32_t npts = running.Npts();
  *Buffer = filledLongVector("GetSpectrumData", 1, static_cast<ULONG>(npts),
                             [&](std::int32_t* data) { running.GetSpectrum(data, npts); });
}

// Recovery

std::string TSpectrometerControllerImpl::rebuildFromRecoveryFile() {
  const auto path = RecoveryFilePath();
  // Type and contents are read and decoded before the current worker is given up, so an unreadable
  // file leaves it in place.
  const std::string type = GetRecoveryFileType(path);
  if (type.empty()) throw std::runtime_error("Invalid recovery file");
  std::vector<std::uint8_t> bytes;
  try {
    bytes = ReadRecoveryFile(path);
  } catch (const std::exception&) { throw std::runtime_error("Error opening recovery file " + path.string()); }
  const RecoveryImage image = DecodeRecovery(bytes);
  // From here a failure leaves no worker at all, for instance with an unknown type. Callers must
  // then run LeaveScanState with the scan flag set to get the idle reader back.
  m_pDetector.reset();
  if (type == ScannedTypeName) {
    m_pDetector = std::make_unique<MergeScan>(image);
  } else if (type == UnscannedTypeName) {
    m_pDetector = std::make_unique<XAccumulator>(image);
  } else {
    throw std::runtime_error("Unrecognized type in recovery file");
  }
  return image.hardwareSettings;
}

std::optional<bool> TSpectrometerControllerImpl::askToKeep(const std::string& hardwareSettings) {
  // Holds a reference to the controller while sinks run, so one that releases its own cannot
  // destroy it in the middle of the loop.
  com::ComPtr<ISpectrometerController> self(this);
  std::optional<bool> keep;
  for (const auto& sink : m_Events->sinks()) {
    auto disp = sink.query<IDispatch>();
    if (!disp) continue;
    // IDispatch takes arguments last first, so the sink sees the controller as its first parameter
    // and the settings text as its second. Detach moves ownership into the plain array, which is
    // why both are cleared after the call, whether or not it succeeded.
    VARIANT args[2] = {com::Variant(hardwareSettings).Detach(), com::Variant(self.get()).Detach()};
    DISPPARAMS params{args, nullptr, 2, 0};
    com::Variant answer;
    const HRESULT hr = disp->Invoke(4, GUID_NULL, 0, DISPATCH_METHOD, &params, &answer, nullptr, nullptr);
    for (auto& arg : args) VariantClear(&arg);
    // A later answer replaces an earlier one: false followed by true keeps the file. A sink that
    // fails or leaves the result empty does not count.
    if (SUCCEEDED(hr) && answer.vt != VT_EMPTY) keep = answer.toBool();
  }
  return keep;
}

void TSpectrometerControllerImpl::checkForRecoverableDataAccumulation() {
  if (m_bInRecoveryInquiry) com::fail("Already checking for recovery file");
  // Refused without touching the running accumulation.
  if (m_bInScanState)
    com::fail("Error in CheckForRecoverableDataAccumulation():Cannot check for recovery file while accumulating data");
  m_bInRecoveryInquiry = true;
  std::string failure;
  bool replaced = false;
  try {
    if (!GetRecoveryFileType(RecoveryFilePath()).empty()) {
      // Set before the rebuild, because that can throw after it has dropped the worker. With no
      // recognisable file it stays false and the idle reader is not touched.
      replaced = true;
      const std::string settings = rebuildFromRecoveryFile();
      // In the scan state the sinks can query the recovered accumulation, for example with
      // numScans or getSpectrumData, while the inquiry flag still blocks abortAccumulation and
      // setNumScans.
      m_bInScanState = true;
      // Only a sink's answer false removes the file; without an answer it is kept.
      if (askToKeep(settings) == false) RemoveRecoveryFile(RecoveryFilePath());
    }
  } catch (const std::exception& e) { failure = e.what(); }
  // Exceptions were caught and kept as text, so the flag is cleared and the worker restored on
  // every path before the failure is reported.
  m_bInRecoveryInquiry = false;
  if (replaced) {
    // The rebuild may have thrown before the flag was set, and LeaveScanState would then do
    // nothing.
    m_bInScanState = true;
    LeaveScanState();
  }
  if (!failure.empty()) com::fail("Error in CheckForRecoverableDataAccumulation():" + failure);
}

void TSpectrometerControllerImpl::resumeRecoverableAccumulation() {
  if (m_bInRecoveryInquiry) com::fail("ResumeRecoverableAccumulation: In Recover Inquiry");
  if (m_bInScanState) com::fail("ResumeRecoverableAccumulation: Already accumulating data");
  try {
    rebuildFromRecoveryFile();
    auto& running = *accumulator();
    // The order matters: the rebuilt worker is paused and has no handlers, so they are bound and
    // the stored hardware settings applied before it is made active. The stored settings are
    // dropped after they were used.
    bindEnds(running);
    m_bInScanState = true;
    running.SetHardwareFromStringList();
    running.DiscardStoredHardwareSettings();
    running.SetPaused(Active);
  } catch (const std::exception& e) {
    // Forces LeaveScanState to act, as the failure may have come before the flag was set and with
    // the worker already gone.
    m_bInScanState = true;
    LeaveScanState();
    com::fail(e.what());
  }
}
