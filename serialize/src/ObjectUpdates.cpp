/*
 * Queues property writes on COM objects and performs them in the order queued once apply runs;
 * also copies a collection's items into a vector.
 */
#include "ObjectUpdates.h"

#include "PropertyAccess.h"
#include "com/Dispatch.h"

namespace serialize {

void ObjectUpdates::set(IDispatch* object, const char* member, const com::Variant& value) {
  // Captures only the pointer in member, so its text must live until apply has run, as a string
  // literal does.
  updates_.push_back(
      [target = com::ComPtr<IDispatch>(object), member, value] { com::putProperty(target.get(), member, value); });
}

void ObjectUpdates::markClean(ISpectrumDataset* spectrum) {
  updates_.push_back([target = com::ComPtr<ISpectrumDataset>(spectrum)] {
    SetProperty(PropertiesOf(*target).get(), "isDirty", com::Variant(false));
  });
}

void ObjectUpdates::apply() {
  for (const auto& update : updates_) update();
  // Reached only when no update threw; otherwise the list stays whole and another apply starts
  // from the first.
  updates_.clear();
}

std::vector<com::ComPtr<IDispatch>> ItemsOf(IDispatch* object, const char* collection) {
  com::Variant items = com::getProperty(object, collection);
  if (items.vt != VT_DISPATCH || !items.pdispVal) com::fail(E_POINTER);
  LONG count = com::getProperty(items.pdispVal, "Count").toLong();
  std::vector<com::ComPtr<IDispatch>> result;
  // Positions start at 1: a Count of 3 reads items 1, 2 and 3.
  for (LONG i = 1; i <= count; ++i) {
    com::Variant item = com::getProperty(items.pdispVal, "Item", {com::Variant(i)});
    if (item.vt != VT_DISPATCH || !item.pdispVal) com::fail(E_POINTER);
    result.emplace_back(item.pdispVal);
  }
  return result;
}

}  // namespace serialize
