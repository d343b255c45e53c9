#include <cstdlib>
#include <ctime>
#include <optional>
#include <sstream>

#include "ExportTest.h"
#include "com/Date.h"
#include "vornexport/VamasMRSExporter.h"

namespace vornexport::test {
namespace {

// The process's time zone for one test, as the TZ variable names it.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    // The old value is copied before setenv, which may invalidate the pointer getenv returned. An
    // unset TZ leaves previous_ without a value, which is distinct from a TZ set to an empty text.
    if (const char* was = std::getenv("TZ")) previous_ = was;
    setenv("TZ", zone, 1);
    // A changed TZ is sure to reach the C library's time conversions only after tzset.
    tzset();
  }
  // Restores the earlier zone, or removes the variable where there was none, so that a later test
  // does not inherit this one's offset.
  ~TimeZone() {
    if (previous_)
      setenv("TZ", previous_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> previous_;
};

class Vamas : public ExportTest {
 protected:
  // Exports with a fixed institution and model, which the golden file repeats as its second and
  // third lines. The file also goes through readBack here, so tests that only compare lines still
  // put it before the reader; the listing is dropped, and a test that needs it calls readBack
  // again.
  std::string exported(IEDoc* doc, bool allRegions = true) {
    std::ostringstream out;
    VamasMRSExporter exporter;
    exporter.Institution = "Corvane Labs";
    exporter.InstrumentModel = "Vorn 5";
    exporter.Export(doc, out, allRegions);
    readBack(out.str());
    return out.str();
  }

  // Splits only at CR LF, so a lone CR or LF stays inside its line and shifts no index. Text after
  // the last CR LF is left out of the result and fails the check at the end.
  static std::vector<std::string> linesOf(const std::string& file) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // For "a\r\nb\r\n" the breaks are found at 1 and 4 and start ends at 6, the size of the text.
    for (std::size_t end; (end = file.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(file.substr(start, end - start));
    EXPECT_EQ(start, file.size()) << "the last line ends with CR LF";
    return lines;
  }

  // The header's counts of regions and of blocks.
  static std::pair<std::string, std::string> counts(const std::vector<std::string>& lines) {
    return {lines.at(11), lines.at(21)};
  }
};

// Two datasets, one scanned, one not; the golden file line by line.
TEST_F(Vamas, WritesTheHeaderAndOneBlockPerDatasetAsTheGoldenFile) {
  // Without a fixed zone the GMT line of the first block, expected as 0, would depend on the
  // machine.
  const TimeZone utc("UTC0");
  auto doc = makeDocument("/data/Steel.mdb", "the document");
  // The energies fall from the first count to the last: with a step of 0.5 and three counts the
  // block starts at 280.5 + 2 * 0.5 = 281.5 and its increment is -0.5. The etch time lies on day
  // zero of the DATE type, so 1:05:30 becomes 3600 + 300 + 30 = 3930 seconds.
  addDataset(doc.get(), {.region = "C1s",
                         .lowBe = 280.5,
                         .counts = {10, 30, 20},
                         .scans = 4,
                         .dwellMs = 100,
                         .resolution = 2,
                         .spotSize = 6,
                         .scanned = true,
                         .detectorWidth = 10,
                         .floodGun = 2.5,
                         .endTime = com::makeDate({2024, 3, 9, 14, 5, 7}),
                         .operatorName = "kim",
                         .etchTime = com::makeDate({1899, 12, 30, 1, 5, 30})});
  // Takes the fallbacks: a region that does not split into element and transition stands whole on
  // the species line with an empty line after it, an unknown spot or resolution gives empty lines,
  // and a missing end time is written as day zero, 1899-12-30.
  addDataset(doc.get(), {.region = "Survey", .step = 1, .counts = {7, 5}, .resolution = 9, .spotSize = 12});
  const std::string expected =
      "VAMAS Surface Chemical Analysis Standard Data Transfer Format 1988 May 4\r\n"
      "Corvane Labs\r\nVorn 5\r\nkim\r\nExperiment= Run7\r\n3\r\nProject = Steel\r\nthe document\r\n"
      "Exported from /data/Steel.mdb\r\nNORM\r\nREGULAR\r\n2\r\n2\r\nEtchTime\r\ns\r\nSenFactorExp\r\nd\r\n"
      "0\r\n0\r\n0\r\n0\r\n2\r\n"
      // The scanned C 1s block.
      "C 1s\r\nRun7\r\n2024\r\n3\r\n9\r\n14\r\n5\r\n7\r\n0\r\n0\r\nXPS\r\n3930\r\n0.7\r\nAl Ka\r\n1486.66\r\n"
      "50\r\n600\r\n150\r\n55\r\n270\r\nFAT\r\n50\r\n1E37\r\n1E37\r\n-2.5\r\n1500\r\n1500\r\n55\r\n0\r\n"
      "C\r\n1s\r\n-1\r\nBinding Energy\r\neV\r\n281.5\r\n-0.5\r\n1\r\nCounts\r\nd\r\npulse counting\r\n2\r\n4\r\n"
      "0\r\n0\r\n0\r\n0\r\n0\r\n3\r\n10\r\n30\r\n10\r\n30\r\n20\r\n"
      // The survey: unparsed region, unknown spot and resolution, never ended, not scanned.
      "Survey\r\nRun7\r\n1899\r\n12\r\n30\r\n0\r\n0\r\n0\r\n0\r\n0\r\nXPS\r\n0\r\n0.7\r\nAl Ka\r\n1486.66\r\n"
      "\r\n\r\n\r\n55\r\n270\r\nFAT\r\n\r\n1E37\r\n1E37\r\n0\r\n1500\r\n1500\r\n55\r\n0\r\n"
      "Survey\r\n\r\n-1\r\nBinding Energy\r\neV\r\n281\r\n-1\r\n1\r\nCounts\r\nd\r\npulse counting\r\n0.1\r\n1\r\n"
      "0\r\n0\r\n0\r\n0\r\n0\r\n2\r\n5\r\n7\r\n7\r\n5\r\n"
      "end of experiment\r\n";
  const std::string file = exported(doc.get());
  EXPECT_EQ(linesOf(file), linesOf(expected));

  // Pairs each count with its energy as the reader computes it: 281.5 has 10 and 280.5 has 20,
  // while the survey, with a step of 1, ends at 280 with 5.
  const std::string read = readBack(file);
  for (const char* expected : {"### block #0 C 1s\n", "### block #1 Survey\n", "281.500000\t10.000000\n",
                               "280.500000\t20.000000\n", "280.000000\t5.000000\n"})
    EXPECT_NE(read.find(expected), std::string::npos) << expected << "\nin\n" << read;
}

// The hours ahead of GMT of the zone at the spectrum's end, as xylib reads them back.
TEST_F(Vamas, TheBlockGivesTheHoursAheadOfGmtOfItsEndTime) {
  struct Case {
    const char* zone;
    DATE end;
    const char* read;
  };
  // POSIX zone texts count hours behind GMT, so JST-9 reads back as +0900 and EST5 as -0500. The
  // rule M3.2.0,M11.1.0 puts daylight time between March and November, which is why the same zone
  // gives -0500 in January and -0400 in July.
  for (const Case& c :
       {Case{"UTC0", com::makeDate({2024, 1, 9, 14, 5, 7}), "2024-01-09 14:05:07 +0000"},
        Case{"JST-9", com::makeDate({2024, 7, 1, 8, 0, 0}), "2024-07-01 08:00:00 +0900"},
        Case{"EST5EDT,M3.2.0,M11.1.0", com::makeDate({2024, 1, 9, 12, 0, 0}), "2024-01-09 12:00:00 -0500"},
        Case{"EST5EDT,M3.2.0,M11.1.0", com::makeDate({2024, 7, 9, 12, 0, 0}), "2024-07-09 12:00:00 -0400"}}) {
    const TimeZone zone(c.zone);
    auto doc = makeDocument();
    addDataset(doc.get(), {.region = "C1s", .endTime = c.end});
    const std::string read = readBack(exported(doc.get()));
    EXPECT_NE(read.find(std::string("# date_time: ") + c.read + "\n"), std::string::npos) << c.zone << "\n" << read;
  }
}

// Each resolution's pass energy on its line, as xylib reads it back.
TEST_F(Vamas, ThePassEnergyLineHoldsTheResolutionsPassEnergy) {
  const std::vector<std::pair<LONG, std::string>> cases = {{1, "25"}, {2, "50"}, {3, "100"}, {4, "150"}, {5, "10"}};
  auto doc = makeDocument();
  for (const auto& [resolution, passEnergy] : cases) addDataset(doc.get(), {.resolution = resolution});
  const std::string read = readBack(exported(doc.get()));
  std::size_t at = 0;
  for (const auto& [resolution, passEnergy] : cases) {
    const std::string line = "# analyser pass energy or retard ratio or mass resolution: " + passEnergy + "\n";
    // The search goes on from the previous hit, so the five lines must appear in the order of the
    // datasets. The assertion has to stop the test on a miss: adding 1 to npos wraps to 0 and
    // would restart the search at the top.
    at = read.find(line, at);
    ASSERT_NE(at, std::string::npos) << resolution << "\n" << read;
    ++at;
  }
}

// Two regions over five cycles give 2 regions but 10 blocks. Each block has 53 lines, so the file
// has 22 + 530 + 1 lines, and the last block has index 9.
TEST_F(Vamas, ADepthProfileCountsItsRegionsOnceAndEveryCycleAsABlock) {
  auto doc = makeDocument();
  for (LONG cycle = 1; cycle <= 5; ++cycle)
    for (const char* region : {"C1s", "O1s"})
      addDataset(doc.get(), {.region = region, .method = "Depth Profile", .cycle = cycle, .groupId = 7});
  const std::string file = exported(doc.get());
  auto lines = linesOf(file);
  EXPECT_EQ(counts(lines), (std::pair<std::string, std::string>{"2", "10"}));
  EXPECT_EQ(lines.back(), "end of experiment");
  EXPECT_EQ(lines.size(), 22u + 10u * 53u + 1u);
  const std::string read = readBack(file);
  EXPECT_NE(read.find("### block #9 O 1s\n"), std::string::npos) << read;
  EXPECT_EQ(read.find("### block #10"), std::string::npos) << read;
}

// A reader takes the number of blocks from the header. A claimed tenth block would send it past
// the closing line, hence the look for "unexpected end of file" in the listing.
TEST_F(Vamas, TheBlockCountIsThatOfTheBlocksWritten) {
  // Cycle 3 of the O 1s region is missing: 9 blocks, where 2 regions over 5 cycles would claim 10.
  auto doc = makeDocument();
  for (LONG cycle = 1; cycle <= 5; ++cycle)
    for (const char* region : {"C1s", "O1s"})
      if (cycle != 3 || region[0] == 'C')
        addDataset(doc.get(), {.region = region, .method = "Depth Profile", .cycle = cycle, .groupId = 7});
  const std::string file = exported(doc.get());
  EXPECT_EQ(counts(linesOf(file)), (std::pair<std::string, std::string>{"2", "9"}));
  // 22 + 477 + 1 = 500 line ends; this counts every LF, so a stray one inside a text would show as
  // well.
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 22 + 9 * 53 + 1);
  const std::string read = readBack(file);
  EXPECT_EQ(read.find("unexpected end of file"), std::string::npos) << read;
  EXPECT_NE(read.find("### block #8 O 1s\n"), std::string::npos) << read;
}

// Hidden datasets are no error: the file is complete with zero counts, its 22 header lines and the
// closing line. Exporting the same document with allRegions set brings both datasets back, so the
// flag alone decides.
TEST_F(Vamas, OnlyVisibleRegionsOfAnAllHiddenDocumentGiveNoBlock) {
  auto doc = makeDocument();
  addDataset(doc.get(), {.visible = false});
  addDataset(doc.get(), {.method = "Depth Profile", .visible = false, .cycle = 1});
  const std::string file = exported(doc.get(), false);
  auto lines = linesOf(file);
  EXPECT_EQ(counts(lines), (std::pair<std::string, std::string>{"0", "0"}));
  const std::string read = readBack(file);
  EXPECT_NE(read.find("# number of spectral regions: 0"), std::string::npos) << read;
  EXPECT_EQ(read.find("### block"), std::string::npos) << read;
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[22], "end of experiment");
  auto all = linesOf(exported(doc.get(), true));
  EXPECT_EQ(counts(all), (std::pair<std::string, std::string>{"2", "2"}));
}

// Each CR and each LF becomes a blank of its own, so CR LF leaves two blanks in the comment line.
// A break that got through would push every later line down and make the reader take wrong fields.
// The model is left unset here and comes out as "Unspecified".
TEST_F(Vamas, LineBreaksInTextsBecomeBlanks) {
  auto doc = makeDocument("/data/Steel.mdb", "first\r\nsecond");
  addDataset(doc.get(), {.region = "Au\n4f", .operatorName = "a\rb", .experiment = "Run\n7"});
  VamasMRSExporter exporter;
  exporter.Institution = "Lab\nNorth";
  std::ostringstream out;
  exporter.Export(doc.get(), out, true);
  auto lines = linesOf(out.str());
  EXPECT_EQ(lines[1], "Lab North");
  EXPECT_EQ(lines[2], "Unspecified");
  EXPECT_EQ(lines[3], "a b");
  EXPECT_EQ(lines[4], "Experiment= Run 7");
  EXPECT_EQ(lines[7], "first  second");
  EXPECT_EQ(lines[22], "Au 4f");
  EXPECT_EQ(lines[22 + 29], "Au 4f");
  EXPECT_EQ(lines.size(), 22u + 53u + 1u);
  const std::string read = readBack(out.str());
  EXPECT_EQ(read.find("invalid"), std::string::npos) << read;
  EXPECT_NE(read.find("### block #0 Au 4f\n"), std::string::npos) << read;
}

// An empty operator is written as "unknown", and a dataset's own comment takes precedence over the
// document's description.
TEST_F(Vamas, TheCommentFallsBackToTheDescriptionAndTheOperatorToUnknown) {
  auto doc = makeDocument("/data/Steel.mdb", "the description");
  addDataset(doc.get(), {});
  auto lines = linesOf(exported(doc.get()));
  EXPECT_EQ(lines[3], "unknown");
  EXPECT_EQ(lines[7], "the description");
  auto commented = makeDocument("/data/Steel.mdb", "the description");
  addDataset(commented.get(), {.comment = "a comment"});
  EXPECT_EQ(linesOf(exported(commented.get()))[7], "a comment");
}

// One dataset and the text expected on a single line of its block.
struct NumberCase {
  DatasetSpec spec;
  std::size_t line;  // of the block, from 0
  const char* text;
};

TEST_F(Vamas, NumbersAreWrittenInTheirShortestForm) {
  // Etch times count only the time of day: 0:05:30 on a 2020 date gives 330. The flood gun value
  // changes its sign, and 1100 must not turn into an exponent form. The scanned dwell of 2 agrees
  // with 0.1 s * 10 / 0.5, the unscanned one is plain 0.1 s. The start energy is 1100 + 2 * 0.5 =
  // 1101.
  const NumberCase cases[] = {
      {{.etchTime = com::makeDate({1899, 12, 30, 13, 0, 0})}, 11, "46800"},
      {{.etchTime = com::makeDate({2020, 5, 1, 0, 5, 30})}, 11, "330"},
      {{.sensFactorExp = 0.7}, 12, "0.7"},
      {{.floodGun = 2.5}, 24, "-2.5"},
      {{.floodGun = -1100}, 24, "1100"},
      {{.step = 0.05}, 35, "-0.05"},
      {{.step = 0.5}, 35, "-0.5"},
      {{.dwellMs = 100, .scanned = true, .detectorWidth = 10}, 40, "2"},
      {{.dwellMs = 100, .scanned = false}, 40, "0.1"},
      {{.lowBe = 1100, .step = 0.5, .counts = {1, 2, 3}}, 34, "1101"},
      {{.resolution = 5}, 21, "10"},
      {{.spotSize = 5}, 15, "8"},
      {{.spotSize = -1}, 15, ""},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.text);
    auto doc = makeDocument();
    addDataset(doc.get(), c.spec);
    EXPECT_EQ(linesOf(exported(doc.get())).at(22 + c.line), c.text);
  }
}

// The error has to come before the first write to the stream, or the caller would be left with
// part of a file. Unlike a document whose datasets are all hidden, one without datasets is
// refused.
TEST_F(Vamas, ADocumentWithoutDatasetsFailsAndWritesNothing) {
  auto doc = makeDocument();
  std::ostringstream out;
  EXPECT_THROW(VamasMRSExporter().Export(doc.get(), out, true), com::ComError);
  EXPECT_EQ(out.str(), "");
}

// Steps of 0.25 and 0.5 are exact in binary, so the listed energies carry no rounding: four counts
// from 930 start at 930 + 3 * 0.25 = 930.75. The two region spellings, with and without a blank,
// both come out with one.
TEST_F(Vamas, AFileReadBackHoldsTheBlocksAbscissaeAndCounts) {
  auto doc = makeDocument();
  addDataset(doc.get(), {.region = "Cu 2p3", .lowBe = 930, .step = 0.25, .counts = {4, 9, 16, 25}});
  addDataset(doc.get(), {.region = "Au4f7", .lowBe = 82, .step = 0.5, .counts = {100, 50}});
  const std::string read = readBack(exported(doc.get()));
  for (const char* expected :
       {"### block #0 Cu 2p3\n", "### block #1 Au 4f7\n", "930.750000\t4.000000\n", "930.500000\t9.000000\n",
        "930.250000\t16.000000\n", "930.000000\t25.000000\n", "82.500000\t100.000000\n", "82.000000\t50.000000\n"})
    EXPECT_NE(read.find(expected), std::string::npos) << expected << "\nin\n" << read;
}

}  // namespace
}  // namespace vornexport::test
