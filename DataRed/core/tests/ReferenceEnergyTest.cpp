/*
 * Checks that a reference energy is taken from text only when the whole text is a finite number.
 * Anything else gives 1486.6, so "1253.6 eV" yields the default and not its leading number, and a
 * missing text counts the same as an empty one.
 */
#include "spectrelcore/ReferenceEnergy.h"

#include <gtest/gtest.h>

namespace {

using spectrel::DefaultReferenceEnergy;
using spectrel::ReferenceEnergyFromText;

TEST(ReferenceEnergy, MissingOrUnreadableTextGivesTheDefault) {
  EXPECT_EQ(DefaultReferenceEnergy, 1486.6);
  const struct {
    std::optional<std::string_view> text;
    double expected;
  } cases[] = {
      {std::nullopt, 1486.6}, {"1253.6", 1253.6},       {" 1253.6 ", 1253.6}, {"+21.22", 21.22},
      {"1e3", 1000.0},        {"not a number", 1486.6}, {"", 1486.6},         {"1253,6", 1486.6},
      {"1253.6 eV", 1486.6},  {"inf", 1486.6},          {"nan", 1486.6},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReferenceEnergyFromText(c.text), c.expected) << (c.text ? *c.text : "(missing)");
}

}  // namespace
