/*
 * Indexes a result's columns by folded full name and by plain name, then answers lookups from
 * those two maps, remembering each answer under the exact spelling asked for.
 */
#include "ColumnNames.h"

#include "JetTranslator.h"
#include "dao/Collection.h"

namespace dao {

namespace {

// Columns without an origin match nothing, not even each other, so two of them sharing a plain
// name make it ambiguous.
bool sameOrigin(const ResultColumn& a, const ResultColumn& b) {
  return a.origin && b.origin && a.origin->table == b.origin->table && a.origin->column == b.origin->column;
}

}  // namespace

// Several columns of one plain name (t.*, t.x) are one field when they all come from one column.
ColumnNames::ColumnNames(const std::vector<ResultColumn>& columns) {
  for (std::size_t i = 0; i < columns.size(); ++i) {
    byKey_.emplace(nameKey(columns[i].name), static_cast<int>(i));
    auto [plain, added] = byPlain_.emplace(nameKey(columns[i].plainName), static_cast<int>(i));
    // Once a name is -1 it stays so; testing for >= 0 first also keeps -1 from being used as an
    // index.
    if (!added && plain->second >= 0 && !sameOrigin(columns[static_cast<std::size_t>(plain->second)], columns[i]))
      plain->second = -1;
  }
}

int ColumnNames::find(std::string_view name) {
  if (auto known = bySpelling_.find(name); known != bySpelling_.end()) return known->second;
  // Misses are stored too, as -1, so a repeated unknown name skips the key folding.
  return bySpelling_.emplace(name, lookUp(name)).first->second;
}

int ColumnNames::lookUp(std::string_view name) const {
  const std::string key = nameKey(name);
  if (auto own = byKey_.find(key); own != byKey_.end()) return own->second;
  auto plain = byPlain_.find(key);
  return plain == byPlain_.end() ? -1 : plain->second;
}

}  // namespace dao
