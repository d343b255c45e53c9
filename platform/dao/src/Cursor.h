#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DatabaseCore.h"
#include "RowStore.h"
#include "com/Variant.h"
#include "dao/Constants.h"

namespace dao {

// The state behind a recordset: its rows, the current record and the edit buffer.
class Cursor {
 public:
  enum class Find { First, Last, Next, Previous };

  Cursor(std::shared_ptr<DatabaseCore> core, std::shared_ptr<const Translation> t, std::vector<SqlValue> params,
         int type, long options);

  const std::vector<ResultColumn>& columns() const { return t_->columns; }
  // The column of a field name (see ColumnNames); -1 when none.
  int column(std::string_view name) const { return t_->names ? t_->names->find(name) : -1; }
  int type() const { return type_; }
  bool updatable() const { return updatable_; }

  bool bof() const { return bof_; }
  bool eof() const { return eof_; }
  // Every row is read to count them.
  long count();
  long absolutePosition() const;
  void absolutePosition(long position);
  void moveFirst();
  void moveLast();
  void moveNext();
  void movePrevious();
  void move(long rows);

  com::Variant value(int column);
  void setValue(int column, const com::Variant& value);

  int editMode() const { return mode_; }
  // Whether Edit claims the row (pessimistic) or Update checks it (optimistic).
  bool lockEdits() const { return lockEdits_; }
  void lockEdits(bool claim) { lockEdits_ = claim; }
  void addNew();
  void edit();
  void update();
  void cancelUpdate();
  void remove();

  long bookmark() const;
  void bookmark(long row);
  long lastModified() const;
  const void* storeId() const { return store_.get(); }

  bool find(Find kind, const std::string& criteria, const std::vector<com::Variant>& args);
  std::shared_ptr<Cursor> clone();
  // Ends an edit and gives up the recordset's claims and denials.
  void close();
  void requery();
  com::Variant getRows(long count);

 private:
  void load();
  std::int64_t rowidOf(const SqliteStatement& st) const;
  // A value of a row read so far; a long value not kept is read again from the query or
  // the table into `unread`. Valid until the next row is read.
  SqlView valueAt(long row, std::size_t column, SqlValue& unread);
  // The query while it stands on a row whose long values were not kept, else nullptr.
  const SqliteStatement* readingRow(long row, std::size_t column) const;
  // Reads the next row of the query; false when there is none.
  bool fetch();
  // True when row i exists, reading up to it.
  bool has(long i);
  long size() const { return store_->size(); }
  // The first row from i on (reading on) or the last one from i back that is not deleted; -1 when none.
  long liveFrom(long i);
  long liveBefore(long i) const;
  // The current row; Jet's errors when there is none or it was deleted.
  long current() const;
  void setTo(long row);
  void leaveEdit();
  void requireUpdatable() const;
  std::vector<SqlValue> readTableRow(std::int64_t rowid);
  void takeTableRow(std::vector<SqlValue>& values, const std::vector<SqlValue>& tableRow) const;
  const ColumnInfo* baseColumn(int column) const;
  // Calls f with each recordset column of the column's base column.
  template <class F>
  void forSameBase(int column, F f);
  bool storedAsBuffered() const;
  // Both write the given recordset columns of the buffer.
  std::int64_t insertNew(const std::vector<std::size_t>& written);
  void writeChanges(std::int64_t rowid, const std::vector<std::size_t>& written);

  std::shared_ptr<DatabaseCore> core_;
  std::shared_ptr<const Translation> t_;
  std::vector<SqlValue> params_;
  int type_;
  long options_;
  bool updatable_;
  std::shared_ptr<RowStore> store_;
  std::vector<std::optional<ColumnInfo>> base_;
  std::vector<std::string> tableColumns_;  // every column of the base table
  std::vector<int> tableIndex_;            // by recordset column: its place in tableColumns_, or -1
  std::vector<std::size_t> sameBase_;      // by recordset column: the first column of its base column
  bool basesShared_ = false;               // whether two recordset columns have one base column
  std::vector<bool> leaveLong_;            // by recordset column: long values are read when visited
  long pos_ = -1;
  bool bof_ = true;
  bool eof_ = true;
  int mode_ = dbEditNone;
  std::vector<SqlValue> buffer_;
  std::vector<bool> dirty_;
  std::vector<SqlValue> original_;  // the base row as Edit read it
  bool lockEdits_ = true;
  DatabaseCore::Hold claim_;
  std::vector<DatabaseCore::Hold> denied_;
  long savedPos_ = -1;
  bool savedBof_ = false;
  bool savedEof_ = false;
  long lastModified_ = -1;
  std::map<std::string, Translation> criteria_;
  std::vector<std::size_t> inserted_;  // the columns of insertSql_
  std::string insertSql_;
};

}  // namespace dao
