/*
 * Runs XrayConf against the registry of a test machine root and against plain tables. The fixture
 * tests first let the defaults be written under the X-ray key, then read them back or overwrite
 * single values to reach the failure paths. A source's text carries its energy, filter mode,
 * satellites and a line, Coef_m and Coef_b, from which the near and far filter fractions come.
 * Dialogs are scripted, so an expected message is set up before the call that shows it. The table
 * tests need no registry and use plain TEST.
 */
#include <gtest/gtest.h>

#include <string>

#include "com/Module.h"
#include "registry/Key.h"
#include "testing/MachineRootTest.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "vorncore/RegistryValue.h"
#include "vorncore/XrayConf.h"

namespace vorncore {
namespace {

const char* const kAlText =
    "XraySource=AlKa;SourceEnergy=1486.6;FilterMode=0;Satellites={ AlKaPrime, 5.6, 1 }, { AlKa3, 9.6, 7.8 }, "
    "{ AlKa4, 11.5, 3.3 }, { AlKa5, 19.8, 0.4 }, { AlKa6, 23.4, 0.3 }, { AlKBeta, 70, 2.9 };Coef_m=1;Coef_b=0;";

class XrayConfTest : public testing::MachineRootTest {
 protected:
  XrayConfTest() { EXPECT_EQ(com::registerServerLibrary(SPECTREL_LIBRARY), S_OK); }

  // Opens the same key again on later calls, so values written through one handle are read through
  // another.
  registry::Key key() { return registry::Key::create(HKEY_LOCAL_MACHINE, XrayConf::kXRayKey); }

  void withDefaults() {
    key();
    XrayConf::EnsureXRaySourceDefaults();
  }
};

TEST_F(XrayConfTest, DefaultsAreWrittenOnceAsTheBuiltInGroups) {
  // SpotControllerType is shared state outside the fixture; it is zeroed before each call so that
  // a value left from earlier cannot pass the check for 1.
  SpotControllerType = 0;
  withDefaults();
  EXPECT_EQ(SpotControllerType, 1);
  auto k = key();
  EXPECT_EQ(readValue(k, "SpotType"), RegistryValue(1L));
  EXPECT_EQ(readValue(k, "SourceType"), RegistryValue(std::string("Al")));
  EXPECT_EQ(readText(k, "Al"), kAlText);
  for (const char* source : {"Mg", "Ag", "Mo", "Si", "Ti", "Zr", "HeI", "HeII"})
    EXPECT_NE(readText(k, source).find("FilterMode=1;"), std::string::npos) << source;
  // readText gives "" for a missing value too, so this holds whether ISS is stored empty or
  // absent.
  EXPECT_EQ(readText(k, "ISS"), "");

  k.writeString("SourceType", "Mg");
  k.writeString("Al", "changed");
  SpotControllerType = 0;
  XrayConf::EnsureXRaySourceDefaults();
  EXPECT_EQ(readText(k, "Al"), "changed") << "nothing is written when SourceType is set";
  EXPECT_EQ(SpotControllerType, 1);
}

TEST_F(XrayConfTest, ReadsTheStoredGroups) {
  withDefaults();
  // The fractions do not follow from the mode alone: Ag and Mg both have mode 1, yet expect 0 and
  // 1. Al's line, 1 * x + 0, would give 5.6 and 70 at its first and last satellite, where 1 is
  // expected.
  struct Case {
    const char* source;
    double energy;
    short mode;
    double nearFraction, farFraction;
  } cases[] = {{"Al", 1486.6, 0, 1, 1}, {"Ag", 2984.3, 1, 0, 0}, {"Mg", 1253.6, 1, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    std::string source = c.source;
    // The -1 starts are values no case expects, so an output left unwritten fails.
    double energy = 0, nearFraction = -1, farFraction = -1;
    short mode = -1;
    EXPECT_TRUE(XrayConf::LoadSourceSettings(source, energy, mode, nearFraction, farFraction));
    EXPECT_DOUBLE_EQ(energy, c.energy);
    EXPECT_EQ(mode, c.mode);
    EXPECT_DOUBLE_EQ(nearFraction, c.nearFraction);
    EXPECT_DOUBLE_EQ(farFraction, c.farFraction);
  }
}

TEST_F(XrayConfTest, AMissingSourceFallsBackToTheStoredOne) {
  withDefaults();
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox("ISS not defined in source table.  Returning to Source = Al", ui::vbOK);
  std::string source = "ISS";
  double energy = 7;
  short mode = 9;
  double nearFraction = 0.3, farFraction = 0.4;
  // On this path the source name is an in-out argument: it comes back as the stored SourceType,
  // "Al", while the result is false and the mode keeps its 9. The caller has to load again to get
  // Al's settings.
  EXPECT_FALSE(XrayConf::LoadSourceSettings(source, energy, mode, nearFraction, farFraction));
  EXPECT_EQ(source, "Al");
  EXPECT_EQ(mode, 9);
  EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(XrayConfTest, AZeroSourceEnergyIsReported) {
  withDefaults();
  key().writeString("Mo", "XraySource=Mo;SourceEnergy=0;FilterMode=1;Satellites={ Ka, 1, 1 };Coef_m=1;Coef_b=0;");
  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox("Source Energy was not available", ui::vbOK);
  std::string source = "Mo";
  double energy = 0, nearFraction = 0.25, farFraction = 0.75;
  short mode = 9;
  EXPECT_FALSE(XrayConf::LoadSourceSettings(source, energy, mode, nearFraction, farFraction));
  EXPECT_EQ(mode, 9);
  EXPECT_EQ(nearFraction, 0.25);
}

TEST_F(XrayConfTest, FilterFractionsGoIntoTheTextAndReadBack) {
  withDefaults();
  std::string text = XrayConf::ApplyFilterToGroupText("Al", 2, 0.5, 0.9);
  EXPECT_NE(text.find(";FilterMode=2;Satellites={ AlKaPrime"), std::string::npos) << text;
  // The slope is (0.9 - 0.5) / (70 - 5.6) = 0.0062112, rounded to 0.006211. The intercept then
  // comes from the far point with the rounded slope: 0.9 - 0.006211 * 70 = 0.46523. The near point
  // would give 0.465218 instead.
  EXPECT_TRUE(text.ends_with("{ AlKBeta, 70, 2.9 };Coef_m=0.006211;Coef_b=0.46523;")) << text;
  // The call above only returns the text; it has to be stored before LoadSourceSettings can see
  // it.
  key().writeString("Al", text);
  std::string source = "Al";
  double energy = 0, nearFraction = 0, farFraction = 0;
  short mode = 0;
  EXPECT_TRUE(XrayConf::LoadSourceSettings(source, energy, mode, nearFraction, farFraction));
  EXPECT_EQ(mode, 2);
  // Rounding the slope shifts the near end: 0.006211 * 5.6 + 0.46523 = 0.5000116. The far end
  // stays at 0.9 because the intercept was taken there.
  EXPECT_NEAR(nearFraction, 0.5000116, 1e-12);
  EXPECT_NEAR(farFraction, 0.9, 1e-12);

  EXPECT_TRUE(XrayConf::ApplyFilterToGroupText("Mo", 2, 0.2, 0.7).ends_with(";Coef_m=0;Coef_b=0;"));
  EXPECT_EQ(XrayConf::ApplyFilterToGroupText("", 2, 0.2, 0.7), "");
}

TEST_F(XrayConfTest, SatelliteLabelsAreSpacedForTheEditor) {
  withDefaults();
  std::string names, offsets, amplitudes;
  ASSERT_TRUE(XrayConf::SatelliteLabels("Al", names, offsets, amplitudes));
  // Each line, the last included, ends in CR LF. In the number columns the first line has one
  // space less than a later number with as many digits before the point: seven before 5.6 but
  // eight before 9.6.
  EXPECT_EQ(names, "AlKaPrime\r\nAlKa3\r\nAlKa4\r\nAlKa5\r\nAlKa6\r\nAlKBeta\r\n");
  EXPECT_EQ(offsets, "       5.6\r\n        9.6\r\n      11.5\r\n      19.8\r\n      23.4\r\n      70\r\n");
  EXPECT_EQ(amplitudes,
            "         1\r\n          7.8\r\n          3.3\r\n          0.4\r\n          0.3\r\n          2.9\r\n");

  ui::ScriptedDialogs dialogs;
  dialogs.expectMsgBox("ISS is not in source table.", ui::vbOK);
  EXPECT_FALSE(XrayConf::SatelliteLabels("ISS", names, offsets, amplitudes));
}

TEST(XrayConfTables, LineThroughPointsRoundsToSixPlaces) {
  struct Case {
    // The order is that of the call, with x2 before x1. Swapping the two turns the sign of the
    // slope. Equal offsets, as in the second case, give 0 and 0 instead of a division by zero.
    double y1, y2, x2, x1, m, b;
  } cases[] = {{0.5, 0.9, 70, 5.6, 0.006211, 0.46523}, {0.5, 0.9, 5.6, 5.6, 0, 0}, {0, 1, 2, 0, 0.5, 0}};
  for (const auto& c : cases) {
    double m = -1, b = -1;
    XrayConf::LineThroughPoints(c.y1, c.y2, c.x2, c.x1, m, b);
    EXPECT_DOUBLE_EQ(m, c.m);
    EXPECT_DOUBLE_EQ(b, c.b);
  }
  double m = 0, b = 0;
  XrayConf::LineThroughPoints(0, 0.0000025, 1, 0, m, b);
  EXPECT_DOUBLE_EQ(m, 0.000002) << "ties go to the even digit";
}

TEST(XrayConfTables, SuppliesSourcesAndSpots) {
  short type = 9, range = 9;
  struct Supply {
    short position, type, range;
  } supplies[] = {{0, 0, 1}, {1, 2, 0}, {2, 2, 1}, {3, 2, 2}};
  for (const auto& s : supplies) {
    EXPECT_TRUE(XrayConf::SupplyChoiceToSettings(s.position, type, range));
    EXPECT_EQ(type, s.type);
    EXPECT_EQ(range, s.range);
    EXPECT_EQ(XrayConf::SupplySettingsToChoice(s.type, s.range), s.position);
  }
  // A position past the table gets the settings of the last entry, 2 and 2. In the other direction
  // an unlisted pair gives position 0.
  EXPECT_TRUE(XrayConf::SupplyChoiceToSettings(7, type, range));
  EXPECT_EQ(type, 2);
  EXPECT_EQ(range, 2);
  EXPECT_EQ(XrayConf::SupplySettingsToChoice(1, 2), 0);
  EXPECT_EQ(XrayConf::SupplySettingsToChoice(2, 5), 0);

  // The number matters for Al: 1 gives code 2 and 0 gives code 0. Mo and the lower-case "al" also
  // give 0, so that code does not identify a source.
  EXPECT_EQ(XrayConf::XRaySourceCode("Al", 1), 2);
  EXPECT_EQ(XrayConf::XRaySourceCode("Al", 0), 0);
  EXPECT_EQ(XrayConf::XRaySourceCode("Mo", 2), 0);
  EXPECT_EQ(XrayConf::XRaySourceCode("al", 0), 0);
  EXPECT_EQ(XrayConf::XRaySourceCode("Mg", 0), 3);
  EXPECT_EQ(XrayConf::XRaySourceCode("Zr", 0), 4);
  EXPECT_EQ(XrayConf::XRaySourceCode("Ag", 1), 5);

  // The first number picks a list of names and the second an entry in it; a pair outside the lists
  // gives an empty name.
  EXPECT_EQ(XrayConf::SpotSizeName(4, 6), "100X400");
  EXPECT_EQ(XrayConf::SpotSizeName(1, 5), "");
  EXPECT_EQ(XrayConf::SpotSizeName(0, 3), "Other");
  EXPECT_EQ(XrayConf::SpotSizeName(2, 4), "450X1200");
  EXPECT_EQ(XrayConf::SpotSizeName(3, 1), "100");
  EXPECT_EQ(XrayConf::SpotSizeName(5, 1), "");
}

TEST_F(XrayConfTest, ValuesReadByTheirStoredType) {
  auto k = key();
  k.writeString("Text", "Al");
  k.writeDword("Number", 3);
  // Value names match without regard to case. The stored type decides what readValue holds, while
  // readText turns a number into its digits.
  EXPECT_EQ(readValue(k, "text"), RegistryValue(std::string("Al")));
  EXPECT_EQ(readValue(k, "NUMBER"), RegistryValue(3L));
  EXPECT_EQ(readValue(k, "missing"), RegistryValue());
  EXPECT_EQ(readText(k, "Number"), "3");
  EXPECT_EQ(readText(k, "missing"), "");
}

}  // namespace
}  // namespace vorncore
