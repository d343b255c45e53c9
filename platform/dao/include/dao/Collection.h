#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dao/JetError.h"

namespace dao {

bool sameName(std::string_view a, std::string_view b);
// The name as a key: two names are the same exactly when their keys are equal.
std::string nameKey(std::string_view name);

// A DAO collection: items in order, reached by 0-based position or by name without
// regard to case. Appending and deleting go through to the database when the
// collection's owner is stored there. Names are looked up through an index; an item
// renamed since it was indexed is still found, by a scan.
template <class T>
class Collection {
 public:
  using Item_ = std::shared_ptr<T>;

  long Count() const {
    load();
    return static_cast<long>(items_.size());
  }

  Item_ Item(long index) const {
    load();
    if (index < 0 || index >= static_cast<long>(items_.size())) throwJetError(notFound_);
    return items_[static_cast<std::size_t>(index)];
  }

  Item_ Item(std::string_view name) const {
    if (Item_ found = find(name)) return found;
    throwJetError(notFound_);
  }

  Item_ operator[](long index) const { return Item(index); }
  Item_ operator[](std::string_view name) const { return Item(name); }

  // The item of this name, or nullptr.
  Item_ find(std::string_view name) const {
    load();
    if (!indexed_) index();
    if (auto it = byName_.find(nameKey(name)); it != byName_.end()) {
      if (sameName(items_[it->second]->Name(), name)) return items_[it->second];
      indexed_ = false;  // renamed since
    }
    for (const Item_& item : items_) {
      if (!sameName(item->Name(), name)) continue;
      indexed_ = false;
      return item;
    }
    return nullptr;
  }

  void Append(Item_ item) {
    if (!item) throwJetError(jetInvalidArgument);
    if (item->Name().empty()) throwJetError(jetPropertyNotSet);
    if (find(item->Name())) throwJetError(jetNameExists);
    if (onAppend_) onAppend_(*item);
    add(std::move(item));
  }

  void Delete(std::string_view name) {
    load();
    for (auto it = items_.begin(); it != items_.end(); ++it) {
      if (!sameName((*it)->Name(), name)) continue;
      if (onDelete_) onDelete_(**it);
      items_.erase(it);
      indexed_ = false;
      return;
    }
    throwJetError(notFound_);
  }

  // Reads the items again from the database.
  void Refresh() {
    if (loader_) {
      items_ = loader_();
      loaded_ = true;
      indexed_ = false;
    }
  }

  auto begin() const {
    load();
    return items_.begin();
  }
  auto end() const { return items_.end(); }

  // For the owning object: how appends, deletes and loads reach the database.
  void setHooks(std::function<void(T&)> onAppend, std::function<void(T&)> onDelete,
                std::function<std::vector<Item_>()> loader = nullptr) {
    onAppend_ = std::move(onAppend);
    onDelete_ = std::move(onDelete);
    loader_ = std::move(loader);
    loaded_ = loader_ == nullptr;
  }
  void setNotFoundError(long number) { notFound_ = number; }
  void add(Item_ item) {
    if (indexed_) byName_.emplace(nameKey(item->Name()), items_.size());
    items_.push_back(std::move(item));
  }
  void clear() {
    items_.clear();
    indexed_ = false;
  }
  const std::vector<Item_>& items() const {
    load();
    return items_;
  }

 private:
  void load() const {
    if (!loaded_ && loader_) {
      items_ = loader_();
      loaded_ = true;
      indexed_ = false;
    }
  }
  // The first item of each name, by its key.
  void index() const {
    byName_.clear();
    for (std::size_t i = 0; i < items_.size(); ++i) byName_.emplace(nameKey(items_[i]->Name()), i);
    indexed_ = true;
  }

  mutable std::vector<Item_> items_;
  mutable bool loaded_ = true;
  mutable std::unordered_map<std::string, std::size_t> byName_;
  mutable bool indexed_ = false;
  std::function<void(T&)> onAppend_;
  std::function<void(T&)> onDelete_;
  std::function<std::vector<Item_>()> loader_;
  long notFound_ = jetItemNotFound;
};

}  // namespace dao
