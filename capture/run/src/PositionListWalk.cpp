/*
 * Splits a list such as "1-3,7" at its commas and returns one range per call of next: 1 to 3, then
 * 7 to 7 marked as the last entry, then nothing.
 */
#include "vornrun/PositionListWalk.h"

#include <stdexcept>

#include "vb/Conversions.h"

namespace vornrun {
namespace {

// The leading number of the text, blanks ignored, to the nearest whole number; 0 when none.
long leadingNumber(const std::string& text) { return vb::CLng(vb::Val(text)); }

}  // namespace

PositionListWalk::PositionListWalk(std::string list) : list_(std::move(list)) {}

std::optional<PositionEntry> PositionListWalk::next() {
  if (at_ >= list_.size()) return std::nullopt;
  const std::size_t comma = list_.find(',', at_);
  const std::size_t end = comma == std::string::npos ? list_.size() : comma;
  const std::string entry = list_.substr(at_, end - at_);
  if (entry.empty()) throw std::invalid_argument("The position list \"" + list_ + "\" has an empty entry.");
  at_ = end + 1;
  PositionEntry result;
  // A comma at the very end adds no empty entry: in "1,2," the 2 already counts as the last.
  result.lastEntry = at_ >= list_.size();
  const std::size_t dash = entry.find('-');
  result.first = leadingNumber(entry.substr(0, dash));
  result.last = dash == std::string::npos ? result.first : leadingNumber(entry.substr(dash + 1));
  return result;
}

}  // namespace vornrun
