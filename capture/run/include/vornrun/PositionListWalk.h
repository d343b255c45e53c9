#pragma once
// The walk of a position-table row's list ("1,3-5,2"), one comma-separated entry at a time:
// each entry is one number or a range "first-last".
#include <optional>
#include <string>

namespace vornrun {

struct PositionEntry {
  long first = 0;
  long last = 0;
  // The entry ends the list.
  bool lastEntry = false;
};

class PositionListWalk {
 public:
  explicit PositionListWalk(std::string list);

  // The next entry, none once the list is done. Throws on an empty entry (a leading comma or
  // two commas in a row); a trailing comma ends the list.
  std::optional<PositionEntry> next();

 private:
  std::string list_;
  std::size_t at_ = 0;
};

}  // namespace vornrun
