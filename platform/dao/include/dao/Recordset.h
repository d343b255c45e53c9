#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "com/Variant.h"
#include "dao/Collection.h"
#include "dao/Field.h"

namespace dao {

class Cursor;

// Marks a record of a recordset; valid in the recordset and in its clones.
class Bookmark {
 public:
  Bookmark() = default;
  friend bool operator==(const Bookmark&, const Bookmark&) = default;

 private:
  friend class Recordset;
  Bookmark(long row, const void* store) : row_(row), store_(store) {}
  long row_ = -1;
  const void* store_ = nullptr;
};

// The rows of a table, a stored query or a statement. Table and dynaset recordsets
// whose rows come from one table can be changed: AddNew, Edit, Update and Delete
// write that table at once (a new record's counter is readable before Update).
// The end markers are Bof() and Eof() (DAO's BOF and EOF; EOF is a C macro).
class Recordset {
 public:
  Recordset(std::shared_ptr<Cursor> cursor, std::string name);

  const std::string& Name() const { return name_; }
  int Type() const;
  bool Updatable() const;
  int EditMode() const;

  Collection<Field>& Fields() { return fields_; }
  // A field by name, also by its plain name when several columns name the same field.
  std::shared_ptr<Field> Fields(std::string_view name);
  std::shared_ptr<Field> Fields(long index) { return fields_.Item(index); }
  Field& operator[](std::string_view name) { return *Fields(name); }
  Field& operator[](long index) { return *fields_.Item(index); }

  bool Bof() const;
  bool Eof() const;
  long RecordCount() const;
  long AbsolutePosition() const;
  void AbsolutePosition(long position);
  void MoveFirst();
  void MoveLast();
  void MoveNext();
  void MovePrevious();
  void Move(long rows);

  // True (the default): Edit claims the record until Update or CancelUpdate, and another
  // user's Edit meanwhile is refused. False: Update refuses to overwrite a record that
  // another user changed since Edit.
  bool LockEdits() const;
  void LockEdits(bool claimAtEdit);

  void AddNew();
  void Edit();
  void Update();
  void CancelUpdate();
  void Delete();

  Bookmark GetBookmark() const;
  void SetBookmark(const Bookmark& bookmark);
  Bookmark LastModified() const;
  bool Bookmarkable() const { return true; }

  // Jet criteria over the fields, such as "Sort = 5"; each ? takes the next argument,
  // so that values never enter the criteria text.
  void FindFirst(std::string_view criteria, const std::vector<com::Variant>& args = {});
  void FindLast(std::string_view criteria, const std::vector<com::Variant>& args = {});
  void FindNext(std::string_view criteria, const std::vector<com::Variant>& args = {});
  void FindPrevious(std::string_view criteria, const std::vector<com::Variant>& args = {});
  bool NoMatch() const { return noMatch_; }

  std::shared_ptr<Recordset> Clone() const;
  void Requery();
  // A two-dimensional array of up to `rows` records from the current one: first index
  // the field, second the record. The record after the last one read becomes current.
  com::Variant GetRows(long rows);
  void Close();

 private:
  Cursor& cursor() const;
  // The field of a column, made when first asked for.
  const std::shared_ptr<Field>& fieldAt(std::size_t column);
  std::shared_ptr<Field> findField(std::string_view name);

  std::shared_ptr<Cursor> cursor_;
  std::string name_;
  std::vector<std::shared_ptr<Field>> made_;  // by column
  Collection<Field> fields_;                  // every column's field once asked for as a collection
  bool fieldsChanged_ = false;                // fields appended to or deleted from the collection
  bool noMatch_ = false;
};

}  // namespace dao
