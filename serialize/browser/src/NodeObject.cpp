/*
 * Checks on every access that the node is still in the tree, so an object kept after its removal
 * raises an error instead of following a dead pointer.
 */
#include "NodeObject.h"

#include "vb/Errors.h"

namespace serialize {

QTreeWidgetItem& NodeObject::item() const {
  if (!item_) vb::raise(vb::kObjectNotSet);
  return *item_;
}

const com::Variant& NodeObject::tagValue() const {
  // Called for its check alone: tag_ would still be readable after the removal.
  item();
  return tag_;
}

com::Bstr NodeObject::text() { return com::Bstr(item().text(0).toStdString()); }

com::Variant NodeObject::tag() { return tagValue(); }

NodeObject& nodeIn(const VARIANT& tag) {
  auto* node = tag.vt == VT_DISPATCH ? com::implementationOf<NodeObject>(tag.pdispVal) : nullptr;
  if (!node) vb::raise(vb::kObjectNotSet);
  node->item();
  return *node;
}

}  // namespace serialize
