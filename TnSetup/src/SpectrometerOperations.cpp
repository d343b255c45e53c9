// The control panel's direct spectrometer operations: analyzer settings, single detector
// reads and the poll of an accumulation's new data.
#include <algorithm>
#include <cmath>

#include "ControlForm.h"
#include "ControlPanel.h"
#include "SetupMessages.h"
#include "chart/ChartWidget.h"
#include "kernel/Clock.h"
#include "ui/FailedCheck.h"

namespace setup {
namespace {

// Both count buffers hold this many values, and the detector numbers its channels from -64 to 63,
// half on each side of zero.
constexpr int kChannels = 128;
// The last single read's counts, filtered and new, shared by every form of the library.
LONG filteredCounts[kChannels] = {};
LONG newCounts[kChannels] = {};
// When the last poll brought data, ms.
DWORD lastPollTime = 0;

// Rows of the panel sheet; the values go to column 2. A setter passes its own row to
// showAnalyzerReadings, which then leaves that cell alone.
enum PanelRow { RowBindingEnergy = 13, RowVr = 15, RowV1 = 16, RowVrLong = 17, RowV1Long = 18, RowPassEnergy = 19 };

// Turns a failed call into a raised error that names the setting, so that a setter stops before
// its later steps.
void checkSetting(HRESULT hr, const char* what) {
  if (FAILED(hr)) raiseError(cFormatted("Failed to set spectrometer %s: 0x%X", what, static_cast<unsigned>(hr)));
}

// Raises on a null controller, which is what SetV0 and SetV1 rely on, as they do not test
// spectrometer_ themselves.
com::ComPtr<IAnalyzer> analyzerOf(ISpectrometerController* controller, const char* what) {
  if (!controller) raiseError("Spectrometer not connected");
  com::ComPtr<IAnalyzer> analyzer;
  checkSetting(controller->GetAnalyzer(analyzer.out()), what);
  return analyzer;
}

// Shows the analyzer's energy, V0 and V1, all but the row just set, and the raw values.
void showAnalyzerReadings(sheet::Book& panel, IAnalyzer& analyzer, int rowSet) {
  double value = 0;
  // The cell of the value just set is skipped, so the reading that comes back does not replace
  // what stands there.
  if (rowSet != RowBindingEnergy) {
    HRCHECK(analyzer.get_AnalyzerEnergy(&value));
    panel.setNumberRC(RowBindingEnergy, 2, value);
  }
  if (rowSet != RowVr) {
    // Reset before the next read, so that a getter that leaves its output untouched shows 0 and
    // not the previous reading.
    value = 0;
    HRCHECK(analyzer.get_V0(&value));
    panel.setNumberRC(RowVr, 2, value);
  }
  if (rowSet != RowV1) {
    value = 0;
    HRCHECK(analyzer.get_V1(&value));
    panel.setNumberRC(RowV1, 2, value);
  }
  LONG raw = 0;
  HRCHECK(analyzer.get_V0_long(&raw));
  panel.setTextRC(RowVrLong, 2, cFormatted("0x%x", static_cast<unsigned>(raw)));
  raw = 0;
  HRCHECK(analyzer.get_V1_long(&raw));
  panel.setTextRC(RowV1Long, 2, cFormatted("0x%x", static_cast<unsigned>(raw)));
  panel.fitColumns();
}

// Reads the analyzer's value (unused), sets it and shows the other readings.
void setAnalyzerValue(ISpectrometerController* controller, sheet::Book& panel, const char* what,
                      HRESULT (IAnalyzer::*get)(double*), HRESULT (IAnalyzer::*put)(double), double value, int row) {
  // The read comes before the write: if the analyzer cannot give its current value, checkSetting
  // raises and nothing is set.
  auto analyzer = analyzerOf(controller, what);
  double current = 0;
  checkSetting((analyzer.get()->*get)(&current), what);
  checkSetting((analyzer.get()->*put)(value), what);
  showAnalyzerReadings(panel, *analyzer, row);
}

chart::Series& spectrumSeries(chart::ChartWidget& chart) { return chart.chart().series(0); }

}  // namespace

// Takes resolutions 1 to 5, while the analyzer counts from 0: a request for 3 is compared with,
// and written as, 2. The pass energy shown afterwards is read for the same zero-based number.
void TSpControllerForm::SetResolution(int resolution) {
  if (!spectrometer_) raiseError("Spectrometer not connected");
  if (resolution < 1 || resolution > 5) raiseError(cFormatted("Invalid resolution requested: %d", resolution));
  const char* what = "resolution";
  auto analyzer = analyzerOf(spectrometer_.get(), what);
  LONG current = 0;
  checkSetting(analyzer->get_resolution(&current), what);
  // With the resolution already in place nothing is written, and the pass energy cell stays as it
  // is.
  if (current == resolution - 1) return;
  checkSetting(analyzer->put_resolution(resolution - 1), what);
  double passEnergy = 0;
  checkSetting(analyzer->GetPassEnergy(resolution - 1, &passEnergy), what);
  panel_.setNumberRC(RowPassEnergy, 2, passEnergy);
}

void TSpControllerForm::SetBindingEnergy(double energy) {
  if (!spectrometer_) raiseError("Spectrometer not connected");
  // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
  if (!(energy >= 0 && energy <= 1200)) raiseError(cFormatted("Invalid binding energy requested: %lf", energy));
  setAnalyzerValue(spectrometer_.get(), panel_, "binding energy", &IAnalyzer::get_AnalyzerEnergy,
                   &IAnalyzer::put_AnalyzerEnergy, energy, RowBindingEnergy);
}

void TSpControllerForm::SetV0(double value) {
  setAnalyzerValue(spectrometer_.get(), panel_, "V0", &IAnalyzer::get_V0, &IAnalyzer::put_V0, value, RowVr);
}

void TSpControllerForm::SetV1(double value) {
  setAnalyzerValue(spectrometer_.get(), panel_, "V1", &IAnalyzer::get_V1, &IAnalyzer::put_V1, value, RowV1);
}

// Lays out the 128 rows and chart points that the reads fill later, with zero counts.
// DetectorReadComplete changes only chart points that exist, so this has to run before a read's
// counts can appear on the chart.
void TSpControllerForm::ShowChannelEnergies(double energy, int resolution) {
  if (!spectrometer_) return;
  com::ComPtr<IDetector> detector;
  HRCHECK(spectrometer_->GetDetector(detector.out()));
  auto& series = spectrumSeries(*chart1_);
  // Cleared before the detector test, so without a detector the chart is left empty instead of
  // showing old energies.
  series.clear();
  if (!detector) return;
  for (int i = -kChannels / 2; i < kChannels / 2; ++i) {
    double channelEnergy = 0;
    HRCHECK(detector->GetChannelEnergy(i, energy, resolution - 1, &channelEnergy));
    // Channel -64 lands in row 4 and channel 63 in row 131, the same rows that
    // DetectorReadComplete reaches with i + 4.
    dataBook_.setNumberRC(i + 68, 1, channelEnergy);
    dataBook_.setNumberRC(i + 68, 2, 0);
    dataBook_.setNumberRC(i + 68, 3, 0);
    series.addXY(channelEnergy, 0);
  }
  dataBook_.fitColumns();
}

void TSpControllerForm::ReadDetectorOnce() {
  // Installed before ReadData is called, so that the completion finds its handler however soon it
  // comes.
  sink_->onReadComplete = [this](LONG resultCode, const VARIANT& buffer, LONG readId) {
    DetectorReadComplete(resultCode, buffer, readId);
  };
  if (!spectrometer_) return;
  com::ComPtr<IDetector> detector;
  HRCHECK(spectrometer_->GetDetector(detector.out()));
  LONG readId = 0;
  try {
    if (!detector) com::fail("No detector");
    COM_CHECK(detector->ReadData(&readId));
  } catch (const com::ComError& e) {
    // A refused read never completes.
    sink_->onReadComplete = nullptr;
    setupBox(controllerText(e));
  }
}

// Serves one read: the handler removes itself first, then shows the read's number, the count rate
// and the counts. A buffer of an unsuitable shape ends it after the first two.
void TSpControllerForm::DetectorReadComplete(LONG resultCode, const VARIANT& buffer, LONG readId) {
  sink_->onReadComplete = nullptr;
  if (resultCode != 0) {
    setupBox("Detector read failure on read " + std::to_string(readId));
    return;
  }
  dataBook_.setNumberRC(2, 2, readId);
  LONG countRate = 0;
  HRCHECK(spectrometer_ ? spectrometer_->get_CountRate(&countRate) : S_OK);
  dataBook_.setNumberRC(2, 1, countRate);
  const double k = panel_.numberRC(21, 2);
  if (!(buffer.vt & VT_ARRAY)) return;
  // The array may come by value or by reference, and a reference may itself be null.
  SAFEARRAY* counts = (buffer.vt & VT_BYREF) ? (buffer.pparray ? *buffer.pparray : nullptr) : buffer.parray;
  if (!counts || counts->cDims != 1 || SafeArrayGetElemsize(counts) != sizeof(LONG)) return;
  // Limited to kChannels because the two static buffers have no room for more; a shorter array
  // updates only its own channels.
  const int n = static_cast<int>(std::min<ULONG>(counts->rgsabound[0].cElements, kChannels));
  void* data = nullptr;
  if (FAILED(SafeArrayAccessData(counts, &data))) return;
  std::copy_n(static_cast<const LONG*>(data), n, newCounts);
  SafeArrayUnaccessData(counts);
  auto& series = spectrumSeries(*chart1_);
  for (int i = 0; i < n; ++i) {
    // A decaying sum: the old value is weighted by k and the new count added. With k = 0.5, an old
    // value of 100 and a new count of 60 give 110; k = 0 shows the new counts alone.
    const double filtered = std::trunc(filteredCounts[i] * k + newCounts[i]);
    // Converting a double outside the range of LONG is undefined, so the sum is clamped first; an
    // infinite or NaN sum restarts the channel at 0.
    filteredCounts[i] =
        std::isfinite(filtered) ? static_cast<LONG>(std::clamp(filtered, -2147483648.0, 2147483647.0)) : 0;
    dataBook_.setNumberRC(i + 4, 2, filteredCounts[i]);
    dataBook_.setNumberRC(i + 4, 3, newCounts[i]);
    if (static_cast<std::size_t>(i) < series.count()) series.setY(i, filteredCounts[i]);
  }
}

// Puts `count` values, the first belonging to point `start`, into the chart, the spectrum array
// and the sheet. If the spectrum array is missing, too short for npts or cannot be accessed, the
// chart and sheet are still updated.
void TSpControllerForm::StoreNewPoints(const LONG* values, LONG count, LONG start) {
  LONG* spectrum = nullptr;
  SAFEARRAY* data = ScanRecord.sfaData.get();
  if (data && (data->rgsabound[0].cElements < static_cast<ULONG>(ScanRecord.npts) ||
               FAILED(SafeArrayAccessData(data, reinterpret_cast<void**>(&spectrum)))))
    spectrum = nullptr;
  auto& series = spectrumSeries(*chart1_);
  const LONG npts = ScanRecord.npts;
  for (LONG r = 0; r < count; ++r) {
    const LONG point = start + r;
    // Points outside the scan are dropped one by one, so a block that overlaps either end still
    // delivers its valid part.
    if (point < 0 || point >= npts) continue;
    const LONG v = values[r];
    // The chart runs opposite to the scan: with npts = 100, point 0 is chart index 99 and point 99
    // is index 0. The array and the sheet keep scan order.
    if (static_cast<std::size_t>(npts - 1 - point) < series.count()) series.setY(npts - 1 - point, v);
    if (spectrum) spectrum[point] = v;
    dataBook_.setNumberRC(point + 4, 2, v);
  }
  if (spectrum) SafeArrayUnaccessData(data);
}

void TSpControllerForm::PollNewData() {
  // Taken before the calls below, so their duration does not enter the times shown.
  const DWORD now = GetTickCount();
  if (!spectrometer_) return;
  // The array is detached because the call may replace it through the pointer. Whatever comes back
  // is wrapped again before the result is tested, so the early returns do not lose it.
  SAFEARRAY* buffer = ScanRecord.sfaAdviseBuffer.Detach();
  LONG count = 0, start = 0;
  const HRESULT hr = HRCHECK(spectrometer_->AdviseNewData(ScanRecord.npts, &buffer, &count, &start));
  ScanRecord.sfaAdviseBuffer = com::SafeArray(buffer);
  // Returning here leaves lastPollTime alone, so the interval shown later runs from the last poll
  // that brought data.
  if (FAILED(hr) || count <= 0 || !buffer) return;
  void* values = nullptr;
  if (FAILED(SafeArrayAccessData(buffer, &values))) return;
  // The reported count is capped by the array's real length, which keeps StoreNewPoints from
  // reading past its end.
  StoreNewPoints(static_cast<const LONG*>(values), std::min(count, static_cast<LONG>(buffer->rgsabound[0].cElements)),
                 start);
  SafeArrayUnaccessData(buffer);
  LONG value = 0;
  HRCHECK(spectrometer_->get_CountRate(&value));
  dataBook_.setNumberRC(2, 1, value);
  value = 0;
  HRCHECK(spectrometer_->get_ScanCount(&value));
  dataBook_.setNumberRC(2, 3, value);
  // Milliseconds to seconds. The unsigned subtraction stays right when the tick count wraps to 0
  // between two polls.
  dataBook_.setNumberRC(2, 4, (now - lastPollTime) * 0.001);
  dataBook_.setNumberRC(2, 5, (now - accumulationStart_) * 0.001);
  dataBook_.fitColumns();
  lastPollTime = now;
}

}  // namespace setup
