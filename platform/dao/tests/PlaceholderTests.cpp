/*
 * Checks the rewriting of numbered SQL placeholders into plain ones, together with the list that
 * says which parameter each one takes. One table of cases drives it, including those where the
 * statement has to be left as it is.
 */
#include <gtest/gtest.h>

#include "Placeholders.h"

namespace dao::test {
namespace {

TEST(PlainPlaceholdersTest, NumbersEachPlaceholderAsSQLiteDoesAndLeavesQuotedTextAlone) {
  struct Case {
    const char* sql;
    int limit;
    std::optional<std::string> plain;  // empty: left as it is
    std::vector<int> numbers;
  };
  // A bare ? takes one more than the highest number so far, so after ?5 it is 6. The limit applies
  // to numbers and to the count of placeholders: ?100 fits a limit of 100, while three uses of ?1
  // become three placeholders and exceed a limit of 2.
  const Case cases[] = {
      {"SELECT ?1, ?2", 100, "SELECT ?, ?", {1, 2}},
      {"SELECT ?2, ?1, ?2", 100, "SELECT ?, ?, ?", {2, 1, 2}},
      {"SELECT ?, ?5, ?", 100, "SELECT ?, ?, ?", {1, 5, 6}},
      {"SELECT x?1 FROM t WHERE (?12)", 100, "SELECT x? FROM t WHERE (?)", {1, 12}},
      {"SELECT '?1', \"?2\", [?3], `?4`, ?1", 100, "SELECT '?1', \"?2\", [?3], `?4`, ?", {1}},
      {"SELECT 'it''s ?1', \"a\"\"?2\", ?3", 100, "SELECT 'it''s ?1', \"a\"\"?2\", ?", {3}},
      {"SELECT ?1 -- ?2\n, /* ?3 */ ?2", 100, "SELECT ? -- ?2\n, /* ?3 */ ?", {1, 2}},
      {"SELECT a$b, x'3f31', ?1", 100, "SELECT a$b, x'3f31', ?", {1}},
      {"SELECT 'open ?1", 100, "SELECT 'open ?1", {}},
      {"SELECT /* open ?1", 100, "SELECT /* open ?1", {}},
      {"SELECT :name, ?1", 100, std::nullopt, {}},
      {"SELECT @name", 100, std::nullopt, {}},
      {"SELECT $name", 100, std::nullopt, {}},
      {"SELECT ?0", 100, std::nullopt, {}},
      {"SELECT ?101", 100, std::nullopt, {}},
      {"SELECT ?99999999999", 100, std::nullopt, {}},
      {"SELECT ?100", 100, "SELECT ?", {100}},
      {"SELECT ?1, ?1, ?1", 2, std::nullopt, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    auto plain = plainPlaceholders(c.sql, c.limit);
    // Stops here on a mismatch, as the lines below read both results.
    ASSERT_EQ(plain.has_value(), c.plain.has_value());
    if (!plain) continue;
    EXPECT_EQ(plain->sql, *c.plain);
    EXPECT_EQ(plain->numbers, c.numbers);
  }
}

}  // namespace
}  // namespace dao::test
