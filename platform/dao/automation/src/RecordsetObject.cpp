/*
 * Gives automation clients the rows of an engine recordset. Moves, searches and edits go straight
 * to the dao::Recordset in model_, which holds the current record and the edit state. Fields are
 * reached through a collection object made anew for each call, and bookmarks are turned into byte
 * arrays on the way out and back into dao::Bookmark on the way in.
 */
#include "RecordsetObject.h"

#include <cstring>
#include <vector>

namespace daoauto {
namespace {

// A bookmark travels as an array of bytes, as in DAO; the recordset checks that it is its own.
com::Variant bookmarkValue(const dao::Bookmark& bookmark) {
  std::vector<BYTE> bytes(sizeof bookmark);
  std::memcpy(bytes.data(), &bookmark, sizeof bookmark);
  return com::Variant::fromArray(com::SafeArray::of(VT_UI1, bytes).Detach());
}

// Accepts only a one-dimensional byte array of exactly the size of dao::Bookmark and raises
// jetBadBookmark for anything else, such as a text or an array of three bytes.
dao::Bookmark bookmarkOf(const VARIANT& value) {
  com::Variant bytes(value);
  const SAFEARRAY* array = bytes.vt == (VT_ARRAY | VT_UI1) ? bytes.parray : nullptr;
  dao::Bookmark bookmark;
  // The null test has to come first, as the others read through the pointer. The length must match
  // before memcpy, which takes sizeof bookmark bytes whatever the array holds.
  if (!array || array->cDims != 1 || array->rgsabound[0].cElements != sizeof bookmark) {
    dao::throwJetError(dao::jetBadBookmark);
  }
  std::memcpy(static_cast<void*>(&bookmark), array->pvData, sizeof bookmark);
  return bookmark;
}

}  // namespace

com::ComPtr<FieldsObject> RecordsetObject::allFields() {
  // The finder below captures this plain pointer. It stays valid because the collection that
  // stores the finder also holds model_ as its owner.
  dao::Recordset* recordset = model_.get();
  // Lookups by name go through the recordset's own Fields(name), while ordinals still go to the
  // collection.
  return com::make<FieldsObject>(model_, recordset->Fields(),
                                 [recordset](std::string_view name) { return recordset->Fields(name); });
}

com::ComPtr<IDispatch> RecordsetObject::fields(const VARIANT& Index) { return itemOrAll(allFields(), Index); }
void RecordsetObject::setFields(const VARIANT& Index, const VARIANT& newVal) {
  // Carries out `rs("Name") = value`: the field is found first, then its value is set in the
  // record being added or edited.
  allFields()->find(Index)->Value(com::Variant(newVal));
}
com::Bstr RecordsetObject::name() { return model_->Name(); }
SHORT RecordsetObject::type() { return static_cast<SHORT>(model_->Type()); }
bool RecordsetObject::updatable() { return model_->Updatable(); }
SHORT RecordsetObject::editMode() { return static_cast<SHORT>(model_->EditMode()); }
bool RecordsetObject::bof() { return model_->Bof(); }
bool RecordsetObject::eof() { return model_->Eof(); }
LONG RecordsetObject::recordCount() { return model_->RecordCount(); }
LONG RecordsetObject::absolutePosition() { return model_->AbsolutePosition(); }
void RecordsetObject::setAbsolutePosition(LONG newVal) { model_->AbsolutePosition(newVal); }
com::Variant RecordsetObject::bookmark() { return bookmarkValue(model_->GetBookmark()); }
void RecordsetObject::setBookmark(const VARIANT& newVal) { model_->SetBookmark(bookmarkOf(newVal)); }
com::Variant RecordsetObject::lastModified() { return bookmarkValue(model_->LastModified()); }
bool RecordsetObject::bookmarkable() { return model_->Bookmarkable(); }
bool RecordsetObject::lockEdits() { return model_->LockEdits(); }
void RecordsetObject::setLockEdits(bool newVal) { model_->LockEdits(newVal); }
bool RecordsetObject::noMatch() { return model_->NoMatch(); }
void RecordsetObject::addNew() { model_->AddNew(); }
void RecordsetObject::edit() { model_->Edit(); }
void RecordsetObject::update() { model_->Update(); }
void RecordsetObject::cancelUpdate() { model_->CancelUpdate(); }
void RecordsetObject::delete_() { model_->Delete(); }
void RecordsetObject::moveFirst() { model_->MoveFirst(); }
void RecordsetObject::moveLast() { model_->MoveLast(); }
void RecordsetObject::moveNext() { model_->MoveNext(); }
void RecordsetObject::movePrevious() { model_->MovePrevious(); }
void RecordsetObject::move(LONG Rows) { model_->Move(Rows); }
void RecordsetObject::findFirst(std::string_view Criteria) { model_->FindFirst(Criteria); }
void RecordsetObject::findLast(std::string_view Criteria) { model_->FindLast(Criteria); }
void RecordsetObject::findNext(std::string_view Criteria) { model_->FindNext(Criteria); }
void RecordsetObject::findPrevious(std::string_view Criteria) { model_->FindPrevious(Criteria); }
void RecordsetObject::requery() { model_->Requery(); }
com::Variant RecordsetObject::getRows(LONG NumRows) { return model_->GetRows(NumRows); }
com::ComPtr<::Recordset> RecordsetObject::clone() { return wrap<RecordsetObject>(model_->Clone()); }
void RecordsetObject::close() { model_->Close(); }

}  // namespace daoauto
