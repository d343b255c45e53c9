/*
 * Turns a list such as "1,3-5" into row positions in two passes: one records where each entry
 * ends, the next reads the numbers between those marks and expands ranges. Problems leave either
 * pass as exceptions: Failed ends the parse, Restart carries the user's number of repeats back to
 * the loop in ParsePositionList, which starts over with a higher limit.
 */
#include "vorncore/PositionList.h"

#include <algorithm>
#include <optional>
#include <string>

#include "ui/DialogService.h"
#include "ui/NoCase.h"
#include "vb/Strings.h"

namespace vorncore {
namespace {

const std::string kCrLf = "\r\n";

// Where an entry of the list ends: at a comma or at a dash (1-based; 0 when not that one).
struct Entry {
  long comma = 0;
  long dash = 0;
};

struct Failed {};

// Asks again with more room: the check starts over.
struct Restart {
  long repeats;
};

std::optional<long> wholeNumber(const std::string& text) {
  // Nine digits at most fit a 32-bit long, so stol cannot overflow; signs and inner blanks are
  // refused.
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return std::stol(text);
}

[[noreturn]] void fail(const std::string& message) {
  ui::msgBox(message, ui::vbOKOnly);
  throw Failed{};
}

[[noreturn]] void failLeadingNumber() {
  fail("Must have a leading number to interpret positions. eg 1,3-5 etc" + kCrLf +
       "Comas and dashs must be seperated.  eg: no use of 1,3,,5 or 1,3,-5");
}

[[noreturn]] void askRepeats(long count, const char* marker) {
  auto answer = ui::inputBox("The number of Positions specified exceeds the Number of Positions in the Table." + kCrLf +
                             "The largest table position Number is " + marker + std::to_string(count) + "." + kCrLf +
                             "If you are repeating positions, what is the total number of repeats?");
  std::string text = vb::Trim(answer.value_or(""));
  if (text.empty() || ui::equalNoCase(text, "NONE")) throw Failed{};
  auto repeats = wholeNumber(text);
  if (!repeats || *repeats <= 0) throw Failed{};
  throw Restart{*repeats};
}

class Check {
 public:
  Check(std::string_view list, long count, long repeats)
      : list_(list), length_(static_cast<long>(list.size())), count_(count), limit_(count + repeats) {}

  std::vector<long> run() {
    scanDelimiters();
    return expand();
  }

 private:
  long find(long start, std::string_view what) const {
    long at = vb::InStr(start, list_, what);
    // An absent delimiter counts as one just past the end, so std::min picks the real one.
    return at == 0 ? length_ + 1 : at;
  }

  std::string text(long after, long before) const { return vb::Trim(vb::Mid(list_, after + 1, before - after - 1)); }

  void scanDelimiters() {
    // Slot 0 stays zero as the predecessor of the first entry, which then begins at character 1.
    entries_.assign(2, Entry{});
    long i = 1;
    for (long start = 1; start <= length_;) {
      long comma = find(start, ",");
      long dash = find(start, "-");
      if (comma == 1 || dash == 1)
        fail("The first character in the position specification must be a number.  eg 1,3-5");
      if (comma > length_ && dash > length_) {
        entries_[i] = {length_ + 1, 0};
        break;
      }
      entries_[i] = dash < comma ? Entry{0, dash} : Entry{comma, 0};
      start = std::min(comma, dash) + 1;
      if (entries_[i].dash && entries_[i - 1].dash)
        fail("You may not have a Position list of the form 3-6-8.  Replace with form 3-8.");
      // A trailing comma adds no entry: "1,3," gives two positions. A trailing dash fails later,
      // in expand, for want of an end.
      if (start - 1 == length_) break;
      ++i;
      if (i > limit_) askRepeats(count_, "POS");
      entries_.emplace_back();
    }
    last_ = i;
  }

  void store(long slot, long position, const char* marker) {
    // Checked before the resize, so a huge range such as 1-999999999 stops at the limit instead of
    // claiming memory.
    if (slot > limit_) askRepeats(count_, marker);
    if (static_cast<long>(result_.size()) <= slot) result_.resize(static_cast<std::size_t>(slot) + 1, 0);
    result_[static_cast<std::size_t>(slot)] = position;
    if (position > limit_)
      fail("One of the Positions specified exceeds the largest table position Pos:" + std::to_string(count_) + "." +
           kCrLf + "Please correct the position entry and try again.");
  }

  std::vector<long> expand() {
    long extra = 0;
    result_.assign(1, 0);
    for (long k = 1; k <= last_; ++k) {
      const Entry& previous = entries_[k - 1];
      long previousEnd = previous.dash ? previous.dash : previous.comma;
      if (entries_[k].dash) {
        long rangeEnd = k + 1 <= last_ && entries_[k + 1].comma ? entries_[k + 1].comma : length_ + 1;
        // Two dashes in a row were refused, so the previous entry is a comma or slot 0 and its
        // `comma` is where the range starts.
        auto first = wholeNumber(text(previous.comma, entries_[k].dash));
        auto end = wholeNumber(text(entries_[k].dash, rangeEnd));
        if (!first || !end || *end < *first) failLeadingNumber();
        // The range's last number is left to the next entry. For "1,3-5" a is 1: slots 2 and 3 get
        // 3 and 4, then the closing entry puts 5 in slot 4. For "3-3" a is -1, nothing is stored
        // here, and `extra` moves the closing 3 back to slot 1.
        long a = *end - *first - 1;
        for (long b = 0; b <= a; ++b) store(k + extra + b, *first + b, "POS");
        extra += a;
      } else {
        auto position = wholeNumber(text(previousEnd, entries_[k].comma));
        if (!position) failLeadingNumber();
        store(k + extra, *position, "Pos:");
      }
    }
    result_.resize(static_cast<std::size_t>(last_ + extra) + 1, 0);
    return result_;
  }

  std::string_view list_;
  long length_;
  long count_;
  long limit_;
  std::vector<Entry> entries_;
  long last_ = 0;
  std::vector<long> result_;
};

}  // namespace

std::vector<long> ParsePositionList(std::string_view list, long& count) {
  if (ui::equalNoCase(list, "ALL") || vb::Trim(list).empty()) {
    std::vector<long> all(static_cast<std::size_t>(std::max(count, 0L)) + 1, 0);
    for (long i = 1; i <= count; ++i) all[static_cast<std::size_t>(i)] = i;
    return all;
  }
  long repeats = 0;
  for (;;) {
    try {
      // With 3 rows, "1,1,2,2" asks at its fourth entry; the answer 1 raises the limit to 4 and
      // the second try sets `count` to 4. A new Check drops the half-filled state.
      auto positions = Check(list, count, repeats).run();
      count = static_cast<long>(positions.size()) - 1;
      return positions;
    } catch (const Restart& restart) { repeats = restart.repeats; } catch (const Failed&) {
      return {0, -1};
    }
  }
}

}  // namespace vorncore
