/*
 * Prepares the spectra of imported files by turning loose properties into proper members, and
 * derives a project name from a file path. Normalising works in a fixed order: detector width,
 * method, scan count, region. An exception ends it at that step, keeps what was already set and is
 * not passed to the caller.
 */
#include "ImportedDocuments.h"

#include <cstdint>
#include <limits>

#include "PropertyAccess.h"
#include "com/Dispatch.h"
#include "com/ErrorInfo.h"
#include "vb/Conversions.h"
#include "vb/Strings.h"

namespace serialize {
namespace {

using com::Variant;

constexpr double defaultDetectorWidth = 1.3;

// Detector width by resolution index.
double detectorWidthFor(LONG resolution) {
  switch (resolution) {
    case 1: return 3.25;
    case 2: return 6.5;
    case 3: return 13;
    case 4: return 19.5;
    default: return defaultDetectorWidth;
  }
}

Variant member(ISpectrumDataset& spectrum, const char* name) { return com::getProperty(&spectrum, name); }

// NScans from the total counting time and the dwell; the time in ms must fit 32 bits.
void SetUnscannedScanCount(ISpectrumDataset& spectrum, IPropertyList* properties) {
  // A depth profile keeps its own method even when its tech says unscanned, so it leaves here
  // without a new scan count.
  if (member(spectrum, "Method").toString() != "Unscanned") return;
  // A total time of "120" gives 120000 ms; with a dwell of 500 ms NScans becomes 240. A missing
  // time counts as 0.
  LONG seconds = GetPropertyOr(properties, "time_total", Variant("0")).changedTo(VT_BSTR).changedTo(VT_I4).lVal;
  std::int64_t ms = std::int64_t{seconds} * 1000;
  // The product is formed in 64 bits so that it can be tested: 2147483 seconds still fit, 2147484
  // do not.
  if (ms > std::numeric_limits<std::int32_t>::max() || ms < std::numeric_limits<std::int32_t>::min())
    com::fail(DISP_E_OVERFLOW);
  LONG dwell = member(spectrum, "DwellMs").toLong();
  com::putProperty(&spectrum, "NScans",
                   Variant(dwell == 0 ? 1 : vb::CLng(static_cast<double>(ms) / static_cast<double>(dwell))));
}

void normalise(ISpectrumDataset& spectrum) {
  com::ComPtr<IPropertyList> properties;
  COM_CHECK(spectrum.get_Properties(properties.out()));
  Variant width;
  // An explicit detw_ev wins; the Resolution index is consulted only without it.
  com::putProperty(&spectrum, "DetWidth",
                   TryGetProperty(properties.get(), "detw_ev", width)
                       ? width.changedTo(VT_R8)
                       : Variant(detectorWidthFor(member(spectrum, "Resolution").toLong())));
  std::string tech = GetPropertyOr(properties.get(), "tech", Variant("Unknown")).toString();
  bool depthProfile = member(spectrum, "Method").toString() == "Depth Profile";
  if (tech.starts_with("unscanned")) {
    if (!depthProfile) com::putProperty(&spectrum, "Method", Variant("Unscanned"));
    SetUnscannedScanCount(spectrum, properties.get());
  } else if (!depthProfile) {
    com::putProperty(&spectrum, "Method", Variant(vb::Trim(tech)));
  }
  if (member(spectrum, "Region").toString().empty()) com::putProperty(&spectrum, "Region", member(spectrum, "Name"));
}

}  // namespace

void NormaliseImportedDataset(ISpectrumDataset& spectrum) {
  // Set before anything can fail, so a spectrum whose normalising stops early still has a usable
  // width.
  com::putProperty(&spectrum, "DetWidth", Variant(defaultDetectorWidth));
  try {
    normalise(spectrum);
  } catch (const std::exception&) { SetErrorInfo(0, nullptr); }
}

// For "data\Wafer.pro\run1.dat" the folder is "data\Wafer.pro", its last part "Wafer.pro" and the
// result "Wafer". Only the last extension is cut, so "a.b.c" gives "a.b". The fallback also serves
// a file directly under the root, or a folder name that starts with its only dot.
std::string ProjectFromPath(std::string_view path, const std::string& fallback) {
  auto separator = path.find_last_of("\\/");
  if (separator == std::string_view::npos) return fallback;
  std::string folder(path.substr(0, separator));
  auto last = folder.find_last_of("\\/");
  std::string name = last == std::string::npos ? folder : folder.substr(last + 1);
  auto dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  return name.empty() ? fallback : name;
}

}  // namespace serialize
