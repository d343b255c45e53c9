/*
 * Keeps datasets as Variants in a vector, addressed by callers with indexes from 1.
 */
#include "DatasetList.h"

#include "vb/Errors.h"

namespace viewer {

// Index 1 gives position 0; 0 or anything above the size raises, so item and remove get a valid
// position.
std::size_t DatasetListObject::position(const VARIANT& index) const {
  const LONG at = com::Variant(index).changedTo(VT_I4).lVal;
  if (at < 1 || at > static_cast<LONG>(items_.size())) vb::raise(vb::kSubscriptOutOfRange);
  return static_cast<std::size_t>(at - 1);
}

LONG DatasetListObject::count() { return static_cast<LONG>(items_.size()); }
com::Variant DatasetListObject::item(const VARIANT& index) { return items_[position(index)]; }
void DatasetListObject::add(const VARIANT& item) { items_.emplace_back(item); }
void DatasetListObject::remove(const VARIANT& index) { items_.erase(items_.begin() + position(index)); }

}  // namespace viewer
