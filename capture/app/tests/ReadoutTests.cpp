/*
 * Checks the text shown for a cursor position and the lookup of spectral lines at an energy. The
 * last test builds the line list from a variant table, the others pass plain values.
 */
#include <gtest/gtest.h>

#include "CursorReadout.h"

namespace vorncap {
namespace {

struct TrackCase {
  double energy;
  double counts;
  bool energyAxis;
  const char* text;
};

TEST(CursorReadout, EnergyAndCounts) {
  // Energies show at most two decimals, so 12.345 becomes 12.35. The point stays for whole numbers
  // and a leading zero is dropped.
  const TrackCase cases[] = {
      {284.5, 1200, true, "eV:284.5 , Counts: 1200"},
      {1000, 3, true, "eV:1000. , Counts: 3"},
      {0.25, 0, false, "kV:.25 , Counts: 0"},
      {12.345, 7.5, true, "eV:12.35 , Counts: 7.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(CursorText(c.energy, c.counts, c.energyAxis), c.text) << c.energy;
}

TEST(CursorReadout, LinesWhoseWindowHoldsTheEnergyEndsIncluded) {
  // "Open" has no upper end and so matches nowhere, not even at its lower end of 280.
  const std::vector<SpectralLine> lines = {
      {"C 1s", 280, 290}, {"K 2p", 290, 300}, {"Au 4f7", 80, 90}, {"Open", 280, std::nullopt}};
  EXPECT_EQ(LinesAt(284.5, lines), "C 1s  ");
  EXPECT_EQ(LinesAt(290, lines), "C 1s  K 2p  ");
  EXPECT_EQ(LinesAt(280, lines), "C 1s  ");
  EXPECT_EQ(LinesAt(500, lines), "");
}

TEST(CursorReadout, LinesOfTheCrossSectionRows) {
  // The first index is the column: 0 holds the name, 4 and 5 the window's ends. The second row
  // leaves its ends unset.
  com::SafeArray rows(VT_VARIANT, {{9, 0}, {2, 0}});
  const std::pair<LONG, com::Variant> first[] = {
      {0, com::Variant("C 1s")}, {4, com::Variant(280.0)}, {5, com::Variant(290.0)}};
  for (const auto& [column, value] : first) rows.put(column, LONG{0}, static_cast<const VARIANT&>(value));
  const com::Variant name("O 1s");
  rows.put(LONG{0}, LONG{1}, static_cast<const VARIANT&>(name));
  const com::Variant table = com::Variant::fromArray(rows.Detach());
  const auto lines = spectralLines(table);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].name, "C 1s");
  EXPECT_EQ(lines[0].low, 280.0);
  EXPECT_EQ(lines[0].high, 290.0);
  EXPECT_EQ(lines[1].name, "O 1s");
  EXPECT_FALSE(lines[1].low);
}

}  // namespace
}  // namespace vorncap
