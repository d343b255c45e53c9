#pragma once
// Texts in the order first added, found without regard to letter case, each with a number.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tabulon {

class KeyedList {
 public:
  bool contains(std::string_view key) const;
  // A key already there keeps its place and number.
  void add(std::string key, long number = 0);
  // 0 for a key that is not there.
  long numberOf(std::string_view key) const;
  const std::vector<std::string>& keys() const { return keys_; }

 private:
  std::vector<std::string> keys_;
  std::map<std::string, long> numbers_;  // by lower-case key
};

}  // namespace tabulon
