#pragma once
#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SqlValue.h"

namespace dao {

class RowReader;
class SqliteStatement;

// The rows of a recordset read so far, shared with its clones. The values of every row lie
// in one array of cells and their text and bytes in one buffer, so that a row read costs
// no allocation of its own; values are converted only when they are asked for.
class RowStore {
 public:
  explicit RowStore(std::size_t columns) : columns_(columns) {}

  long size() const { return static_cast<long>(rows_.size()); }
  long live() const { return live_; }  // rows not deleted
  std::int64_t rowid(long row) const { return rows_[index(row)].rowid; }
  bool deleted(long row) const { return rows_[index(row)].deleted; }
  void markDeleted(long row);

  // Adds the row the statement stands on. A text or bytes value of more than `longBytes`
  // in a column that `leaveLong` marks is not kept: it is unread.
  void add(const SqliteStatement& st, std::int64_t rowid, const std::vector<bool>& leaveLong, std::size_t longBytes);
  void add(std::int64_t rowid, const std::vector<SqlValue>& values);
  // Puts the values in place of the row's; none is unread afterwards.
  void replace(long row, const std::vector<SqlValue>& values);

  bool unread(long row, std::size_t column) const { return cell(row, column).unread; }
  // A kept value (Null when unread); valid until a row is added or replaced.
  SqlView value(long row, std::size_t column) const;
  // Every value of a row, Null where unread.
  std::vector<SqlValue> values(long row) const;

  std::shared_ptr<RowReader> reader;  // while rows remain to be read

 private:
  struct Entry {
    std::int64_t rowid;
    bool deleted;
  };
  // The integer, the real's bits or the offset of the text or bytes in `bytes_`.
  struct Cell {
    std::uint64_t bits = 0;
    std::uint32_t size = 0;
    SqlView::Kind kind = SqlView::Kind::Null;
    bool unread = false;
  };

  static std::size_t index(long row) { return static_cast<std::size_t>(row); }
  const Cell& cell(long row, std::size_t column) const { return cells_[index(row) * columns_ + column]; }
  // Defined here so that reading a row calls no function of ours per value.
  void keep(Cell& c, const SqlView& v) {
    c.kind = v.kind();
    c.unread = false;
    c.size = 0;
    if (v.isInteger()) {
      c.bits = static_cast<std::uint64_t>(v.asInteger());
    } else if (v.isReal()) {
      c.bits = std::bit_cast<std::uint64_t>(v.asReal());
    } else if (v.isText() || v.isBlob()) {
      c.bits = bytes_.size();
      c.size = static_cast<std::uint32_t>(v.asText().size());
      bytes_.append(v.asText());
    }
  }

  std::size_t columns_;
  std::vector<Entry> rows_;
  std::vector<Cell> cells_;
  std::string bytes_;
  long live_ = 0;
};

}  // namespace dao
