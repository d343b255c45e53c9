#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dao {

struct ResultColumn;

// The columns of one translated SELECT by field name, shared by every recordset opened on
// it. A name found once is found again by its spelling.
class ColumnNames {
 public:
  explicit ColumnNames(const std::vector<ResultColumn>& columns);

  // The column of the field of that name: the first column so named, else the first column of
  // that plain name when every such column comes from one base column; -1 when there is none.
  int find(std::string_view name);

 private:
  int lookUp(std::string_view name) const;

  std::unordered_map<std::string, int> byKey_;    // the first column of each name
  std::unordered_map<std::string, int> byPlain_;  // of each plain name: its one column, or -1
  struct SpellingHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::unordered_map<std::string, int, SpellingHash, std::equal_to<>> bySpelling_;
};

}  // namespace dao
