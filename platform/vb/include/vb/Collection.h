#pragma once
// Visual Basic's Collection: items in order from 1, optional keys compared without case.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "vb/Errors.h"
#include "vb/Strings.h"

namespace vb {

// A position by index from 1 or by key.
using CollectionIndex = std::variant<long, std::string>;

template <class T>
class Collection {
 public:
  // Error 457 for a key already there, 5 for both before and after; before or after are
  // found as Item finds them.
  void Add(T item, std::optional<std::string> key = std::nullopt, std::optional<CollectionIndex> before = std::nullopt,
           std::optional<CollectionIndex> after = std::nullopt) {
    if (before && after) raise(kInvalidCall);
    std::string lower = key ? LCase(*key) : std::string();
    if (key && keys_.contains(lower)) raise(kDuplicateKey);
    std::size_t at = before ? position(*before) : after ? position(*after) + 1 : entries_.size();
    entries_.insert(entries_.begin() + at, Entry{std::move(item), lower, key.has_value()});
    if (key) keys_.insert(std::move(lower));
  }

  // Error 9 for an index outside 1 to Count, 5 for a key not there.
  T& Item(const CollectionIndex& index) { return entries_[position(index)].item; }
  const T& Item(const CollectionIndex& index) const { return entries_[position(index)].item; }
  void Remove(const CollectionIndex& index) {
    auto at = entries_.begin() + position(index);
    if (at->keyed) keys_.erase(at->key);
    entries_.erase(at);
  }
  long Count() const { return static_cast<long>(entries_.size()); }

  // The items as they are now, for For Each: changes while looping do not reach the loop.
  std::vector<T> items() const {
    std::vector<T> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_) out.push_back(e.item);
    return out;
  }

 private:
  struct Entry {
    T item;
    std::string key;  // lower case
    bool keyed;
  };
  // The place of the keyed entry, or size() when there is none.
  std::size_t find(std::string_view key) const {
    std::string lower = LCase(key);
    if (!keys_.contains(lower)) return entries_.size();
    auto at = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.keyed && e.key == lower; });
    return static_cast<std::size_t>(at - entries_.begin());
  }

  std::size_t position(const CollectionIndex& index) const {
    if (const long* i = std::get_if<long>(&index)) {
      if (*i < 1 || *i > Count()) raise(kSubscriptOutOfRange);
      return static_cast<std::size_t>(*i - 1);
    }
    std::size_t at = find(std::get<std::string>(index));
    if (at == entries_.size()) raise(kInvalidCall);
    return at;
  }

  std::vector<Entry> entries_;
  std::unordered_set<std::string> keys_;  // lower case, for the test of a key in use
};

}  // namespace vb
