#include <gtest/gtest.h>

#include "CursorReadout.h"
#include "TimeConversion.h"

namespace vorncap {
namespace {

struct TimeCase {
  const char* text;
  double seconds;
  const char* message;
};

constexpr const char* kUnreadable = "Time format can not be converted to seconds.  Please correct input and try again.";

TEST(TimeSecConvert, OperatorTimes) {
  const TimeCase cases[] = {
      {"90", 90, ""},
      {"1:30", 90, ""},
      {":30", 30, ""},
      {"5:", 300, ""},
      {"5::", 18000, ""},
      {"5::30", 18030, ""},
      {"1:2:", 3720, ""},
      {"01:02:03", 3723, ""},
      {"-5", -5, ""},
      {"", 0, kUnreadable},
      {"abc", 0, kUnreadable},
      {"100:00", 0, kUnreadable},
      {"1:234", 0, kUnreadable},
      {"1:2:3:4", 0, kUnreadable},
      {"5::x", 0, " The time input has extra characters.  Please correct and try again."},
      {"2.5", 2.5, ""},
  };
  for (const auto& c : cases) {
    bool error = true;
    std::string message = "stale";
    EXPECT_EQ(Time_Sec_Convert(c.text, error, message), c.seconds) << c.text;
    EXPECT_EQ(message, c.message) << c.text;
    EXPECT_EQ(error, *c.message != '\0') << c.text;
  }
}

struct TrackCase {
  double energy;
  double counts;
  bool energyAxis;
  const char* text;
};

TEST(CursorReadout, EnergyAndCounts) {
  const TrackCase cases[] = {
      {284.5, 1200, true, "eV:284.5 , Counts: 1200"},
      {1000, 3, true, "eV:1000. , Counts: 3"},
      {0.25, 0, false, "kV:.25 , Counts: 0"},
      {12.345, 7.5, true, "eV:12.35 , Counts: 7.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(CursorText(c.energy, c.counts, c.energyAxis), c.text) << c.energy;
}

TEST(CursorReadout, LinesWhoseWindowHoldsTheEnergyEndsIncluded) {
  const std::vector<SpectralLine> lines = {
      {"C 1s", 280, 290}, {"K 2p", 290, 300}, {"Au 4f7", 80, 90}, {"Open", 280, std::nullopt}};
  EXPECT_EQ(LinesAt(284.5, lines), "C 1s  ");
  EXPECT_EQ(LinesAt(290, lines), "C 1s  K 2p  ");
  EXPECT_EQ(LinesAt(280, lines), "C 1s  ");
  EXPECT_EQ(LinesAt(500, lines), "");
}

TEST(CursorReadout, LinesOfTheCrossSectionRows) {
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
