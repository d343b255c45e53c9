/*
 * Keeps each text as first spelled in keys_, for the order, and its lower-case form in numbers_,
 * for lookups; add changes both or neither.
 */
#include "KeyedList.h"

#include "vb/Strings.h"

namespace tabulon {

bool KeyedList::contains(std::string_view key) const { return numbers_.contains(vb::LCase(key)); }

void KeyedList::add(std::string key, long number) {
  if (!numbers_.emplace(vb::LCase(key), number).second) return;
  keys_.push_back(std::move(key));
}

long KeyedList::numberOf(std::string_view key) const {
  auto it = numbers_.find(vb::LCase(key));
  return it == numbers_.end() ? 0 : it->second;
}

}  // namespace tabulon
