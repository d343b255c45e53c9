#pragma once
// The composition-sheet columns a table text box shows, in order, and the columns a user may
// choose from.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace layoutor {

struct ColDescr {
  std::uint8_t column = 0;
  std::string description;
  // Entries are the same column when their numbers are.
  bool operator==(const ColDescr& other) const { return column == other.column; }
};

struct SelectableColumn {
  const char* name;
  int column;
};

// In the order the preferences grid lists them before sorting.
extern const std::array<SelectableColumn, 16> kSelectableColumns;

// An ordered list of column numbers, each listed once, with a read position.
class CColList {
 public:
  static constexpr int kFirstColumn = 1;
  static constexpr int kLastColumn = 127;

  CColList() = default;
  // A copy reads from its first entry.
  CColList(const CColList& other) : entries_(other.entries_) {}
  CColList& operator=(const CColList& other);

  // Moves the column to the 1-based position (clamped to one past the end), or removes it
  // when the position is 0 or less; returns the position taken, 0 when removed. Throws
  // std::out_of_range, changing nothing, for a column number outside 1 to 127.
  int SetPosition(int column, int position);
  // 1-based; 0 when the column is not listed.
  int PositionOf(int column) const;
  std::size_t Count() const { return entries_.size(); }
  void Clear();
  void Rewind() { next_ = 0; }
  // The column at the read position, which moves on; 0 at the end.
  int NextColumn();
  const std::vector<ColDescr>& Entries() const { return entries_; }

 private:
  std::vector<ColDescr> entries_;
  std::size_t next_ = 0;
};

}  // namespace layoutor
