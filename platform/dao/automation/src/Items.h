#pragma once
// A collection of the engine (Fields, Indexes, TableDefs, QueryDefs, Parameters) as an
// automation object: items by name or by 0-based ordinal.
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "Arguments.h"
#include "Wrap.h"
#include "com/EnumVariant.h"
#include "dao/Collection.h"

namespace daoauto {

template <class Interface, template <class, class> class Impl, class Wrapper>
class ItemsObject
    : public com::Object<Impl<ItemsObject<Interface, Impl, Wrapper>, Interface>, com::SupportsErrorInfo<Interface>> {
 public:
  using Model = typename Wrapper::Model;
  using Finder = std::function<std::shared_ptr<Model>(std::string_view)>;

  // `owner` keeps the object that holds the collection alive; `byName` replaces the lookup by name.
  ItemsObject(std::shared_ptr<const void> owner, dao::Collection<Model>& items, Finder byName = {})
      : owner_(std::move(owner)), items_(items), byName_(std::move(byName)) {}

  std::shared_ptr<Model> find(const VARIANT& index) {
    if (index.vt == VT_BSTR) {
      std::string name = com::Variant(index).toString();
      return byName_ ? byName_(name) : items_.Item(std::string_view(name));
    }
    return items_.Item(static_cast<long>(com::Variant(index).toLong()));
  }

  LONG count() { return items_.Count(); }
  void refresh() { items_.Refresh(); }
  void append(IDispatch* Object) { items_.Append(modelOf<Wrapper>(Object)); }
  void delete_(std::string_view Name) { items_.Delete(Name); }
  com::ComPtr<typename Wrapper::Automation> item(const VARIANT& Item) { return wrap<Wrapper>(find(Item)); }
  com::ComPtr<IUnknown> newEnum() {
    std::vector<com::Variant> items;
    for (const auto& model : items_) items.emplace_back(static_cast<IDispatch*>(wrap<Wrapper>(model).get()));
    com::ComPtr<IUnknown> enumerator;
    COM_CHECK(com::createSnapshotEnum(std::move(items), enumerator.out()));
    return enumerator;
  }

 private:
  std::shared_ptr<const void> owner_;
  dao::Collection<Model>& items_;
  Finder byName_;
};

// A collection member with an optional index: the item when the index is given, else the collection.
template <class Items>
com::ComPtr<IDispatch> itemOrAll(const com::ComPtr<Items>& items, const VARIANT& index) {
  if (isMissing(index)) return com::ComPtr<IDispatch>(items.get());
  return com::ComPtr<IDispatch>(items->item(index).get());
}

}  // namespace daoauto
