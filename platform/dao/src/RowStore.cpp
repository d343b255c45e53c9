/*
 * Appends rows from a statement or from a list of values, rewrites them in place and gives their
 * cells out as views. Column c of row r is cell r * columns_ + c, so with 3 columns row 2 starts
 * at cell 6, and both forms of add must grow the entries and the cells together. Cells hold
 * offsets, not pointers, and so stay right when the buffer moves.
 */
#include "RowStore.h"

#include <algorithm>

#include "SqliteConnection.h"

namespace dao {
namespace {

// Room made at once for the rows a recordset usually reads.
constexpr std::size_t firstRows = 128;

}  // namespace

// The entry and its cells stay, so the numbers of later rows do not shift. Mark a row once only:
// live_ drops at each call.
void RowStore::markDeleted(long row) {
  rows_[index(row)].deleted = true;
  --live_;
}

void RowStore::add(const SqliteStatement& st, std::int64_t rowid, const std::vector<bool>& leaveLong,
                   std::size_t longBytes) {
  if (rows_.empty()) {
    rows_.reserve(firstRows);
    cells_.reserve(firstRows * columns_);
  }
  rows_.push_back({rowid, false});
  ++live_;
  std::size_t first = cells_.size();
  cells_.resize(first + columns_);
  for (std::size_t c = 0; c < columns_; ++c) {
    SqlView v = st.view(static_cast<int>(c));
    // With longBytes at 100, a text of 100 bytes is kept and one of 101 is left unread. Columns
    // past the end of leaveLong are kept whatever their length.
    if (c < leaveLong.size() && leaveLong[c] && (v.isText() || v.isBlob()) && v.asText().size() > longBytes)
      cells_[first + c].unread = true;
    else
      keep(cells_[first + c], v);
  }
}

void RowStore::add(std::int64_t rowid, const std::vector<SqlValue>& values) {
  rows_.push_back({rowid, false});
  ++live_;
  cells_.resize(cells_.size() + columns_);
  replace(size() - 1, values);
}

// A text or bytes no longer than the one it replaces takes its place in the buffer, so that
// editing a row again and again does not grow the buffer.
void RowStore::replace(long row, const std::vector<SqlValue>& values) {
  for (std::size_t c = 0; c < columns_; ++c) {
    Cell& cell = cells_[index(row) * columns_ + c];
    // Columns beyond the end of values become Null.
    SqlView v = c < values.size() ? values[c].view() : SqlView();
    bool hadBytes = !cell.unread && (cell.kind == SqlView::Kind::Text || cell.kind == SqlView::Kind::Blob);
    // A cell of 10 bytes takes 4 in place and its size becomes 4; a later 8 bytes then goes to the
    // end of the buffer, since only the current size is compared.
    if (hadBytes && (v.isText() || v.isBlob()) && v.asText().size() <= cell.size) {
      std::copy(v.asText().begin(), v.asText().end(), bytes_.begin() + static_cast<std::ptrdiff_t>(cell.bits));
      cell.kind = v.kind();
      cell.size = static_cast<std::uint32_t>(v.asText().size());
      continue;
    }
    keep(cell, v);
  }
}

SqlView RowStore::value(long row, std::size_t column) const {
  const Cell& c = cell(row, column);
  switch (c.kind) {
    case SqlView::Kind::Integer: return SqlView::integer(static_cast<std::int64_t>(c.bits));
    case SqlView::Kind::Real: return SqlView::real(std::bit_cast<double>(c.bits));
    case SqlView::Kind::Text: return SqlView::text(std::string_view(bytes_).substr(c.bits, c.size));
    case SqlView::Kind::Blob: return SqlView::blob(std::string_view(bytes_).substr(c.bits, c.size));
    default: return SqlView();
  }
}

std::vector<SqlValue> RowStore::values(long row) const {
  std::vector<SqlValue> out;
  out.reserve(columns_);
  for (std::size_t c = 0; c < columns_; ++c) out.push_back(value(row, c).value());
  return out;
}

}  // namespace dao
