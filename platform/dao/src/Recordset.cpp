#include "dao/Recordset.h"

#include "Cursor.h"
#include "JetText.h"

namespace dao {

Recordset::Recordset(std::shared_ptr<Cursor> cursor, std::string name)
    : cursor_(std::move(cursor)), name_(std::move(name)) {
  bindFields();
}

void Recordset::bindFields() {
  fields_.clear();
  const std::vector<ResultColumn>& columns = cursor_->columns();
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ResultColumn& c = columns[i];
    auto f = std::make_shared<Field>(c.name, c.typeKnown ? c.type : dbDouble, c.size);
    if (c.origin) f->setSource(c.origin->table, c.origin->column);
    f->attachToRecordset(cursor_, static_cast<int>(i));
    fields_.add(std::move(f));
  }
}

Cursor& Recordset::cursor() const {
  if (!cursor_) throwJetError(jetObjectInvalid);
  return *cursor_;
}

std::shared_ptr<Field> Recordset::Fields(std::string_view name) {
  cursor();
  auto known = byName_.find(name);
  if (known != byName_.end()) return known->second;
  std::shared_ptr<Field> f = findField(name);
  byName_.emplace(name, f);
  return f;
}

std::shared_ptr<Field> Recordset::findField(std::string_view name) {
  if (auto f = fields_.find(name)) return f;
  // Several columns of one name (t.*, t.x) are the same field when they all come from one column.
  const std::vector<ResultColumn>& columns = cursor_->columns();
  std::shared_ptr<Field> first;
  const ResultColumn* firstColumn = nullptr;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ResultColumn& c = columns[i];
    if (!jettext::equal(c.plainName, name)) continue;
    if (!firstColumn) {
      firstColumn = &c;
      first = fields_.Item(static_cast<long>(i));
      continue;
    }
    bool same = c.origin && firstColumn->origin && c.origin->table == firstColumn->origin->table &&
                c.origin->column == firstColumn->origin->column;
    if (!same) throwJetError(jetItemNotFound);
  }
  if (!first) throwJetError(jetItemNotFound);
  return first;
}

int Recordset::Type() const { return cursor().type(); }
bool Recordset::Updatable() const { return cursor().updatable(); }
int Recordset::EditMode() const { return cursor().editMode(); }
bool Recordset::Bof() const { return cursor().bof(); }
bool Recordset::Eof() const { return cursor().eof(); }
long Recordset::RecordCount() const { return cursor().count(); }
long Recordset::AbsolutePosition() const { return cursor().absolutePosition(); }
void Recordset::AbsolutePosition(long position) { cursor().absolutePosition(position); }
void Recordset::MoveFirst() { cursor().moveFirst(); }
void Recordset::MoveLast() { cursor().moveLast(); }
void Recordset::MoveNext() { cursor().moveNext(); }
void Recordset::MovePrevious() { cursor().movePrevious(); }
void Recordset::Move(long rows) { cursor().move(rows); }
bool Recordset::LockEdits() const { return cursor().lockEdits(); }
void Recordset::LockEdits(bool claimAtEdit) { cursor().lockEdits(claimAtEdit); }
void Recordset::AddNew() { cursor().addNew(); }
void Recordset::Edit() { cursor().edit(); }
void Recordset::Update() { cursor().update(); }
void Recordset::CancelUpdate() { cursor().cancelUpdate(); }
void Recordset::Delete() { cursor().remove(); }

Bookmark Recordset::GetBookmark() const { return Bookmark(cursor().bookmark(), cursor().storeId()); }

void Recordset::SetBookmark(const Bookmark& bookmark) {
  if (bookmark.store_ != cursor().storeId()) throwJetError(jetBadBookmark);
  cursor().bookmark(bookmark.row_);
}

Bookmark Recordset::LastModified() const { return Bookmark(cursor().lastModified(), cursor().storeId()); }

void Recordset::FindFirst(std::string_view criteria, const std::vector<com::Variant>& args) {
  noMatch_ = !cursor().find(Cursor::Find::First, std::string(criteria), args);
}

void Recordset::FindLast(std::string_view criteria, const std::vector<com::Variant>& args) {
  noMatch_ = !cursor().find(Cursor::Find::Last, std::string(criteria), args);
}

void Recordset::FindNext(std::string_view criteria, const std::vector<com::Variant>& args) {
  noMatch_ = !cursor().find(Cursor::Find::Next, std::string(criteria), args);
}

void Recordset::FindPrevious(std::string_view criteria, const std::vector<com::Variant>& args) {
  noMatch_ = !cursor().find(Cursor::Find::Previous, std::string(criteria), args);
}

std::shared_ptr<Recordset> Recordset::Clone() const { return std::make_shared<Recordset>(cursor().clone(), name_); }

void Recordset::Requery() { cursor().requery(); }

com::Variant Recordset::GetRows(long rows) { return cursor().getRows(rows); }

void Recordset::Close() {
  if (cursor_) cursor_->close();
  cursor_.reset();
}

}  // namespace dao
