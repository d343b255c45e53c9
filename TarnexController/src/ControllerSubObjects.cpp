/*
 * Implements the automation sub-objects for detector, analyzer, X-ray source, aperture, charge
 * compensation, ion gun, interlock and detector coefficients. Device reads and writes go through
 * c.worker(), and a failed status becomes a thrown error with a text naming the operation. Dwell
 * time, reference energy and spot offset are kept in analyzerState() and not in these objects.
 * Many setters first refuse to act during a scan or a recovery inquiry, before the device is
 * touched.
 */
#include "ControllerSubObjects.h"

#include <atomic>

#include "engine/AnalyzerState.h"
#include "controllercore/CoefficientRegistry.h"
#include "SpectrometerControllerImpl.h"
#include "com/EnumVariant.h"
#include "kernel/Synch.h"

namespace controller {

namespace {

// Starts at 3, the setting SelectSpot also falls back to; atomic, so it can be read on another
// thread without a lock.
std::atomic<int> g_SpotSetting = 3;

// A device status that is a failure ends the member with `text` and that status.
void check(HRESULT status, const char* text) {
  // Success codes other than S_OK pass. com::fail throws, so the code after a check runs only when
  // the device call succeeded.
  if (FAILED(status)) com::fail(text, status);
}

// A failure of the detector's dwell time and reads names IDetector.
[[noreturn]] void failAsDetector(const char* text) { throw com::ComError(DISP_E_EXCEPTION, text, {}, IDetector::iid); }

}  // namespace

int spotSetting() { return g_SpotSetting; }

// Keeps the stored setting and the energy offset in step by deriving both from the same corrected
// number. Anything outside 0 to 5 becomes 3: a setting of 7 stores 3 and takes the offset of
// DeltaEvForSpot(3).
void SelectSpot(int setting) {
  if (setting < 0 || setting > 5) setting = 3;
  g_SpotSetting = setting;
  analyzerState().spotOffset = DeltaEvForSpot(setting);
}

// Detector

LONG TxDetector::dwellTime() { return analyzerState().dwell; }

// Refused while an accumulation runs, so that a run keeps the dwell it started with.
void TxDetector::setDwellTime(LONG Value) {
  // The mode is tested before the value, so during a run even a dwell time of 0 is reported as
  // "Invalid mode".
  if (c.inScanState() || c.inRecoveryInquiry()) failAsDetector("Invalid mode");
  if (Value < 1) failAsDetector("Dwell Time must be greater than zero");
  analyzerState().dwell = Value;
}

LONG TxDetector::bufferSize() { return kDetectorChannels; }

// Computes from the same coefficient store that TxDetectorCoefficients::setCoefficients writes, so
// changed coefficients count from the next call.
double TxDetector::getChannelEnergy(INT i, double EnergyCenter, INT resolution) {
  return ChannelEnergy(detectorCoefficients(), i, EnergyCenter, static_cast<unsigned>(resolution), true);
}

// Starts a single read and returns its id, not the data. The cast gives null when the worker is
// not an XDetector, and that is refused in the same way as a recovery inquiry.
LONG TxDetector::readData() {
  auto* reader = dynamic_cast<XDetector*>(&c.worker());
  if (!reader || c.inRecoveryInquiry()) failAsDetector("Invalid mode for ReadData()");
  // Taken before the start because the read is started under this id, which is also what the
  // caller gets back.
  const LONG id = c.nextReadId();
  if (reader->StartSingleRead(static_cast<DWORD>(id)) == ReadFailed) failAsDetector("ReadData returns error");
  return id;
}

// Analyzer

void TxAnalyzer::checkMode() const {
  // The common guard of the energy and voltage setters; it throws, so they need no result to test.
  if (c.inScanState() || c.inRecoveryInquiry()) com::fail("Invalid mode");
}

LONG TxAnalyzer::resolution() { return Detector::CurrentResolution(); }

void TxAnalyzer::setResolution(LONG Value) {
  if (c.inScanState()) com::fail("Spectrometer busy in data acquisition");
  // The value is cut to 16 unsigned bits before the limit applies, so negative input ends at the
  // top: -1 becomes 65535 and then 5.
  USHORT index = static_cast<USHORT>(Value);
  if (index > 5) index = 5;
  // The device comes first: if it refuses the index, check throws and selectResolution is not
  // reached.
  check(c.worker().SendResolutionImmediate(index), "Error setting analyzer resolution");
  selectResolution(index);
}

LONG TxAnalyzer::resSettleTime() {
  ULONG ms = 0;
  check(c.worker().GetResSettleTime(ms), "Error retrieving resolution settle time");
  return static_cast<LONG>(ms);
}

double TxAnalyzer::analyzerEnergy() {
  double energy = 0;
  check(c.worker().GetEnergy(energy), "Error retrieving Analyzer energy");
  return energy;
}

void TxAnalyzer::setAnalyzerEnergy(double Value) {
  checkMode();
  check(c.worker().SetEnergy(Value), "Error setting Analyzer energy");
}

double TxAnalyzer::v0() {
  double value = 0;
  check(c.worker().GetV0Volts(value), "Error retrieving analyzer V0");
  return value;
}

void TxAnalyzer::setV0(double Value) {
  checkMode();
  check(c.worker().SetV0Volts(Value), "Error setting analyzer V0");
}

double TxAnalyzer::v1() {
  double value = 0;
  check(c.worker().GetV1Volts(value), "Error getting analyzer V1");
  return value;
}

void TxAnalyzer::setV1(double Value) {
  checkMode();
  check(c.worker().SetV1Volts(Value), "Error setting analyzer V1");
}

// Hands both voltages over in one call, under one mode test and with one status for the pair.
void TxAnalyzer::set_V0_V1(double V0, double V1) {
  checkMode();
  check(c.worker().SetV0V1Volts(V0, V1), "Error setting analyzer voltages");
}

// The same range that getPassEnergy, getV1Offset and getV1Slope accept; setResolution also lets 5
// through.
bool TxAnalyzer::queryResolution(INT Res) { return Res >= 0 && Res <= 4; }

double TxAnalyzer::getPassEnergy(INT resolution) {
  if (resolution < 0 || resolution > 4) com::fail("GetPassEnergy: 0<=res<=4");
  return controller::GetPassEnergy(resolution);
}

// The calculate members only work out voltages for an energy; nothing is sent to the worker, so
// they need no mode test.
double TxAnalyzer::calculateV0(double be) { return Detector::VoltagesForEnergy(be).v0; }
double TxAnalyzer::calculateV1(double be) { return Detector::VoltagesForEnergy(be).v1; }

// Takes both values from one calculation. Both pointers are written unconditionally, so the caller
// must supply both.
void TxAnalyzer::calculateV0V1(double be, double* V0, double* V1) {
  const Voltages volts = Detector::VoltagesForEnergy(be);
  *V0 = volts.v0;
  *V1 = volts.v1;
}

double TxAnalyzer::getV1Offset(INT resolution) {
  if (resolution < 0 || resolution > 4) com::fail("GetV1Offset: 0<=res<=4");
  return controller::GetV1Offset(resolution);
}

double TxAnalyzer::getV1Slope(INT resolution) {
  if (resolution < 0 || resolution > 4) com::fail("GetV1Slope: 0<=res<=4");
  return controller::GetV1Slope(resolution);
}

double TxAnalyzer::getDeltaEv(EnumSpotSize SpotSetting) { return DeltaEvForSpot(SpotSetting); }

// The worker delivers both words and a reserved one together; this member keeps the first and
// v1_long the second. A word above 0x7FFFFFFF comes out as a negative LONG.
LONG TxAnalyzer::v0_long() {
  ULONG vr = 0, v1 = 0, reserved = 0;
  check(c.worker().GetV0V1Words(vr, v1, reserved), "Error retrieving analyzer V0_long");
  return static_cast<LONG>(vr);
}

// Refused while an accumulation runs, like the other voltage writes.
void TxAnalyzer::setV0_long(LONG Value) {
  checkMode();
  check(c.worker().SetV0Word(Value), "Error setting analyzer V0_long");
}

LONG TxAnalyzer::v1_long() {
  ULONG vr = 0, v1 = 0, reserved = 0;
  check(c.worker().GetV0V1Words(vr, v1, reserved), "Error retrieving analyzer V1_long");
  return static_cast<LONG>(v1);
}

void TxAnalyzer::setV1_long(LONG Value) {
  checkMode();
  check(c.worker().SetV1Word(Value), "Error setting analyzer V1_long");
}

// The qualifier is needed: a plain spotSetting() would find this member and call itself without
// end.
EnumSpotSize TxAnalyzer::spotSetting() { return static_cast<EnumSpotSize>(controller::spotSetting()); }
// Changes only the stored setting and its energy offset, not the X-ray spot on the device;
// TxXRaySource::setSpotSize changes both.
void TxAnalyzer::setSpotSetting(EnumSpotSize Value) { SelectSpot(Value); }

double TxAnalyzer::referenceEnergy() { return analyzerState().referenceEnergy; }

// The caller gets the status as it came, without a text of its own.
void TxAnalyzer::setReferenceEnergy(double Value) {
  if (HRESULT hr = Detector::SetReferenceEnergy(Value); FAILED(hr)) com::fail(hr);
}

// X-ray source

bool TxXRaySource::xRayActive() {
  bool operate = false;
  check(c.worker().QueryXRayOperate(operate), "Error retrieving Xray setting");
  return operate;
}

// The error text names the requested mode, "Operate" for true and "Standby" for false, and does
// not carry the device's status.
void TxXRaySource::setXRayActive(bool Value) {
  if (FAILED(c.worker().SetXRayOperate(Value)))
    com::fail(std::string("Unable to set Xray gun mode to ") + (Value ? "Operate" : "Standby"));
}

// Asks the device, so the answer can differ from the analyzer's stored spot setting.
EnumSpotSize TxXRaySource::spotSize() {
  int spot = 0;
  check(c.worker().QuerySpot(spot), "Error retrieving Xray spot size");
  return static_cast<EnumSpotSize>(spot);
}

void TxXRaySource::setSpotSize(EnumSpotSize Value) {
  if (c.inScanState() || c.inRecoveryInquiry()) com::fail("Invalid mode");
  // The same limits as querySpot. They are wider than those of SelectSpot, which knows 0 to 5.
  if (Value < 0 || Value > 8) com::fail("Error setting Xray spot size", E_INVALIDARG);
  // The device is set first, so a refusal leaves the stored setting and offset alone. Sizes 6 to 8
  // go to the device as they are, and SelectSpot then stores 3 for them.
  check(c.worker().SetSpot(Value), "Error setting Xray spot size");
  SelectSpot(Value);
}

bool TxXRaySource::querySpot(INT SpotNumber) { return SpotNumber >= 0 && SpotNumber <= 8; }

// Aperture

EnumAperture TxAperture::aperture() {
  BYTE setting = 0;
  check(c.worker().QueryAperture(setting), "Error retrieving current aperture setting");
  return static_cast<EnumAperture>(setting);
}

// Only the three settings are taken: another value is not cut to its low 8 bits.
void TxAperture::setAperture(EnumAperture Value) {
  // Only a recovery inquiry blocks the change; a running scan is not tested for here.
  if (c.inRecoveryInquiry()) com::fail("Invalid mode");
  // Must come before the cast to BYTE below, which would turn 257 into 1.
  if (Value < ApNone || Value > ApBothEngaged) com::fail(E_INVALIDARG);
  if (HRESULT hr = c.worker().SetAperture(static_cast<BYTE>(Value)); FAILED(hr)) com::fail(hr);
}

// Charge compensation

double TxChargeCompensation::energy() { com::fail("Charge compensation energy setting not implemented"); }
void TxChargeCompensation::setEnergy(double) { com::fail("Charge compensation energy setting not implemented"); }
INT TxChargeCompensation::emission() { com::fail("Charge compensation emission setting not implemented"); }
void TxChargeCompensation::setEmission(INT) { com::fail("Charge compensation emission setting not implemented"); }

bool TxChargeCompensation::gunOn() {
  bool on = false;
  check(c.worker().QueryFloodGun(on), "Unable to read Flood Gun state");
  return on;
}

void TxChargeCompensation::setGunOn(bool Value) {
  check(c.worker().SetFloodGun(Value), "Error setting Flood Gun state");
}

bool TxChargeCompensation::gasOn() { com::fail("Charge Compensation Gas Setting not yet implemented"); }
void TxChargeCompensation::setGasOn(bool) { com::fail("Charge Compensation Gas Setting not yet implemented"); }

// Ion gun

INT TxIonGun::energy() { com::fail("Ion Gun energy not yet implemented"); }
void TxIonGun::setEnergy(INT) { com::fail("Ion Gun energy not yet implemented"); }
INT TxIonGun::emission() { com::fail("Ion Gun emission not yet implemented"); }
void TxIonGun::setEmission(INT) { com::fail("Ion Gun emission not yet implemented"); }
// Starting and stopping both go through setIsEtching, so a failure of either carries the same
// text.
void TxIonGun::beginEtch() { setIsEtching(true); }
void TxIonGun::abortEtch() { setIsEtching(false); }

void TxIonGun::setIsEtching(bool Value) { check(c.worker().SetIonGun(Value), "Unable to set Ion Gun state"); }

bool TxIonGun::isEtching() {
  bool on = false;
  check(c.worker().QueryIonGun(on), "Unable to read Ion Gun state");
  return on;
}

// Interlock

bool TxInterlock::interlockOn() {
  bool on = false;
  check(c.worker().QueryInterlock(on), "Error retrieving Interlock setting");
  return on;
}

void TxInterlock::setInterlockOn(bool Value) {
  check(c.worker().SetInterlock(Value), "Error changing Interlock setting");
}

// Detector coefficients

LONG TxDetectorCoefficients::resolution() { return m_Resolution; }

com::Variant TxDetectorCoefficients::coefficients() {
  CoefficientSet set;
  if (HRESULT hr = GetCoefficientSet(detectorCoefficients(), m_Resolution, set); FAILED(hr))
    com::fail("Error retrieving detector coefficients for resolution " + std::to_string(m_Resolution), hr);
  // The elements run k3, k2, k1, in that order.
  return com::Variant::fromArray(com::SafeArray::of(VT_R8, std::vector<double>{set.k3, set.k2, set.k1}, 1).Detach());
}

void TxDetectorCoefficients::setCoefficients(const VARIANT& Value) {
  com::Variant array;
  // Converts a copy, so the caller's variant is untouched, and arrays of other element types are
  // accepted where the conversion succeeds.
  if (FAILED(com::Variant(Value).tryChange(VT_ARRAY | VT_R8, array)))
    com::fail("IDetectorCoefficients: expecting an array of real numbers");
  // Detach makes the variant give up the array, so that values is its only owner and it is not
  // freed twice.
  com::SafeArray values(array.Detach().parray);
  // An array without dimensions has no bounds to read, so it is turned away before count() and
  // lbound().
  if (values.dims() == 0) com::fail(E_INVALIDARG);
  if (values.count() != 3) com::fail(E_INVALIDARG);
  // Elements are read relative to the lower bound, so arrays starting at 0 or at 1 both work: with
  // a lower bound of 1 the three values come from 1, 2 and 3.
  const LONG first = values.lbound();
  const CoefficientSet set{values.at<double>(first), values.at<double>(first + 1), values.at<double>(first + 2)};
  // A ComError passes through unchanged and keeps its status; another standard exception is turned
  // into an automation error with its own text.
  try {
    if (HRESULT hr = SetCoefficientSet(detectorCoefficients(), m_Resolution, set); FAILED(hr))
      com::fail("Error setting detector coefficients for resolution " + std::to_string(m_Resolution), hr);
  } catch (const com::ComError&) { throw; } catch (const std::exception& e) {
    com::fail(e.what());
  }
}

// Holds one coefficient object for each resolution from 0 to 4 as a direct member, so the objects
// live as long as the collection.
TxDetectorCoeffCollection::TxDetectorCoeffCollection(TSpectrometerControllerImpl& controller)
    : Object(com::NoModuleLock{}),
      m_Sets{TxAccessory<TxDetectorCoefficients>(controller), TxAccessory<TxDetectorCoefficients>(controller),
             TxAccessory<TxDetectorCoefficients>(controller), TxAccessory<TxDetectorCoefficients>(controller),
             TxAccessory<TxDetectorCoefficients>(controller)} {
  // The constructors take no resolution, so each object learns here which one it serves: its own
  // index.
  for (LONG i = 0; i < static_cast<LONG>(m_Sets.size()); ++i) m_Sets[i].setResolution(i);
}

LONG TxDetectorCoeffCollection::count() { return static_cast<LONG>(m_Sets.size()); }

// Counts from 0, unlike TCollectionImpl, so that the index is the resolution: 0 to 4 are valid and
// 5 fails. The variant refers to the member object itself, so coefficients set through it reach
// the store.
com::Variant TxDetectorCoeffCollection::item(LONG Index) {
  if (Index < 0 || Index >= count()) com::fail(E_INVALIDARG);
  return com::Variant(static_cast<IDispatch*>(&m_Sets[Index]));
}

// Collects the items through item(), so enumerating yields the same objects as indexing, in order
// of resolution.
com::ComPtr<IUnknown> TxDetectorCoeffCollection::newEnum() {
  std::vector<com::Variant> items;
  for (LONG i = 0; i < count(); ++i) items.push_back(item(i));
  com::ComPtr<IUnknown> enumerator;
  if (HRESULT hr = com::createSnapshotEnum(items, enumerator.out()); FAILED(hr)) com::fail(hr);
  return enumerator;
}

}  // namespace controller
