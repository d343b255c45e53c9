/*
 * Keeps the depth-profile settings in a small text file of quoted keys and values, one pair to a
 * line. Reading starts from the defaults and overwrites them pair by pair, so a missing file or a
 * damaged ending still gives usable settings. Writing produces the whole text anew and replaces
 * the file with it.
 */
#include "PlotwiseSettings.h"

#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <variant>
#include <vector>

#include "CountLabels.h"
#include "fs/FindCaseInsensitive.h"
#include "fs/MachineRoot.h"
#include "fs/ReplaceFile.h"
#include "ui/NoCase.h"
#include "vb/WriteItems.h"

namespace viewer {
namespace {

// The value goes in as given, without quotes, so that it is read back as a number or flag and not
// as a string.
std::string record(const char* key, const std::string& value) {
  return std::string("\"") + key + "\"," + value + "\r\n";
}

// A number item, or a flag read as VB reads it (-1 and 0).
std::optional<double> numberOf(const vb::WriteItem& item) {
  if (const double* number = std::get_if<double>(&item)) return *number;
  if (const bool* flag = std::get_if<bool>(&item)) return *flag ? -1.0 : 0.0;
  return std::nullopt;
}

// Rounds to the nearest whole number, so 1.2 gives 1. The bound keeps the cast within a 32-bit
// long; infinities, NaN and non-numbers give nothing.
std::optional<long> wholeOf(const vb::WriteItem& item) {
  const auto number = numberOf(item);
  if (!number || !std::isfinite(*number) || std::fabs(*number) > 2147483647.0) return std::nullopt;
  return static_cast<long>(std::nearbyint(*number));
}

}  // namespace

std::filesystem::path plotwisePath() { return fs::findCaseInsensitive(fs::programFolder() / "Plotwise.ini"); }

// The key spellings must match those compared in readPlotwise, or a saved value would be ignored
// on reading.
std::string plotwiseText(const PlotwiseSettings& settings) {
  return record("Seperation", shortestNumber(settings.separation)) +
         record("Stagger", settings.stagger ? "#TRUE#" : "#FALSE#") +
         record("Orient", std::to_string(settings.orient)) + record("View", std::to_string(settings.view));
}

PlotwiseSettings readPlotwise(std::string_view text) {
  PlotwiseSettings settings;
  // Line by line, so that what comes before a damaged line is read.
  std::vector<vb::WriteItem> items;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    try {
      for (vb::WriteItem& item : vb::readItems(text.substr(start, end - start))) items.push_back(std::move(item));
    } catch (const std::exception&) { break; }
    start = end + 1;
  }
  const PlotwiseSettings defaults;
  // Items are paired by position across the lines, and an odd last item is ignored. An unknown key
  // is skipped with its value. A key that is no string or a value of the wrong type ends the
  // reading, and the settings read up to there remain.
  for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
    const auto* key = std::get_if<std::string>(&items[i]);
    if (!key) break;
    const vb::WriteItem& value = items[i + 1];
    if (ui::equalNoCase(*key, "Seperation")) {
      const auto number = numberOf(value);
      if (!number || !std::isfinite(*number)) break;
      // A number out of range does not end the reading: a separation of -0.1 becomes the default
      // and the next pair is still read.
      settings.separation = *number >= 0 && *number <= kMostSeparation ? *number : defaults.separation;
    } else if (ui::equalNoCase(*key, "Stagger")) {
      const auto number = numberOf(value);
      if (!number) break;
      // Any number but 0 counts as true, which includes the -1 that numberOf gives for a true
      // flag.
      settings.stagger = *number != 0;
    } else if (ui::equalNoCase(*key, "Orient")) {
      const auto whole = wholeOf(value);
      if (!whole) break;
      settings.orient = *whole == 0 || *whole == 1 ? *whole : defaults.orient;
    } else if (ui::equalNoCase(*key, "View")) {
      const auto whole = wholeOf(value);
      if (!whole) break;
      settings.view = *whole >= 0 && *whole <= 2 ? *whole : defaults.view;
    }
  }
  return settings;
}

// A file that cannot be opened gives the default settings without an error.
PlotwiseSettings loadPlotwise() {
  std::ifstream in(plotwisePath(), std::ios::binary);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  return readPlotwise(text.str());
}

void savePlotwise(const PlotwiseSettings& settings) { fs::replaceFile(plotwisePath(), plotwiseText(settings)); }

}  // namespace viewer
