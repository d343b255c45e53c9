/*
 * Puts the calls on a recordset through to a cursor and keeps the Field objects for its columns.
 * Nearly every call goes by way of cursor(), so after Close they throw. A Field is made when first
 * asked for and kept in made_, from which both lookup by name and the loading hook of fields_ take
 * it, so both give out the same object. Once a field is appended or deleted, fieldsChanged_ sends
 * lookups by name to the collection instead of straight to the column.
 */
#include "dao/Recordset.h"

#include "Cursor.h"
#include "JetText.h"

namespace dao {

// The cursor must not be null. made_ takes its size from the member cursor_, as the parameter has
// already been moved from, so the class has to declare cursor_ before made_.
Recordset::Recordset(std::shared_ptr<Cursor> cursor, std::string name)
    : cursor_(std::move(cursor)), name_(std::move(name)), made_(cursor_->columns().size()) {
  auto changed = [this](Field&) { fieldsChanged_ = true; };
  // The hooks hold a bare this, so they work only while this object stays at its address.
  fields_.setHooks(changed, changed, [this] {
    std::vector<std::shared_ptr<Field>> all;
    for (std::size_t i = 0; i < made_.size(); ++i) all.push_back(fieldAt(i));
    return all;
  });
}

const std::shared_ptr<Field>& Recordset::fieldAt(std::size_t column) {
  std::shared_ptr<Field>& f = made_[column];
  if (f) return f;
  const ResultColumn& c = cursor_->columns()[column];
  // A column whose type is not known is presented as dbDouble.
  f = std::make_shared<Field>(c.name, c.typeKnown ? c.type : dbDouble, c.size);
  if (c.origin) f->setSource(c.origin->table, c.origin->column);
  f->attachToRecordset(cursor_, static_cast<int>(column));
  return f;
}

Cursor& Recordset::cursor() const {
  if (!cursor_) throwJetError(jetObjectInvalid);
  return *cursor_;
}

// The shortcut by column number holds only while the collection still mirrors the cursor's
// columns. A name the cursor does not resolve (a negative column) goes to findField, which may
// still settle it or throws.
std::shared_ptr<Field> Recordset::Fields(std::string_view name) {
  int column = cursor().column(name);
  if (column >= 0 && !fieldsChanged_) return fieldAt(static_cast<std::size_t>(column));
  return findField(name);
}

std::shared_ptr<Field> Recordset::findField(std::string_view name) {
  if (auto f = fields_.find(name)) return f;
  // Several columns of one name (t.*, t.x) are the same field when they all come from one column.
  const std::vector<ResultColumn>& columns = cursor_->columns();
  std::shared_ptr<Field> first;
  const ResultColumn* firstColumn = nullptr;
  // Goes through all columns even after a match, since a later one may make the name ambiguous.
  // With t.x and u.x both of plain name x, asking for x throws; with t.x twice, the first is
  // returned.
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const ResultColumn& c = columns[i];
    if (!jettext::equal(c.plainName, name)) continue;
    if (!firstColumn) {
      firstColumn = &c;
      first = fields_.Item(static_cast<long>(i));
      continue;
    }
    // A column without an origin has nothing to compare, so a second one of its name is taken as
    // ambiguous.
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
  // A row number has meaning only in the store it was taken from, so a bookmark of another store
  // is refused before the cursor moves.
  if (bookmark.store_ != cursor().storeId()) throwJetError(jetBadBookmark);
  cursor().bookmark(bookmark.row_);
}

Bookmark Recordset::LastModified() const { return Bookmark(cursor().lastModified(), cursor().storeId()); }

void Recordset::FindFirst(std::string_view criteria, const std::vector<com::Variant>& args) {
  // If find throws, the assignment is not reached and noMatch_ keeps the result of the search
  // before; the same holds for the other three searches.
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

// The clone gets a cursor of its own and builds its own fields, so a field appended here does not
// show up there.
std::shared_ptr<Recordset> Recordset::Clone() const { return std::make_shared<Recordset>(cursor().clone(), name_); }

void Recordset::Requery() { cursor().requery(); }

com::Variant Recordset::GetRows(long rows) { return cursor().getRows(rows); }

// The fields stay in the collection, as they were while the recordset was open.
void Recordset::Close() {
  // A second Close finds no cursor and does nothing.
  if (cursor_) {
    // The number is not used: asking for it makes the collection load through its hook, which
    // reads cursor_ and so must run before the reset below.
    fields_.Count();
    cursor_->close();
  }
  cursor_.reset();
}

}  // namespace dao
