#pragma once
// SQLite looks a numbered placeholder (?NNN) up among those before it each time it compiles
// one, which is quadratic in their number; plain "?" placeholders it only counts.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dao {

struct PlainPlaceholders {
  std::string sql;           // every placeholder written as "?"
  std::vector<int> numbers;  // the parameter number of each "?", in order
};

// The SQL with its placeholders made plain, numbered as SQLite numbers them ("?" one more
// than the highest before it). Empty, for the SQL to be taken as it is, when it names a
// parameter (:name, @name, $name) or when a number or the count of placeholders lies
// beyond 1 ... `limit`.
std::optional<PlainPlaceholders> plainPlaceholders(std::string_view sql, int limit);

}  // namespace dao
