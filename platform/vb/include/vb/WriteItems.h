#pragma once
// Sequential files in the run-time's "Write #" form: one item a line, each line ended by
// carriage return and line feed; texts in double quotes (a quote inside written doubled),
// numbers in decimal, flags as #TRUE# and #FALSE#. The reader takes what "Input #" takes:
// items separated by commas or line ends.
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vb {

using WriteItem = std::variant<std::string, double, bool>;

// The file's text, one line per item.
std::string writeItems(const std::vector<WriteItem>& items);
// One line of a file holding several items, as one "Write #" statement writes them: separated by
// commas, ended by carriage return and line feed.
std::string writeItemLine(const std::vector<WriteItem>& items);

// The items of a file's text. A text that ends inside a quoted item raises "Input past end
// of file"; an item that is neither a quoted text, a flag nor a number raises "Type mismatch".
std::vector<WriteItem> readItems(std::string_view text);

}  // namespace vb
