#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DatabaseCore.h"
#include "com/Variant.h"
#include "dao/Constants.h"

namespace dao {

struct Row {
  std::vector<SqlValue> values;
  std::int64_t rowid = 0;
  bool deleted = false;
};

// The rows of a recordset, shared with its clones.
struct RowStore {
  std::vector<Row> rows;
  long live = 0;  // rows not deleted
};

// The state behind a recordset: its rows, the current record and the edit buffer.
class Cursor {
 public:
  enum class Find { First, Last, Next, Previous };

  Cursor(std::shared_ptr<DatabaseCore> core, Translation t, std::vector<SqlValue> params, int type, long options);

  const std::vector<ResultColumn>& columns() const { return t_.columns; }
  int type() const { return type_; }
  bool updatable() const { return updatable_; }

  bool bof() const { return bof_; }
  bool eof() const { return eof_; }
  long count() const { return store_->live; }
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
  std::shared_ptr<Cursor> clone() const;
  void requery();
  com::Variant getRows(long count);

 private:
  void load();
  const Row& current() const;
  void setTo(long row);
  void leaveEdit() { mode_ = dbEditNone; }
  void requireUpdatable() const;
  std::vector<SqlValue> readBaseRow(std::int64_t rowid);
  const ColumnInfo* baseColumn(int column) const;

  std::shared_ptr<DatabaseCore> core_;
  Translation t_;
  std::vector<SqlValue> params_;
  int type_;
  long options_;
  bool updatable_;
  std::shared_ptr<RowStore> store_;
  std::vector<std::optional<ColumnInfo>> base_;
  long pos_ = -1;
  bool bof_ = true;
  bool eof_ = true;
  int mode_ = dbEditNone;
  std::vector<SqlValue> buffer_;
  std::vector<bool> dirty_;
  long savedPos_ = -1;
  bool savedBof_ = false;
  bool savedEof_ = false;
  long lastModified_ = -1;
  std::map<std::string, Translation> criteria_;
};

}  // namespace dao
