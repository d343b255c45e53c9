// Region rows as texts, one a line: CBE, WW, Scans/Time, Res#, EV/Step and the scanned flag
// ("1"), separated by TABs. The check never throws; a fault names an entry of an existing row,
// and rows before it pass the bounds.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vorntemplates/RegionRules.h"

namespace {

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t from = 0;
  for (std::size_t at; (at = text.find(separator, from)) != std::string_view::npos; from = at + 1)
    parts.emplace_back(text.substr(from, at - from));
  parts.emplace_back(text.substr(from));
  return parts;
}

// Seconds of digits with up to two colons; anything else is an error.
double seconds(std::string& time, bool& error, std::string& message) {
  error = time.empty() || time.find_first_not_of("0123456789:") != std::string::npos ||
          std::count(time.begin(), time.end(), ':') > 2;
  message = error ? "unreadable" : "";
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<vorntemplates::RegionRow> rows;
  for (const std::string& line : split(std::string_view(reinterpret_cast<const char*>(data), size), '\n')) {
    auto fields = split(line, '\t');
    fields.resize(6);
    rows.push_back({com::Variant(fields[0]), com::Variant(fields[1]), com::Variant(fields[2]), com::Variant(fields[3]),
                    com::Variant(fields[4]), fields[5] == "1"});
  }
  const auto fault = vorntemplates::checkRegionRows(rows, seconds);
  if (!fault) return 0;
  static const std::set<std::string> entries = {"CBE", "WW", "Scan/Time", "Res", "ev/stp"};
  if (fault->row < 1 || fault->row > static_cast<long>(rows.size()) || !entries.count(fault->entry)) std::abort();
  const auto before = vorntemplates::checkRegionRows(
      std::vector<vorntemplates::RegionRow>(rows.begin(), rows.begin() + fault->row - 1), seconds);
  if (before) std::abort();
  return 0;
}
