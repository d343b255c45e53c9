#pragma once
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "dao/JetError.h"

namespace dao {

bool sameName(std::string_view a, std::string_view b);

// A DAO collection: items in order, reached by 0-based position or by name without
// regard to case. Appending and deleting go through to the database when the
// collection's owner is stored there.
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
    for (const Item_& item : items_)
      if (sameName(item->Name(), name)) return item;
    return nullptr;
  }

  void Append(Item_ item) {
    if (!item) throwJetError(jetInvalidArgument);
    if (item->Name().empty()) throwJetError(jetPropertyNotSet);
    if (find(item->Name())) throwJetError(jetNameExists);
    if (onAppend_) onAppend_(*item);
    items_.push_back(std::move(item));
  }

  void Delete(std::string_view name) {
    load();
    for (auto it = items_.begin(); it != items_.end(); ++it) {
      if (!sameName((*it)->Name(), name)) continue;
      if (onDelete_) onDelete_(**it);
      items_.erase(it);
      return;
    }
    throwJetError(notFound_);
  }

  // Reads the items again from the database.
  void Refresh() {
    if (loader_) {
      items_ = loader_();
      loaded_ = true;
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
  void add(Item_ item) { items_.push_back(std::move(item)); }
  void clear() { items_.clear(); }
  const std::vector<Item_>& items() const {
    load();
    return items_;
  }

 private:
  void load() const {
    if (!loaded_ && loader_) {
      items_ = loader_();
      loaded_ = true;
    }
  }

  mutable std::vector<Item_> items_;
  mutable bool loaded_ = true;
  std::function<void(T&)> onAppend_;
  std::function<void(T&)> onDelete_;
  std::function<std::vector<Item_>()> loader_;
  long notFound_ = jetItemNotFound;
};

}  // namespace dao
