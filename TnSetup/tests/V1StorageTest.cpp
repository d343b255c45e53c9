// The V1 calibration's registry stores: the eight test set-ups and the table of slopes and
// intercepts.
#include <gtest/gtest.h>

#include <clocale>

#include "CommaLocale.h"
#include "SetupMessages.h"
#include "V1Registry.h"
#include "V1SlopeInterceptTable.h"
#include "V1TestParameters.h"
#include "registry/Key.h"
#include "testing/MachineRootTest.h"

namespace setup_test {
namespace {

using namespace setup;

// The system has one text for a missing key and a missing value, so the tests use it for both.
constexpr const char* kNotFound = "The system cannot find the file specified.";

// Covers the two stores without a form or controller. The key helpers create the key they return,
// so a test that needs a key to be absent must not call its helper first. SetupError is how the
// set-up store reports trouble, whereas the slope table collects lines in its logs.
class V1StorageTest : public ::testing::MachineRootTest {
 protected:
  static registry::Key setupKey() { return registry::Key::create(HKEY_LOCAL_MACHINE, kSetupKey); }
  static registry::Key configurationKey() { return registry::Key::create(HKEY_LOCAL_MACHINE, kConfigurationKey); }
  // What reading raises, empty when it raises nothing.
  static std::string readError(V1TestSet& params) {
    // Catches SetupError alone; any other exception still fails the test that called.
    try {
      ReadTestParameters(params);
    } catch (const SetupError& e) { return e.what(); }
    return {};
  }
  // Values grow with the index, so entries that are mixed up would not compare equal. Halves and
  // quarters are exact in binary, so == holds after a trip through text. Index 7, for example, is
  // {false, 91.5, 707, 875.25, 25, 17}.
  static V1TestSet sample() {
    V1TestSet set;
    for (int i = 0; i < kV1Tests; ++i) set[i] = {i % 3 == 0, 84.5 + i, 700.0 + i, 875.25, 25, 10.0 + i};
    return set;
  }
};

struct EntryCase {
  const char* text;
  bool taken;
  const char* pieces;  // with NAME for the value's name
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class V1EntryTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(V1EntryTest, AnEntryIsTakenWholeOrNotAtAll) {
  const EntryCase& c = GetParam();
  // Differs from the values in the cases, so a field written before a later one fails would be
  // noticed.
  const V1TestParams before{true, 1, 2, 3, 4, 5};
  V1TestParams entry = before;
  std::string errors;
  EXPECT_EQ(ParseTestParams("ParamsRes2High", c.text, entry, errors), c.taken);
  std::string pieces = c.pieces;
  // Replaces all occurrences, since a text with two bad numbers names the value twice. The loop
  // ends because the name put in does not contain NAME itself.
  for (std::size_t at; (at = pieces.find("NAME")) != std::string::npos;) pieces.replace(at, 4, "ParamsRes2High");
  EXPECT_EQ(errors, pieces);
  if (!c.taken) { EXPECT_EQ(entry, before); }
}

// Blanks before a number are accepted, blanks after it are not, and a seventh field is ignored. A
// nonzero number such as 7 is a valid Include. Each number out of bounds adds its own piece, so
// -84 with 1200 gives two, and nan counts as out of bounds. All zeros pass: whether V1 End exceeds
// V1 Start is not checked here.
INSTANTIATE_TEST_SUITE_P(
    Texts, V1EntryTest,
    ::testing::Values(EntryCase{"1,84,800,1100,25,10", true, ""}, EntryCase{"0,0,0,0,0,0", true, ""},
                      EntryCase{" 7, 84.5,800,1100,25,10.5", true, ""},
                      EntryCase{"1,84 ,800,1100,25,10", false, "Error interpreting registry value NAME; "},
                      EntryCase{"1,84,800,1100,25,10,99", true, ""},
                      EntryCase{"1,84,800,1200,25,10", false, "Value out of bounds in registry value NAME; "},
                      EntryCase{
                          "1,-84,800,1200,25,10", false,
                          "Value out of bounds in registry value NAME; Value out of bounds in registry value NAME; "},
                      EntryCase{"1,nan,800,900,25,10", false, "Value out of bounds in registry value NAME; "},
                      EntryCase{"1,84,800", false, "Error interpreting registry value NAME; "},
                      EntryCase{"1;84;800;1100;25;10", false, "Error interpreting registry value NAME; "},
                      EntryCase{"abc", false, "Error interpreting registry value NAME; "},
                      EntryCase{"", false, "Error interpreting registry value NAME; "}));

TEST_F(V1StorageTest, ASetUpNeverStoredRaisesNothingAndKeepsTheDefaults) {
  V1TestSet params = sample();
  EXPECT_EQ(readError(params), "");
  EXPECT_EQ(params, sample());
  // Now the key exists but holds none of the eight entries. That counts as never stored too, not
  // as eight errors.
  setupKey().writeString("MaxPeChange", "0.1,0.1,0.2,0.4,0.1");
  EXPECT_EQ(readError(params), "") << "the subkey holds other values only";
  EXPECT_EQ(params, sample());
}

TEST_F(V1StorageTest, WrittenEntriesReadBackAndTheirTextsArePlain) {
  WriteTestParameters(sample());
  EXPECT_EQ(setupKey().readString("ParamsRes1Low"), "1,84.5,700,875.25,25,10");
  EXPECT_EQ(setupKey().readString("ParamsRes4High"), "0,91.5,707,875.25,25,17");
  // Starts from zeros so that the equality below can come from the reading alone.
  V1TestSet params{};
  EXPECT_EQ(readError(params), "");
  EXPECT_EQ(params, sample());
}

TEST_F(V1StorageTest, EachBadValueAddsItsPiecesAndKeepsItsEntry) {
  auto key = setupKey();
  key.writeString("ParamsRes1Low", "1,84,800,1200,25,10");
  key.writeString("ParamsRes2High", "1,84,800");
  key.writeString("ParamsRes3Low", "0,0,0,0,0,0");
  // At 142 characters the text is longer than the reader accepts, which gives the system's "More
  // data" error instead of a parsing one.
  key.writeString("ParamsRes4Low", "1," + std::string(140, '1'));
  V1TestSet params = sample();
  // Reading goes on past a bad value and raises once at the end, with the pieces in the order of
  // the entries. The entries that are not stored at all add nothing.
  EXPECT_EQ(readError(params), std::string("TnSetup: errors loading parameters for V1 curves\n") +
                                   "Value out of bounds in registry value ParamsRes1Low; " +
                                   "Error interpreting registry value ParamsRes2High; " +
                                   "Unable to read value named ParamsRes4Low: More data is available.; ");
  V1TestSet expected = sample();
  // Entry 4 is RES 3 low: its zeros are valid and replace the sample, although other entries
  // failed in the same reading.
  expected[4] = {false, 0, 0, 0, 0, 0};
  EXPECT_EQ(params, expected);
}

TEST_F(V1StorageTest, AWriteThatTheRegistryRefusesRaisesWithTheSystemText) {
  registry::setHiveReadOnly(HKEY_LOCAL_MACHINE, true);
  std::string error;
  try {
    WriteTestParameters(sample());
  } catch (const SetupError& e) { error = e.what(); }
  // Unlocked before the check, so that the hive is writable again whatever the outcome.
  registry::setHiveReadOnly(HKEY_LOCAL_MACHINE, false);
  EXPECT_EQ(error, "Error saving V1 curve parameters: Access is denied.");
}

TEST_F(V1StorageTest, StoredTextsUseAPointUnderAnyLocale) {
  V1TestParams p{true, 84.5, 800, 1100, 25, 10};
  // The helper returns false when the machine has no locale with a decimal comma; the test is then
  // skipped, as the check inside has not run.
  if (!underCommaLocale([&] { EXPECT_EQ(TestParamsText(p), "1,84.5,800,1100,25,10"); })) GTEST_SKIP();
}

TEST_F(V1StorageTest, TheTableReadsEachValueWithItsFallback) {
  auto key = configurationKey();
  for (int n = 1; n <= 5; ++n) {
    key.writeString("V1SlopeRes" + std::to_string(n), "0.4" + std::to_string(n));
    if (n != 3) key.writeString("V1OffsetRes" + std::to_string(n), std::to_string(100 * n) + ".5");
  }
  // Spoils two of the values just written, so that together with the missing offset the three ways
  // a read can fail occur in one table.
  key.writeString("V1SlopeRes1", "abc");
  key.writeString("V1SlopeRes5", std::string(130, '1'));
  // The constructor already reads the registry, so the values must be in place by now.
  V1SlopeInterceptTable table;
  EXPECT_EQ(table.ReadLog(),
            (std::vector<std::string>{"Error reading registry value V1SlopeRes1: The data is invalid.",
                                      std::string("Error reading registry value V1OffsetRes3: ") + kNotFound,
                                      "Error reading registry value V1SlopeRes5: More data is available."}));
  // Indexes count from zero, so Slope(0) is V1SlopeRes1. A failed value falls back alone: RES 5
  // gets the slope 0.5 but keeps its own offset of 500.5.
  EXPECT_EQ(table.Slope(0), 0.5);
  EXPECT_EQ(table.Slope(1), 0.42);
  EXPECT_EQ(table.Intercept(1), 200.5);
  EXPECT_EQ(table.Slope(2), 0.43);
  EXPECT_EQ(table.Intercept(2), 100);
  EXPECT_EQ(table.Slope(4), 0.5);
  EXPECT_EQ(table.Intercept(4), 500.5);
}

TEST_F(V1StorageTest, WithoutTheConfigurationKeyTheTableKeepsItsValues) {
  V1SlopeInterceptTable table;
  EXPECT_EQ(table.ReadLog(), (std::vector<std::string>{std::string("Error opening registry key ") + kConfigurationKey +
                                                       ": " + kNotFound}));
  EXPECT_EQ(table.Slope(0), 0.5) << "the fallbacks, not zeros";
  EXPECT_EQ(table.Intercept(4), 100);
  table.SetSlope(2, 0.7);
  table.Write();
  // Without the key the write stops at opening it, with one line rather than ten, and does not
  // create it.
  EXPECT_EQ(table.WriteLog().size(), 1u);
  table.Read();
  // Reading again fails at the key as well and leaves the value set by hand; it does not go back
  // to the fallback 0.5.
  EXPECT_EQ(table.Slope(2), 0.7);
}

TEST_F(V1StorageTest, TheTableWritesAllFiveResolutionsInFixedNotation) {
  // Creates the key empty: the table can then open it, but misses all ten values, and the later
  // write has somewhere to go.
  configurationKey();
  V1SlopeInterceptTable table;
  EXPECT_TRUE(table.ReadLog().size() == 10u);
  table.SetSlope(0, 0.5);
  table.SetIntercept(4, 217.363701);
  const bool commaLocale = underCommaLocale([&] { table.Write(); });
  // On a machine without such a locale the table is written under the current one, so the
  // remaining checks still have data.
  if (!commaLocale) table.Write();
  EXPECT_TRUE(table.WriteLog().empty());
  auto key = configurationKey();
  EXPECT_EQ(key.readString("V1SlopeRes1"), "0.500000");
  EXPECT_EQ(key.readString("V1OffsetRes5"), "217.363701");
  EXPECT_EQ(key.readString("V1SlopeRes4"), "0.500000");
  EXPECT_EQ(key.readString("V1OffsetRes2"), "100.000000");
  table.Read();
  // The log covers the latest reading alone; the ten lines from the constructor are gone.
  EXPECT_TRUE(table.ReadLog().empty());
}

TEST_F(V1StorageTest, ARefusedWriteLogsEachValueAndGoesOn) {
  configurationKey();
  V1SlopeInterceptTable table;
  registry::setHiveReadOnly(HKEY_LOCAL_MACHINE, true);
  table.Write();
  registry::setHiveReadOnly(HKEY_LOCAL_MACHINE, false);
  // Five slopes and five offsets are each tried and logged with the text that was to be written,
  // from V1SlopeRes1 to V1OffsetRes5.
  ASSERT_EQ(table.WriteLog().size(), 10u);
  EXPECT_EQ(table.WriteLog()[0], "Error writing registry value V1SlopeRes1=0.500000: Access is denied.");
  EXPECT_EQ(table.WriteLog()[9], "Error writing registry value V1OffsetRes5=100.000000: Access is denied.");
}

TEST_F(V1StorageTest, IndexesOutsideTheTableAnswerTheFallbacksAndRefuseWrites) {
  V1SlopeInterceptTable table;
  EXPECT_EQ(table.Slope(7), 0.5);
  EXPECT_EQ(table.Intercept(-1), 100);
  EXPECT_THROW(
      {
        try {
          // The table has indexes 0 to 4, so 5 is the first one past its end.
          table.SetSlope(5, 1.0);
        } catch (const SetupError& e) {
          EXPECT_STREQ(e.what(), "Invalid index in V1SlopeInterceptTable");
          // Thrown on so that EXPECT_THROW sees the exception after its text has been checked.
          throw;
        }
      },
      SetupError);
  EXPECT_THROW(table.SetIntercept(-1, 1.0), SetupError);
}

}  // namespace
}  // namespace setup_test
