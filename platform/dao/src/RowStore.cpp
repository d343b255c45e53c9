#include "RowStore.h"

#include <bit>

#include "SqliteConnection.h"

namespace dao {

void RowStore::markDeleted(long row) {
  rows_[index(row)].deleted = true;
  --live_;
}

RowStore::Cell RowStore::keep(SqlView v) {
  Cell c;
  c.kind = v.kind();
  if (v.isInteger()) {
    c.bits = static_cast<std::uint64_t>(v.asInteger());
  } else if (v.isReal()) {
    c.bits = std::bit_cast<std::uint64_t>(v.asReal());
  } else if (v.isText() || v.isBlob()) {
    c.bits = bytes_.size();
    c.size = static_cast<std::uint32_t>(v.asText().size());
    bytes_.append(v.asText());
  }
  return c;
}

void RowStore::add(const SqliteStatement& st, std::int64_t rowid, const std::vector<bool>& leaveLong,
                   std::size_t longBytes) {
  rows_.push_back({rowid, false});
  ++live_;
  for (std::size_t c = 0; c < columns_; ++c) {
    SqlView v = st.view(static_cast<int>(c));
    if (c < leaveLong.size() && leaveLong[c] && (v.isText() || v.isBlob()) && v.asText().size() > longBytes) {
      cells_.push_back({.unread = true});
      continue;
    }
    cells_.push_back(keep(v));
  }
}

void RowStore::add(std::int64_t rowid, const std::vector<SqlValue>& values) {
  rows_.push_back({rowid, false});
  ++live_;
  cells_.resize(cells_.size() + columns_);
  replace(size() - 1, values);
}

void RowStore::replace(long row, const std::vector<SqlValue>& values) {
  for (std::size_t c = 0; c < columns_; ++c)
    cells_[index(row) * columns_ + c] = c < values.size() ? keep(values[c].view()) : Cell();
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
