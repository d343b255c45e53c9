#include "Cursor.h"

#include <sqlite3.h>

#include <cmath>

#include "JetText.h"
#include "ValueConvert.h"
#include "dao/JetError.h"

namespace dao {
namespace {

constexpr std::size_t longValueBytes = 1024;

// Whether SQLite keeps a value as it is bound in a column of the type: it converts a
// value of another class to the column's own where it can, and stores NaN as Null.
bool keptAsBound(const SqlValue& v, DataTypeEnum type) {
  switch (type) {
    case dbBoolean:
    case dbByte:
    case dbInteger:
    case dbLong: return v.isInteger() || v.isBlob();
    case dbCurrency:
    case dbSingle:
    case dbDouble:
    case dbDate: return (v.isReal() && !std::isnan(v.asReal())) || v.isBlob();
    case dbBinary:
    case dbLongBinary: return true;
    default: return v.isText() || v.isBlob();
  }
}

// The table's column of that name; a table's own recordset has the table's columns in their
// order, so the column at the recordset column's place is tried first.
const ColumnInfo* baseColumnOf(const TableInfo& table, const std::string& name, std::size_t place) {
  if (name.empty()) return nullptr;
  if (place < table.columns.size() && table.columns[place].name == name) return &table.columns[place];
  return table.column(name);
}

}  // namespace

Cursor::Cursor(std::shared_ptr<DatabaseCore> core, std::shared_ptr<const Translation> t, std::vector<SqlValue> params,
               int type, long options)
    : core_(std::move(core)),
      t_(std::move(t)),
      params_(std::move(params)),
      type_(type),
      options_(options),
      updatable_(!t_->baseTable.empty() && type != dbOpenSnapshot && type != dbOpenForwardOnly &&
                 !(options & dbReadOnly) && !core_->readOnly()),
      store_(std::make_shared<RowStore>(t_->columns.size())) {
  // The definitions of the columns this recordset writes, as they were when it opened.
  base_.resize(t_->columns.size());
  tableIndex_.assign(t_->columns.size(), -1);
  const TableInfo* table = updatable_ ? core_->catalog().table(t_->baseTable) : nullptr;
  for (std::size_t i = 0; table && i < table->columns.size(); ++i) tableColumns_.push_back(table->columns[i].name);
  for (std::size_t c = 0; c < t_->columns.size() && table; ++c) {
    const ColumnInfo* column = baseColumnOf(*table, t_->columns[c].baseColumn, c);
    if (!column) continue;
    base_[c] = *column;
    tableIndex_[c] = static_cast<int>(column - table->columns.data());
  }
  // Columns found in the table are compared by their place in it, the others by name.
  const std::size_t n = t_->columns.size();
  std::vector<std::size_t> firstAt(table ? table->columns.size() : 0, n);
  for (std::size_t c = 0; c < n; ++c) {
    const std::string& name = t_->columns[c].baseColumn;
    std::size_t first = c;
    if (tableIndex_[c] >= 0) {
      std::size_t& known = firstAt[static_cast<std::size_t>(tableIndex_[c])];
      if (known == n) known = c;
      first = known;
    } else if (!name.empty()) {
      first = 0;
      while (first < c && (tableIndex_[first] >= 0 || !jettext::equal(t_->columns[first].baseColumn, name))) ++first;
    }
    sameBase_.push_back(first);
    basesShared_ = basesShared_ || first != c;
    leaveLong_.push_back(updatable_ && tableIndex_[c] >= 0);
  }
  if (options_ & (dbDenyWrite | dbDenyRead)) denied_ = core_->deny(core_->prepared(t_->sql).access().reads, options_);
  if (!(options_ & dbAppendOnly)) load();
  if (has(0)) setTo(0);
}

// Rows are read as the cursor moves; inside a transaction they are read at once, through
// the connection that sees the transaction's changes.
void Cursor::load() {
  if (!core_->inTransaction()) {
    store_->reader = core_->read(t_->sql, params_);
    return;
  }
  SqliteStatement& st = core_->prepared(t_->sql);
  for (std::size_t i = 0; i < params_.size(); ++i) st.bind(static_cast<int>(i) + 1, params_[i]);
  while (st.step()) store_->add(st, rowidOf(st), {}, 0);
}

std::int64_t Cursor::rowidOf(const SqliteStatement& st) const {
  return t_->baseTable.empty() ? 0 : st.integer(static_cast<int>(t_->columns.size()));
}

// Long values of the base table are not kept for each row read: they are read from the
// query while it stands on their row and from the table afterwards, as Jet's dynasets
// read a record's values when it is visited.
const SqliteStatement* Cursor::readingRow(long index, std::size_t column) const {
  if (!store_->unread(index, column) || !store_->reader || index != size() - 1) return nullptr;
  return store_->reader->onRow();
}

SqlView Cursor::valueAt(long index, std::size_t column, SqlValue& unread) {
  if (!store_->unread(index, column)) return store_->value(index, column);
  if (const SqliteStatement* st = readingRow(index, column)) return st->view(static_cast<int>(column));
  std::vector<SqlValue> now = readTableRow(store_->rowid(index));
  if (now.empty()) throwJetError(jetRecordDeleted);
  unread = std::move(now[static_cast<std::size_t>(tableIndex_[column])]);
  return unread.view();
}

bool Cursor::fetch() {
  if (!store_->reader) return false;
  const SqliteStatement* st = store_->reader->next();
  if (!st) {
    store_->reader.reset();
    return false;
  }
  store_->add(*st, rowidOf(*st), leaveLong_, longValueBytes);
  return true;
}

bool Cursor::has(long i) {
  while (i >= size() && fetch()) {}
  return i >= 0 && i < size();
}

long Cursor::liveFrom(long i) {
  for (; has(i); ++i)
    if (!store_->deleted(i)) return i;
  return -1;
}

long Cursor::liveBefore(long i) const {
  for (i = std::min(i, size() - 1); i >= 0; --i)
    if (!store_->deleted(i)) return i;
  return -1;
}

long Cursor::count() {
  while (fetch()) {}
  return store_->live();
}

void Cursor::setTo(long row) {
  pos_ = row;
  bof_ = eof_ = false;
}

long Cursor::current() const {
  if (bof_ || eof_ || pos_ < 0 || pos_ >= size()) throwJetError(jetNoCurrentRecord);
  if (store_->deleted(pos_)) throwJetError(jetRecordDeleted);
  return pos_;
}

long Cursor::absolutePosition() const {
  if (bof_ || eof_ || pos_ < 0 || pos_ >= size()) return -1;
  long ordinal = 0;
  for (long i = 0; i < pos_; ++i)
    if (!store_->deleted(i)) ++ordinal;
  return ordinal;
}

void Cursor::absolutePosition(long position) {
  if (position < 0) throwJetError(jetInvalidArgument);
  long i = liveFrom(0);
  for (long ordinal = 0; i >= 0 && ordinal < position; ++ordinal) i = liveFrom(i + 1);
  if (i < 0) throwJetError(jetInvalidArgument);
  leaveEdit();
  setTo(i);
}

void Cursor::moveFirst() {
  leaveEdit();
  long i = liveFrom(0);
  if (i < 0) throwJetError(jetNoCurrentRecord);
  setTo(i);
}

void Cursor::moveLast() {
  leaveEdit();
  count();
  long i = liveBefore(size() - 1);
  if (i < 0) throwJetError(jetNoCurrentRecord);
  setTo(i);
}

void Cursor::moveNext() {
  if (eof_) throwJetError(jetNoCurrentRecord);
  leaveEdit();
  long i = liveFrom(pos_ + 1);
  if (i >= 0) return setTo(i);
  pos_ = size();
  eof_ = true;
  bof_ = store_->live() == 0;
}

void Cursor::movePrevious() {
  if (bof_) throwJetError(jetNoCurrentRecord);
  leaveEdit();
  long i = liveBefore(pos_ - 1);
  if (i >= 0) return setTo(i);
  pos_ = -1;
  bof_ = true;
  eof_ = liveFrom(0) < 0;
}

void Cursor::move(long rows) {
  if (rows == 0) {
    current();
    leaveEdit();
    return;
  }
  // Counted unsigned: the size of the most negative long is no long.
  unsigned long steps = rows > 0 ? static_cast<unsigned long>(rows) : 0UL - static_cast<unsigned long>(rows);
  for (unsigned long k = 0; k < steps; ++k) {
    if (rows > 0) {
      moveNext();
      if (eof_) return;
    } else {
      movePrevious();
      if (bof_) return;
    }
  }
}

const ColumnInfo* Cursor::baseColumn(int column) const {
  const std::optional<ColumnInfo>& base = base_[static_cast<std::size_t>(column)];
  return base ? &*base : nullptr;
}

com::Variant Cursor::value(int column) {
  const ResultColumn& rc = t_->columns[static_cast<std::size_t>(column)];
  if (mode_ == dbEditAdd) {
    SqlValue& v = buffer_[static_cast<std::size_t>(column)];
    const ColumnInfo* base = baseColumn(column);
    if (v.isNull() && base && base->isCounter()) {
      // The counter of a new record is known before the record is stored.
      v = SqlValue::integer(core_->reserveCounter(t_->baseTable));
      forSameBase(column, [&](std::size_t c) { buffer_[c] = v; });
    }
    return toVariant(v.view(), rc.type, rc.typeKnown);
  }
  if (mode_ == dbEditInProgress)
    return toVariant(buffer_[static_cast<std::size_t>(column)].view(), rc.type, rc.typeKnown);
  SqlValue unread;
  return toVariant(valueAt(current(), static_cast<std::size_t>(column), unread), rc.type, rc.typeKnown);
}

void Cursor::setValue(int column, const com::Variant& value) {
  if (mode_ == dbEditNone) throwJetError(jetUpdateWithoutAddNew);
  const ColumnInfo* base = baseColumn(column);
  if (!base || base->isCounter()) throwJetError(jetFieldNotUpdatable);
  SqlValue stored = toStored(value, base->type);
  if (base->type == dbText && stored.isText() && base->size > 0 &&
      jettext::length(stored.asText()) > static_cast<std::size_t>(base->size))
    throwJetError(jetFieldTooSmall);
  forSameBase(column, [&](std::size_t c) {
    buffer_[c] = stored;
    dirty_[c] = true;
  });
}

template <class F>
void Cursor::forSameBase(int column, F f) {
  const auto first = sameBase_[static_cast<std::size_t>(column)];
  if (!basesShared_) return f(first);
  for (std::size_t c = first; c < t_->columns.size(); ++c)
    if (sameBase_[c] == first) f(c);
}

void Cursor::requireUpdatable() const {
  if (!updatable_) throwJetError(jetReadOnly);
}

void Cursor::addNew() {
  requireUpdatable();
  std::size_t n = t_->columns.size();
  buffer_.assign(n, SqlValue::null());
  dirty_.assign(n, false);
  for (std::size_t c = 0; c < n; ++c)
    if (const ColumnInfo* base = baseColumn(static_cast<int>(c))) buffer_[c] = core_->defaultValue(*base);
  savedPos_ = pos_;
  savedBof_ = bof_;
  savedEof_ = eof_;
  mode_ = dbEditAdd;
}

void Cursor::leaveEdit() {
  mode_ = dbEditNone;
  claim_.reset();
}

// Edits start from the row as it is now; with LockEdits no other connection may edit
// it until the edit ends.
void Cursor::edit() {
  requireUpdatable();
  std::int64_t rowid = store_->rowid(current());
  DatabaseCore::Hold claim = lockEdits_ ? core_->claimRow(t_->baseTable, rowid) : nullptr;
  std::vector<SqlValue> now = readTableRow(rowid);
  if (now.empty()) throwJetError(jetRecordDeleted);
  std::vector<SqlValue> values = store_->values(pos_);
  takeTableRow(values, now);
  store_->replace(pos_, values);
  original_ = std::move(now);
  buffer_ = std::move(values);
  dirty_.assign(buffer_.size(), false);
  claim_ = std::move(claim);
  mode_ = dbEditInProgress;
}

std::vector<SqlValue> Cursor::readTableRow(std::int64_t rowid) {
  std::string sql = "SELECT ";
  for (std::size_t i = 0; i < tableColumns_.size(); ++i) sql += (i ? ", " : "") + quoteIdentifier(tableColumns_[i]);
  sql += " FROM " + quoteIdentifier(t_->baseTable) + " WHERE rowid = ?1";
  SqliteStatement& st = core_->prepared(sql);
  st.bind(1, SqlValue::integer(rowid));
  std::vector<SqlValue> out;
  if (st.step())
    for (std::size_t i = 0; i < tableColumns_.size(); ++i) out.push_back(st.column(static_cast<int>(i)));
  st.reset();
  return out;
}

void Cursor::takeTableRow(std::vector<SqlValue>& values, const std::vector<SqlValue>& tableRow) const {
  for (std::size_t c = 0; c < tableIndex_.size() && !tableRow.empty(); ++c)
    if (tableIndex_[c] >= 0) values[c] = tableRow[static_cast<std::size_t>(tableIndex_[c])];
}

void Cursor::update() {
  if (mode_ == dbEditNone) throwJetError(jetUpdateWithoutAddNew);
  // The recordset columns whose base columns are written; columns of one base column are
  // set together, the first of them standing for all.
  std::vector<std::size_t> written;
  for (std::size_t c = 0; c < t_->columns.size(); ++c) {
    if (!updatable_ || t_->columns[c].baseColumn.empty()) continue;
    bool wanted = mode_ == dbEditAdd ? (dirty_[c] || !buffer_[c].isNull()) : dirty_[c];
    if (wanted && sameBase_[c] == c) written.push_back(c);
  }
  std::int64_t rowid = mode_ == dbEditAdd ? 0 : store_->rowid(current());
  // A new record comes after every record of the query.
  if (mode_ == dbEditAdd) count();
  // The buffer becomes the kept record once it is stored; until then a failure leaves it as it was.
  if (mode_ == dbEditAdd && storedAsBuffered()) {
    // One INSERT is kept or undone whole, and the new record is the buffer with its counter.
    core_->singly([&] { rowid = insertNew(written); });
    for (std::size_t c = 0; c < buffer_.size(); ++c) {
      const ColumnInfo* base = baseColumn(static_cast<int>(c));
      if (buffer_[c].isNull() && base && base->isCounter()) buffer_[c] = SqlValue::integer(rowid);
    }
  } else {
    std::vector<SqlValue> stored;
    core_->atomically([&] {
      if (mode_ == dbEditAdd)
        rowid = insertNew(written);
      else
        writeChanges(rowid, written);
      stored = readTableRow(rowid);
    });
    takeTableRow(buffer_, stored);
  }
  if (mode_ == dbEditAdd) {
    store_->add(rowid, buffer_);
    lastModified_ = size() - 1;
    // The record that was current before AddNew stays current.
    if (!savedBof_ && !savedEof_) {
      setTo(savedPos_);
    } else if (savedBof_ && !savedEof_) {
      pos_ = -1;
      bof_ = true;
      eof_ = false;
    } else {
      pos_ = size();
      eof_ = true;
      bof_ = false;
    }
  } else {
    store_->replace(pos_, buffer_);
    lastModified_ = pos_;
  }
  leaveEdit();
}

// The new record reads back as the buffer holds it unless SQLite converts a value or
// the table gives a left-out column a value of its own; a left-out counter is the rowid.
bool Cursor::storedAsBuffered() const {
  for (std::size_t c = 0; c < buffer_.size(); ++c) {
    const ColumnInfo* base = baseColumn(static_cast<int>(c));
    if (!base || base->isCounter()) continue;
    const SqlValue& v = buffer_[c];
    if (v.isNull() ? base->storedDefault : !keptAsBound(v, base->type)) return false;
  }
  return true;
}

// The INSERT of the last set of columns is kept: a recordset adds its records alike.
std::int64_t Cursor::insertNew(const std::vector<std::size_t>& written) {
  if (written != inserted_ || insertSql_.empty()) {
    std::string table = quoteIdentifier(t_->baseTable);
    std::string sql = "INSERT INTO " + table + " (";
    std::string marks;
    for (std::size_t i = 0; i < written.size(); ++i) {
      sql += (i ? ", " : "") + quoteIdentifier(t_->columns[written[i]].baseColumn);
      marks += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    sql += ") VALUES (" + marks + ")";
    if (written.empty()) sql = "INSERT INTO " + table + " DEFAULT VALUES";
    insertSql_ = std::move(sql);
    inserted_ = written;
  }
  SqliteStatement& st = core_->prepared(insertSql_);
  for (std::size_t i = 0; i < written.size(); ++i) st.bind(static_cast<int>(i) + 1, buffer_[written[i]]);
  st.run();
  return sqlite3_last_insert_rowid(core_->connection().handle());
}

// Writes the changed fields only when the row is still as Edit read it; another
// connection's change since is Jet's write conflict, its claim the locked-record error.
void Cursor::writeChanges(std::int64_t rowid, const std::vector<std::size_t>& written) {
  core_->requireUnclaimed(t_->baseTable, rowid);
  if (written.empty()) return;
  std::string sql = "UPDATE " + quoteIdentifier(t_->baseTable) + " SET ";
  for (std::size_t i = 0; i < written.size(); ++i)
    sql += (i ? ", " : "") + quoteIdentifier(t_->columns[written[i]].baseColumn) + " = ?" + std::to_string(i + 1);
  int n = static_cast<int>(written.size());
  sql += " WHERE rowid = ?" + std::to_string(n + 1);
  for (std::size_t i = 0; i < tableColumns_.size(); ++i)
    sql += " AND " + quoteIdentifier(tableColumns_[i]) + " IS ?" + std::to_string(n + 2 + static_cast<int>(i)) +
           " COLLATE BINARY";
  SqliteStatement& st = core_->prepared(sql);
  for (int i = 0; i < n; ++i) st.bind(i + 1, buffer_[written[static_cast<std::size_t>(i)]]);
  st.bind(n + 1, SqlValue::integer(rowid));
  for (std::size_t i = 0; i < original_.size(); ++i) st.bind(n + 2 + static_cast<int>(i), original_[i]);
  st.run();
  if (core_->connection().changes() == 1) return;
  throwJetError(readTableRow(rowid).empty() ? jetRecordDeleted : jetWriteConflict);
}

void Cursor::cancelUpdate() {
  if (mode_ == dbEditNone) throwJetError(jetUpdateWithoutAddNew);
  leaveEdit();
}

void Cursor::remove() {
  requireUpdatable();
  leaveEdit();
  std::int64_t rowid = store_->rowid(current());
  core_->requireUnclaimed(t_->baseTable, rowid);
  SqliteStatement& st = core_->prepared("DELETE FROM " + quoteIdentifier(t_->baseTable) + " WHERE rowid = ?1");
  st.bind(1, SqlValue::integer(rowid));
  st.run();
  store_->markDeleted(pos_);
}

long Cursor::bookmark() const { return current(); }

void Cursor::bookmark(long row) {
  if (row < 0 || row >= size()) throwJetError(jetBadBookmark);
  if (store_->deleted(row)) throwJetError(jetRecordDeleted);
  leaveEdit();
  setTo(row);
}

long Cursor::lastModified() const {
  if (lastModified_ < 0) throwJetError(jetNoCurrentRecord);
  return lastModified_;
}

bool Cursor::find(Find kind, const std::string& criteria, const std::vector<com::Variant>& args) {
  auto found = criteria_.find(criteria);
  if (found == criteria_.end())
    found = criteria_.emplace(criteria, core_->translator().translateCriteria(criteria, t_->columns)).first;
  const Translation& t = found->second;
  SqliteStatement& st = core_->prepared(t.sql);
  for (std::size_t i = 0; i < t.parameters.size(); ++i) {
    const ParameterInfo& p = t.parameters[i];
    if (p.positional >= 0) {
      if (p.positional >= static_cast<int>(args.size())) throwJetError(jetTooFewParameters, {"1"});
      st.bind(static_cast<int>(i) + 1, toStoredAsIs(args[static_cast<std::size_t>(p.positional)]));
    } else if (p.field < 0) {
      throwJetError(jetUnknownField, {p.name});
    }
  }
  SqlValue unread;
  auto matches = [&](long i) {
    if (store_->deleted(i)) return false;
    for (std::size_t k = 0; k < t.parameters.size(); ++k)
      if (t.parameters[k].field >= 0)
        st.bind(static_cast<int>(k) + 1, valueAt(i, static_cast<std::size_t>(t.parameters[k].field), unread));
    bool hit = st.step() && st.column(0).asInteger() != 0;
    st.reset();
    return hit;
  };
  bool forward = kind == Find::First || kind == Find::Next;
  if (kind == Find::Last) count();
  long start = kind == Find::First ? 0 : kind == Find::Last ? size() - 1 : kind == Find::Next ? pos_ + 1 : pos_ - 1;
  if (kind == Find::Next && bof_) start = 0;
  if (kind == Find::Previous && eof_) start = size() - 1;
  for (long i = start; forward ? has(i) : i >= 0; i += forward ? 1 : -1) {
    if (!matches(i)) continue;
    leaveEdit();
    setTo(i);
    return true;
  }
  return false;
}

std::shared_ptr<Cursor> Cursor::clone() {
  auto c = std::make_shared<Cursor>(*this);
  c->leaveEdit();
  c->pos_ = -1;
  c->bof_ = c->eof_ = c->liveFrom(0) < 0;
  c->lastModified_ = -1;
  c->criteria_.clear();
  return c;
}

void Cursor::close() {
  leaveEdit();
  denied_.clear();
}

void Cursor::requery() {
  leaveEdit();
  store_ = std::make_shared<RowStore>(t_->columns.size());
  load();
  lastModified_ = -1;
  pos_ = -1;
  bof_ = eof_ = true;
  if (has(0)) setTo(0);
}

com::Variant Cursor::getRows(long count) {
  current();
  leaveEdit();
  std::vector<long> rows;
  long i = pos_;
  for (; static_cast<long>(rows.size()) < count && (i = liveFrom(i)) >= 0; ++i) rows.push_back(i);
  SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(t_->columns.size()), 0}, {static_cast<ULONG>(rows.size()), 0}};
  com::SafeArray array(SafeArrayCreate(VT_VARIANT, 2, bounds));
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t c = 0; c < t_->columns.size(); ++c) {
      const ResultColumn& rc = t_->columns[c];
      SqlValue unread;
      com::Variant v = toVariant(valueAt(rows[r], c, unread), rc.type, rc.typeKnown);
      const VARIANT& element = v;
      array.put(static_cast<LONG>(c), static_cast<LONG>(r), element);
    }
  }
  // The record after the last one read becomes current.
  if (i >= 0) i = liveFrom(i);
  if (i >= 0) {
    setTo(i);
  } else {
    pos_ = size();
    eof_ = true;
  }
  return com::Variant::fromArray(array.Detach());
}

}  // namespace dao
