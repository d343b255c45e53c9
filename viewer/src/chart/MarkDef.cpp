/*
 * Plain storage behind two automation objects: a mark's values are kept and handed back unchecked,
 * while the collection turns one-based positions into vector offsets and raises VB runtime errors
 * for bad arguments.
 */
#include "MarkDef.h"

#include "vb/Errors.h"

namespace viewer {

double MarkDefObject::be() { return be_; }
void MarkDefObject::setBe(double value) { be_ = value; }
bool MarkDefObject::ancher() { return ancher_; }
void MarkDefObject::setAncher(bool value) { ancher_ = value; }
double MarkDefObject::sens() { return sens_; }
void MarkDefObject::setSens(double value) { sens_ = value; }
com::Bstr MarkDefObject::chemid() { return com::Bstr(chemid_); }
void MarkDefObject::setChemid(std::string_view value) { chemid_ = value; }
SHORT MarkDefObject::atom() { return atom_; }
void MarkDefObject::setAtom(SHORT value) { atom_ = value; }
SHORT MarkDefObject::idx() { return idx_; }
void MarkDefObject::setIdx(SHORT value) { idx_ = value; }

LONG MarkCollectionObject::count() { return static_cast<LONG>(marks_.size()); }

com::ComPtr<_MarkDef> MarkCollectionObject::item(LONG index) {
  // Positions run from 1 to count(), so an empty collection rejects every index; with three marks,
  // item(3) reads marks_[2].
  if (index < 1 || index > count()) vb::raise(vb::kSubscriptOutOfRange);
  return marks_[static_cast<std::size_t>(index - 1)];
}

void MarkCollectionObject::add(_MarkDef* item) {
  // Refusing null here keeps empty entries out of the vector.
  if (!item) vb::raise(vb::kObjectNotSet);
  marks_.emplace_back(item);
}

void MarkCollectionObject::remove(LONG index) {
  if (index < 1 || index > count()) vb::raise(vb::kSubscriptOutOfRange);
  // Later marks move down one position, so removing several by index has to go from the highest
  // down.
  marks_.erase(marks_.begin() + (index - 1));
}

}  // namespace viewer
