/*
 * Checks the satellite groups of X-ray sources and the removal of their satellites from a
 * spectrum. A group comes from a built-in table, from a line of key=value text or from rows in
 * code; tables, text and AddSatellite give intensities in percent, while the group holds
 * fractions. The filter mode decides which intensity SubtractSatellites uses for each satellite.
 * That function walks from index 0 upwards and takes from each channel a share of already
 * corrected channels before it. Refusals are compared by message through ErrorOf.
 */
#include "spectrelcore/Satellites.h"

#include "ErrorText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using namespace spectrel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The exact text that Serialize must write for built-in group 0, also used as input for reading
// back. The third value in each brace pair is a percentage, so 5.6, 1 stands for a fraction of
// 0.01.
const char* const aluminiumText =
    "XraySource=AlKa;SourceEnergy=1486.6;FilterMode=1;Satellites={ AlKaPrime, 5.6, 1 }, { AlKa3, 9.6, 7.8 }, "
    "{ AlKa4, 11.5, 3.3 }, { AlKa5, 19.8, 0.4 }, { AlKa6, 23.4, 0.3 }, { AlKBeta, 70, 2.9 };Coef_m=1;Coef_b=0;";

// The coefficients 1 and 0 matter only under FilterModeAdjust, so by default the given percentage
// applies unchanged.
TSatelliteGroup OneSatellite(double separation, double percent, std::int32_t filterMode = FilterModeNone) {
  const SatelliteTableRow row[] = {{"s", separation, percent}};
  return TSatelliteGroup("Test", 1000.0, row, filterMode, 1.0, 0.0);
}

std::vector<std::string> Names(const TSatelliteGroup& group) {
  std::vector<std::string> names;
  for (const TSatellite& satellite : group.satellites) names.push_back(satellite.Name);
  return names;
}

// Supplies the other five required keys, so a test can vary the list alone. The closing semicolon
// lets a caller append further keys.
std::string WithSatellites(const std::string& list) {
  return "XraySource=X;SourceEnergy=1;FilterMode=1;Satellites=" + list + ";Coef_m=1;Coef_b=0;";
}

TEST(BuiltinGroups, FollowTheSourceTables) {
  const struct {
    int index;
    const char* name;
    double energy;
    std::int32_t mode;
    const char* firstSatellite;
    double separation;
    double intensity;
  } cases[] = {
      {0, "AlKa", 1486.6, FilterModeNone, "AlKaPrime", 5.6, 0.01},
      {1, "MgKa", 1253.6, FilterModeNone, "MgKaPrime", 4.5, 0.01},
      {2, "AgKa", 2984.3, FilterModeNone, "AgKaPrime", 0.0, 0.0},
      {3, "Mo", 2293.2, FilterModeNone, "KaPrime", 0.0, 0.0},
      {4, "Si", 1739.0, FilterModeNone, "KaPrime", 0.0, 0.0},
      {5, "Ti", 4510.0, FilterModeNone, "KaPrime", 0.0, 0.0},
      {6, "Zr", 2042.4, FilterModeNone, "KaPrime", 0.0, 0.0},
      {7, "HeI", 21.22, FilterModeNone, "KaPrime", 0.0, 0.0},
      {8, "HeII", 40.8, FilterModeNone, "KaPrime", 0.0, 0.0},
      {9, "Mono", 1486.6, FilterModeMono, "AlKaPrime", 5.6, 0.01},
  };
  // Rows give intensities as fractions. Groups without known satellites still hold six entries,
  // with zero separation and intensity in the first. Group 9 repeats the first aluminium satellite
  // and differs in its filter mode.
  for (const auto& c : cases) {
    const std::optional<TSatelliteGroup> group = TSatelliteGroup::CreateBuiltin(c.index);
    ASSERT_TRUE(group) << c.index;
    EXPECT_EQ(group->Name, c.name);
    EXPECT_EQ(group->SourceEnergy, c.energy);
    EXPECT_EQ(group->FilterMode, c.mode);
    EXPECT_EQ(group->m, 1.0);
    EXPECT_EQ(group->b, 0.0);
    ASSERT_EQ(group->Count(), 6u);
    EXPECT_EQ(group->Item(0).Name, c.firstSatellite);
    EXPECT_EQ(group->Item(0).Separation, c.separation);
    EXPECT_EQ(group->Item(0).Intensity, c.intensity);
  }
  EXPECT_FALSE(TSatelliteGroup::CreateBuiltin(10));
  EXPECT_FALSE(TSatelliteGroup::CreateBuiltin(-1));
}

// Source numbers are not table indices: source 0 is the monochromated one and maps to the last
// table, while sources 1, 2 and 9 map to the table one below.
TEST(BuiltinGroups, SourcesMapOntoTheirTables) {
  EXPECT_EQ(BuiltinSatelliteIndex(0), 9) << "monochromated";
  EXPECT_EQ(BuiltinSatelliteIndex(1), 0) << "Al";
  EXPECT_EQ(BuiltinSatelliteIndex(2), 1) << "Mg";
  EXPECT_EQ(BuiltinSatelliteIndex(9), 8) << "He II";
  EXPECT_FALSE(BuiltinSatelliteIndex(10));
  EXPECT_FALSE(BuiltinSatelliteIndex(-1));
}

TEST(SatelliteText, AluminiumGroupIsWrittenAsOneLine) {
  EXPECT_EQ(TSatelliteGroup::CreateBuiltin(0)->Serialize(), aluminiumText);
  // A group without satellites still writes the Satellites key, because reading requires all six
  // keys.
  const TSatelliteGroup empty("Empty", 40.8, {}, FilterModeAdjust, 0.25, -1.5);
  EXPECT_EQ(empty.Serialize(), "XraySource=Empty;SourceEnergy=40.8;FilterMode=2;Satellites=;Coef_m=0.25;Coef_b=-1.5;");
}

TEST(SatelliteText, ReadsBackWhatWasWritten) {
  const TSatelliteGroup original = *TSatelliteGroup::CreateBuiltin(0);
  const TSatelliteGroup read(aluminiumText);
  EXPECT_EQ(read.Name, "AlKa");
  EXPECT_EQ(read.SourceEnergy, 1486.6);
  EXPECT_EQ(read.FilterMode, FilterModeNone);
  EXPECT_EQ(read.m, 1.0);
  EXPECT_EQ(read.b, 0.0);
  ASSERT_EQ(read.Count(), original.Count());
  for (std::size_t i = 0; i < read.Count(); ++i) {
    // The reader keeps the blank after the opening brace as part of the name, so names do not come
    // back identical.
    EXPECT_EQ(read.Item(i).Name, " " + original.Item(i).Name);
    EXPECT_EQ(read.Item(i).Separation, original.Item(i).Separation);
    // Compared with a tolerance because the fraction passes through a decimal percentage on the
    // way.
    EXPECT_DOUBLE_EQ(read.Item(i).Intensity, original.Item(i).Intensity);
  }
}

TEST(SatelliteText, KeysInAnyOrderAndLetterCase) {
  // Blanks around the source name are stripped, unlike the blank before a satellite name, which
  // stays.
  const TSatelliteGroup group(
      "coef_b=0;COEF_M=1;satellites={ a, 1.5, 10 };filtermode=2;sourceenergy=1253.6;xraysource= MgKa ;");
  EXPECT_EQ(group.Name, "MgKa");
  EXPECT_EQ(group.SourceEnergy, 1253.6);
  EXPECT_EQ(group.FilterMode, FilterModeAdjust);
  EXPECT_EQ(group.m, 1.0);
  EXPECT_EQ(group.b, 0.0);
  ASSERT_EQ(group.Count(), 1u);
  EXPECT_EQ(group.Item(0).Name, " a");
  EXPECT_EQ(group.Item(0).Separation, 1.5);
  EXPECT_DOUBLE_EQ(group.Item(0).Intensity, 0.1);
}

// An entry with too few fields is skipped and reading goes on, whereas a missing comma between
// entries, an empty pair of braces or a missing closing brace ends the list there. Fields after
// the third are ignored, and text other than blanks before the first brace yields no satellites.
TEST(SatelliteText, SatelliteLists) {
  const struct {
    const char* list;
    std::vector<std::string> names;
  } cases[] = {
      {"", {}},
      {"{ a, 1 }, { b, 2, 3 }", {" b"}},
      {"{ a, 1, 2 } { b, 2, 3 }", {" a"}},
      {"{}, { b, 2, 3 }", {}},
      {"{ a, 1, 2 }, { b, 2, 3, extra }", {" a", " b"}},
      {"{ a, 1, 2 }, { b, 2, 3", {" a"}},
      {"  {a,1,2},{b,2,3}", {"a", "b"}},
      {"x{ a, 1, 2 }", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Names(TSatelliteGroup(WithSatellites(c.list))), c.names) << '"' << c.list << '"';
}

TEST(SatelliteText, RepeatedKeysOverrideOrAppend) {
  // The second Satellites value adds to the first, while a repeated SourceEnergy or XraySource
  // replaces the earlier one.
  const TSatelliteGroup group(WithSatellites("{ a, 1, 2 }") + "Satellites={ b, 2, 3 };SourceEnergy=5;XraySource=;");
  EXPECT_EQ(Names(group), (std::vector<std::string>{" a", " b"}));
  EXPECT_EQ(group.SourceEnergy, 5.0);
  EXPECT_EQ(group.Name, "=") << "an empty value reads as the delimiter";
}

TEST(SatelliteText, Refusals) {
  // Coef_b is absent here; leaving out one key is enough to refuse the text.
  EXPECT_EQ(ErrorOf([] { TSatelliteGroup("XraySource=X;SourceEnergy=1;FilterMode=1;Satellites=;Coef_m=1;"); }),
            "TSatellite group incompletely specified in string");
  EXPECT_EQ(ErrorOf([] { TSatelliteGroup(""); }), "TSatellite group incompletely specified in string");
  EXPECT_EQ(
      ErrorOf([] { TSatelliteGroup("XraySource=X;SourceEnergy=abc;FilterMode=1;Satellites=;Coef_m=1;Coef_b=0;"); }),
      "'abc' is not a valid floating point value");
  EXPECT_EQ(
      ErrorOf([] { TSatelliteGroup("XraySource=X;SourceEnergy=1;FilterMode=1.5;Satellites=;Coef_m=1;Coef_b=0;"); }),
      "'1.5' is not a valid integer value");
  // The decimal comma splits the entry into four fields, so it reads as separation 1 and 5
  // percent, with the last field ignored.
  EXPECT_EQ(ErrorOf([] { TSatelliteGroup(WithSatellites("{ a, 1,5, 2 }")); }), "no error");
  EXPECT_EQ(ErrorOf([] { TSatelliteGroup(WithSatellites("{ a, one, 2 }")); }),
            "'one' is not a valid floating point value");
}

// The error message repeats the name as the caller spelled it, followed by the group's name.
TEST(SatelliteGroup, ItemsByNameIgnoreLetterCase) {
  const TSatelliteGroup group = *TSatelliteGroup::CreateBuiltin(0);
  EXPECT_EQ(group.Item("ALKA3").Name, "AlKa3");
  EXPECT_EQ(group.Item(1).Name, "AlKa3");
  EXPECT_EQ(ErrorOf([&] { group.Item("AlKa9"); }), "Satellite AlKa9 not found in group AlKa");
}

TEST(SatelliteGroup, AdjustedIntensitiesFollowTheFilterMode) {
  TSatelliteGroup group("G", 1000.0, {}, FilterModeAdjust, 0.5, 1.0);
  group.AddSatellite("s", 10.0, 5.0);
  // The stored intensity is multiplied by m * separation + b: 5 % * (0.5 * 10 + 1) = 30 %.
  EXPECT_DOUBLE_EQ(group.AdjustedItem(0).Intensity * 100.0, 30.0);
  EXPECT_DOUBLE_EQ(group.get_adjusted_item_values(0).second, 0.3);
  // Adjusting returns new values and leaves the stored satellite as it was, so the mode can be
  // changed later.
  EXPECT_DOUBLE_EQ(group.Item(0).Intensity * 100.0, 5.0);

  group.FilterMode = FilterModeMono;
  EXPECT_EQ(group.AdjustedItem(0).Intensity, 0.0);
  group.FilterMode = FilterModeNone;
  EXPECT_DOUBLE_EQ(group.AdjustedItem(0).Intensity, 0.05);

  group.FilterMode = 7;
  EXPECT_DOUBLE_EQ(group.AdjustedItem(0).Intensity, 0.05) << "an unknown mode keeps the stored intensity";
  // The two accessors differ for an unknown mode: AdjustedItem falls back to the stored value,
  // while this one throws.
  EXPECT_EQ(ErrorOf([&] { group.get_adjusted_item_values(0); }),
            "TSatelliteGroup: invalid filter mode in get_adjusted_item_values");
}

TEST(SubtractSatellites, WorksDownOnCorrectedCounts) {
  // Index 3 loses 10 % of the 1000 two channels before it, 150 - 100 = 50. Index 5 would fall
  // below zero and is held at 0.
  const std::vector<std::int32_t> counts = {0, 1000, 0, 150, 50, 0};
  EXPECT_THAT(SubtractSatellites(counts, 1.0, OneSatellite(2.0, 10.0)), ElementsAre(0, 1000, 0, 50, 50, 0));
}

TEST(SubtractSatellites, ShiftIsTheSeparationInWholeChannels) {
  const struct {
    double step;
    double separation;
    std::size_t replicaIndex;
  } cases[] = {
      {1.0, 2.0, 3}, {0.5, 2.0, 5}, {0.3, 1.0, 4}, {0.25, 0.6, 3}, {2.0, 5.1, 4},
  };
  // The shift is separation / step rounded to the nearest channel: 1.0 / 0.3 = 3.33 gives 3, and
  // 5.1 / 2.0 = 2.55 also gives 3. The peak sits at index 1, so its replica is at 1 plus the
  // shift.
  for (const auto& c : cases) {
    std::vector<std::int32_t> counts(8, 200);
    counts[1] = 1000;
    const std::vector<std::int32_t> corrected = SubtractSatellites(counts, c.step, OneSatellite(c.separation, 10.0));
    // Every point loses 10 % of the corrected point k channels above it; the
    // replica of the 1000-count peak takes 100.
    EXPECT_EQ(corrected[c.replicaIndex], counts[c.replicaIndex] - 100) << c.step << " eV steps";
    for (std::size_t i = 0; i < corrected.size(); ++i) {
      // Other points lose at most 10 % of 200 and stay near 180, so a second replica would show up
      // here.
      if (i != c.replicaIndex) { EXPECT_GT(corrected[i], 100) << c.step << " eV steps, index " << i; }
    }
  }
}

TEST(SubtractSatellites, AdjustedIntensityAndSeveralSatellites) {
  TSatelliteGroup group("G", 1000.0, {}, FilterModeAdjust, 0.0, 0.5);
  group.AddSatellite("near", 1.0, 10.0);
  group.AddSatellite("far", 3.0, 20.0);
  // Adjusted intensities 5 % one channel down and 10 % three channels down.
  const std::vector<std::int32_t> counts = {1000, 0, 0, 1010, 1000};
  // Index 3 loses 10 % of index 0: 1010 - 100 = 910. Index 4 then loses 5 % of that corrected 910,
  // leaving 954.5, which comes out as 954; using the raw 1010 would give less than 950.
  EXPECT_THAT(SubtractSatellites(counts, 1.0, group), ElementsAre(1000, 0, 0, 910, 954));
}

TEST(SubtractSatellites, MonoLeavesTheCounts) {
  const std::vector<std::int32_t> counts = {0, 1000, 0, 150, 50, 0};
  // Group 9 does list satellites, so it is the mode that sets their intensities to zero.
  EXPECT_EQ(SubtractSatellites(counts, 1.0, *TSatelliteGroup::CreateBuiltin(9)), counts);
  EXPECT_EQ(SubtractSatellites(counts, 1.0, OneSatellite(2.0, 10.0, FilterModeMono)), counts);
}

TEST(SubtractSatellites, InvalidFilterModeFailsUnlessThereIsNoSatellite) {
  const std::vector<std::int32_t> counts = {0, 1000, 0, 150, 50, 0};
  EXPECT_EQ(ErrorOf([&] { SubtractSatellites(counts, 1.0, OneSatellite(2.0, 10.0, 3)); }),
            "TSatelliteGroup: invalid filter mode in get_adjusted_item_values");
  // The mode is examined only when a satellite's adjusted values are needed, so an empty group
  // with mode 3 returns the counts.
  const TSatelliteGroup empty("E", 1.0, {}, 3, 1.0, 0.0);
  EXPECT_EQ(SubtractSatellites(counts, 1.0, empty), counts);
}

TEST(SubtractSatellites, ShiftsBeyondTheSpectrumTakeNothing) {
  // The aluminium group on 0.1 eV steps: K-beta lies 700 channels away.
  std::vector<std::int32_t> counts(100, 0);
  // At 0.1 eV steps the 5.6 eV satellite shifts by 56 channels, from index 10 to 66. The next one,
  // at 9.6 eV, would land on 106, past the last index 99.
  counts[10] = 100000;
  const std::vector<std::int32_t> corrected = SubtractSatellites(counts, 0.1, *TSatelliteGroup::CreateBuiltin(0));
  EXPECT_EQ(corrected[10], 100000);
  EXPECT_EQ(corrected[66], 0) << "5.6 eV replica clipped at zero";
  EXPECT_THAT(std::vector<std::int32_t>(corrected.begin() + 11, corrected.end()), ::testing::Each(0));
  EXPECT_THAT(SubtractSatellites({}, 0.1, *TSatelliteGroup::CreateBuiltin(0)), IsEmpty());
}

}  // namespace
