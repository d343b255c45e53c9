#pragma once
// Visual Basic's Collection: items in order from 1, optional keys compared without case.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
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
    if (key && find(*key) != entries_.end()) raise(kDuplicateKey);
    auto at = before ? position(*before) : after ? std::next(position(*after)) : entries_.end();
    entries_.insert(at, Entry{std::move(item), key ? LCase(*key) : std::string(), key.has_value()});
  }

  // Error 9 for an index outside 1 to Count, 5 for a key not there.
  T& Item(const CollectionIndex& index) { return position(index)->item; }
  const T& Item(const CollectionIndex& index) const {
    return const_cast<Collection*>(this)->position(index)->item;
  }
  void Remove(const CollectionIndex& index) { entries_.erase(position(index)); }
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
  using Iterator = typename std::vector<Entry>::iterator;

  Iterator find(std::string_view key) {
    std::string lower = LCase(key);
    return std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.keyed && e.key == lower; });
  }

  Iterator position(const CollectionIndex& index) {
    if (const long* i = std::get_if<long>(&index)) {
      if (*i < 1 || *i > Count()) raise(kSubscriptOutOfRange);
      return entries_.begin() + (*i - 1);
    }
    auto at = find(std::get<std::string>(index));
    if (at == entries_.end()) raise(kInvalidCall);
    return at;
  }

  std::vector<Entry> entries_;
};

}  // namespace vb
