/*
 * Reads and checks the options of one script row, then prepares the viewer's new spectrum, its
 * header and the live buffer for the accumulation. Options arrive as two parallel lists, captions
 * and values, counted from 1, so index 0 from GetParmIndex means the caption is absent. A missing
 * or unusable option raises an error, except a malformed time, which shows its message and marks
 * the row to be skipped. Failures while writing the header or sizing the buffer are passed over,
 * but a spectrum that was not created ends the row.
 */
#include "vornrun/AcquisitionRow.h"

#include "FieldText.h"
#include "com/ComError.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "registry/Key.h"
#include "ui/DialogService.h"
#include "vb/Conversions.h"
#include "vb/Dates.h"
#include "vb/Err.h"
#include "vb/Strings.h"
#include "vorncore/RegistryValue.h"
#include "vorncore/RowOptions.h"
#include "vorncore/XrayConf.h"
#include "vornrun/TimeConversion.h"

namespace vornrun {
namespace {

constexpr const char* kConfigurationKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration";
// Error numbers for a row's options. In number() and resolution(), 10008 covers both a value that
// is not numeric and one outside its range, and 10009 a missing caption; a missing Scans/time has
// 10006 to itself.
constexpr long kNotTimeNorCount = 10007;
constexpr long kNoScansTime = 10006;
constexpr long kOutOfRange = 10008;
constexpr long kMissing = 10009;

// Only an empty text and exactly "0" are false, so "1" and "00" both count as set.
bool flagOf(const std::string& value) { return !value.empty() && value != "0"; }

// A registry number as the header's whole number; a text that is none is not written.
void putNumber(const std::string& value, void (vorncore::ViewerControlPort::*put)(const com::Variant&),
               vorncore::ViewerControlPort& viewer) {
  if (vb::IsNumeric(value)) (viewer.*put)(com::Variant(static_cast<long>(vb::CLng(vb::CDbl(value)))));
}

}  // namespace

// A key that cannot be opened is no error: the fields read from it keep their defaults.
AcquisitionConfig AcquisitionConfig::read() {
  AcquisitionConfig config;
  if (auto key = registry::Key::open(HKEY_LOCAL_MACHINE, kConfigurationKey)) {
    config.hlin = flagOf(vorncore::readText(*key, "hlin"));
    config.sig = flagOf(vorncore::readText(*key, "Sig"));
    config.dither = flagOf(vorncore::readText(*key, "dither"));
  }
  if (auto key = registry::Key::open(HKEY_LOCAL_MACHINE, vorncore::XrayConf::kXRayKey)) {
    const std::string source = vorncore::readText(*key, "SourceType");
    config.spotType = vorncore::readText(*key, "SpotType");
    // Two lookups: SourceType holds the name of another value under the same key, and that value's
    // text becomes xrayType. Without a SourceType there is no name to look up.
    if (!source.empty()) config.xrayType = vorncore::readText(*key, source);
    config.xrays = vorncore::readText(*key, "XRays");
  }
  return config;
}

AcquisitionRow::AcquisitionRow(dao::Recordset& rs, const std::vector<std::string>& captions,
                               const std::vector<std::string>& values)
    : rs_(rs), captions_(captions), values_(values), line_(fieldText(rs, "Sort")) {}

// The sign is tested here and not in scansTimeOf, which returns "-3" as a count of -3, so whoever
// calls that one directly must test it. A count of 0 passes.
AcquisitionRow::ScansTime AcquisitionRow::scansTime(const std::string& source) const {
  const short index = vorncore::GetParmIndex(captions_, "Scans/time");
  if (index == 0)
    vb::Err().Raise(kNoScansTime, source + ".",
                    "Could not find time/scan parameter for line " + line_ + ". Run Aborted.");
  const ScansTime scans = scansTimeOf(values_[index], line_, source);
  if (scans.nscans < 0)
    vb::Err().Raise(kOutOfRange, source,
                    "The Scans/time parameter on line " + line_ + " must be 0 or more.  Run Aborted");
  return scans;
}

AcquisitionRow::ScansTime AcquisitionRow::scansTimeOf(const std::string& value, const std::string& line,
                                                      const std::string& source) {
  ScansTime scans;
  // The colon alone decides between a time and a count: "1:30" becomes 90 seconds, while "90"
  // becomes 90 scans.
  if (value.find(':') != std::string::npos) {
    bool failed = false;
    std::string message;
    const double seconds = Time_Sec_Convert(value, failed, message);
    if (failed) {
      ui::msgBox(message);
      // The message has been shown, so nothing is raised; callers must look at skip before they
      // use the other fields.
      scans.skip = true;
      return scans;
    }
    scans.seconds = vb::CLng(seconds);
    return scans;
  }
  if (!vb::IsNumeric(value))
    vb::Err().Raise(kNotTimeNorCount, source,
                    "Scan time parameter on line " + line + ", is not a time or a number of scans.  Run aborted.");
  scans.nscans = vb::CInt(vb::CDbl(value));
  return scans;
}

// Both bounds are allowed values: with 0 and 10, "10" passes and "10.1" raises. The caller
// supplies the error texts, and a value that is not numeric gets the range text.
double AcquisitionRow::number(const Check& check, double low, double high) const {
  const short index = vorncore::GetParmIndex(captions_, check.caption);
  if (index == 0) vb::Err().Raise(kMissing, check.missingSource, check.missingText);
  const std::string& value = values_[index];
  if (!vb::IsNumeric(value)) vb::Err().Raise(kOutOfRange, check.rangeSource, check.rangeText);
  const double number = vb::CDbl(value);
  if (number < low || number > high) vb::Err().Raise(kOutOfRange, check.rangeSource, check.rangeText);
  return number;
}

long AcquisitionRow::resolution(const char* missingSource, const char* rangeSource) const {
  const std::string range = "The Resolution parameter on line " + line_ + " must be between 1 and 4.  Run Aborted";
  const short index = vorncore::GetParmIndex(captions_, "Res#");
  if (index == 0)
    vb::Err().Raise(kMissing, missingSource,
                    "Can not find the Resolution parameter on line " + line_ + ".  Run aborted.");
  const std::string& value = values_[index];
  if (!vb::IsNumeric(value)) vb::Err().Raise(kOutOfRange, rangeSource, range);
  const long res = vb::CLng(vb::CDbl(value));
  // Tested after the conversion to a whole number, so "4.4" counts as 4 and passes.
  if (res < 1 || res > 4) vb::Err().Raise(kOutOfRange, rangeSource, range);
  return res;
}

void AcquisitionRow::applyOptions(InstrumentRoutines& routines, const std::string& listText) const {
  const std::string list = vb::UCase(listText);
  const long line = vb::IsNumeric(line_) ? vb::CLng(vb::CDbl(line_)) : 0;
  // Blank captions must be skipped: an empty string is found in every text, so each would reach
  // DoFunc as an option without a name.
  for (std::size_t i = 1; i < captions_.size(); ++i)
    if (!captions_[i].empty() && list.find(vb::UCase(captions_[i])) != std::string::npos)
      routines.DoFunc(line, captions_[i], values_[i], captions_, values_);
}

void AcquisitionRow::newSpectrum(vorncore::ViewerControlPort& viewer) {
  const auto previous = viewer.currentSpectrum();
  if (previous) ignoringFailure([&] { viewer.ScanVisible(false); });
  ignoringFailure([&] { viewer.isScanning(true); });
  viewer.NewSpectrum();
  const auto made = viewer.currentSpectrum();
  // The viewer still showing the earlier spectrum means that none was made. Going on would write
  // this row's header and counts over the earlier results, so the scanning flag is taken back and
  // the row fails.
  if (!made || made.get() == previous.get()) {
    ignoringFailure([&] { viewer.isScanning(false); });
    com::fail("No Spectrum has been created.");
  }
}

void AcquisitionRow::writeHeader(RowParts& parts, const AcquisitionConfig& config, const std::string& method,
                                 long res) const {
  auto& viewer = parts.viewer;
  const auto& state = parts.run.state();
  // Each field is a step of its own, so one that fails does not keep the later ones from being
  // written.
  const auto put = [](auto&& step) { ignoringFailure(step); };
  put([&] { viewer.project(com::Variant(state.RunProjectName)); });
  put([&] { viewer.experiment(com::Variant(state.RunExperimentName)); });
  put([&] { viewer.comment(com::Variant(state.RunComment.empty() ? "None Entered" : state.RunComment)); });
  put([&] { viewer.cycle(com::Variant(1L)); });
  put([&] { viewer.SDateAquired(com::Variant::fromDate(vb::Now())); });
  put([&] { viewer.Resolution(com::Variant(res)); });
  put([&] { viewer.XRayType(com::Variant(config.xrayType)); });
  put([&] { putNumber(config.xrays, &vorncore::ViewerControlPort::Xray, viewer); });
  put([&] { putNumber(config.spotType, &vorncore::ViewerControlPort::SpotType, viewer); });
  put([&] { viewer.Method(com::Variant(method)); });
  put([&] { viewer.Recipe(com::Variant(state.ActiveRecipeName)); });
  put([&] {
    // A null or empty Tag leaves the spectrum's RegName untouched.
    const auto tag = rs_["Tag"].Value();
    if (!tag.isNull() && !tag.isEmpty()) viewer.RegName(tag);
  });
  put([&] { viewer.Sig(com::Variant(config.sig)); });
  put([&] { viewer.Dither(com::Variant(config.dither)); });
  put([&] { viewer.Hlin(com::Variant(config.hlin)); });
  put([&] { viewer.Template(com::Variant(fieldText(rs_, "funcName"))); });
  put([&] { viewer.scriptLineNumber(rs_["Sort"].Value().toShort()); });
}

void AcquisitionRow::attachLiveBuffer(RowParts& parts) {
  // Emptied first, so that a failed read of the point count leaves no counts of the previous
  // accumulation behind.
  parts.run.clearLiveBuffer(0);
  ignoringFailure([&] {
    const long points =
        controllerValue(parts.run.instrument().controller(), &ISpectrometerController::get_PointsInSpectrum);
    // A negative count would turn into a huge size when made unsigned, so it is taken as 0. The
    // buffer and the spectrum's data then get the same length: 128 points give 128 zeros in each.
    const auto size = static_cast<std::size_t>(std::max(0L, points));
    parts.run.clearLiveBuffer(size);
    auto spectrum = parts.viewer.currentSpectrum();
    if (!spectrum) return;
    std::vector<LONG> zeros(size, 0);
    COM_CHECK(spectrum->put_Data(com::Variant::fromArray(com::SafeArray::of(VT_I4, zeros).Detach())));
    parts.viewer.saveCDocInPlace(true);
  });
}

}  // namespace vornrun
