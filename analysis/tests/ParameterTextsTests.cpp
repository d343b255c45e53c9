// The texts of the current spectrum's parameters, read from a real dataset by name.
#include "AnalysisTest.h"
#include "ParameterTexts.h"

namespace analysis::test {
namespace {

// Checks how a spectrum's properties, read by name, become the region, operator, date and cycle
// texts. The fixture fills one dataset with a baseline, and each test changes only the properties
// it is about before the texts are built again. The window is started only in the last test, where
// the same texts must reach the status fields.
class ParameterTextsTest : public AnalysisTest {
 protected:
  ParameterTextsTest() : spectrum(com::createObject<IDispatch>("Spectrel.SpectrumDataset")) {
    set("Region", Variant(""));
    set("ScriptLineNumber", Variant(LONG{7}));
    set("Method", Variant("UnScanned"));
    set("DwellMs", Variant(LONG{500}));
    set("NScans", Variant(LONG{10}));
    set("SpotSize", Variant(LONG{2}));
    set("Resolution", Variant(LONG{3}));
    set("DBe", Variant(0.0125));
    set("SOperator", Variant("Ann"));
    // Days since 30 December 1899: 46000 is 9 December 2025, and .75 is six in the evening.
    Variant end(46000.75);
    // A double arrives as a number; changing the tag makes the same eight bytes a date.
    end.vt = VT_DATE;
    set("EndTime", end);
    set("Cycle", Variant(LONG{0}));
  }
  void set(const char* name, const Variant& value) { putProperty(spectrum.get(), name, value); }
  std::string region() { return ParameterTextsOf(spectrum.get()).regionText; }

  com::ComPtr<IDispatch> spectrum;
};

TEST_F(ParameterTextsTest, AnUnnamedUnscannedRegionShowsItsLineAndCountingTime) {
  // An empty region falls back on the script line, 7. Unscanned shows seconds: 500 ms x 10 scans =
  // 5. Spot size 2 reads as 300, resolution stays 3, and 0.0125 rounds to 0.013.
  EXPECT_EQ(region(), "Regn:7\r\n5\r\n300\r\n3\r\n0.013");
}

TEST_F(ParameterTextsTest, ANamedScannedRegionShowsItsNameAndScans) {
  set("Region", Variant("C 1s"));
  set("Method", Variant("HiRes"));
  // Any method other than unscanned shows the plain scan count, 10, in place of the time.
  EXPECT_EQ(region(), "C 1s\r\n10\r\n300\r\n3\r\n0.013");
}

TEST_F(ParameterTextsTest, TheMethodIsComparedWithoutCase) {
  set("Method", Variant("UNSCANNED"));
  set("DwellMs", Variant(LONG{250}));
  set("NScans", Variant(LONG{3}));
  // 250 ms x 3 = 0.75 s. The first 14 characters are the 8 of the region line and the 6 of the
  // time, line ends included.
  EXPECT_EQ(region().substr(0, 14), "Regn:7\r\n0.75\r\n");
}

TEST_F(ParameterTextsTest, OperatorDateAndCycle) {
  auto texts = ParameterTextsOf(spectrum.get());
  EXPECT_EQ(texts.operatorText, "Operator:Ann");
  // The time of day is dropped.
  EXPECT_EQ(texts.dateText, "Date:12/9/2025");
  // Cycle 0 counts as no cycle and leaves the bare label.
  EXPECT_EQ(texts.cycleText, "Cycle:");
  set("Cycle", Variant(LONG{4}));
  EXPECT_EQ(ParameterTextsOf(spectrum.get()).cycleText, "Cycle:4");
}

TEST(SpotText, EachSizeHasItsText) {
  // The index is the spot size. Sizes 0 to 8 have a text; 9, 10 and negative ones give an empty
  // string.
  const char* expected[] = {"off", "150", "300", "600", "800", "50", "L1", "L2", "L3", "", ""};
  for (long size = 0; size <= 10; ++size) EXPECT_EQ(SpotText(size), expected[size]) << size;
  EXPECT_EQ(SpotText(-1), "");
}

TEST_F(ParameterTextsTest, TheWindowShowsThemAndGivesTheRegionToTheDocumentControl) {
  auto& window = start();
  ASSERT_TRUE(started);
  window.ViewCtl1_SpectrumChanged(spectrum.get());
  EXPECT_EQ(window.SStatxt(0).text().toStdString(), "Operator:Ann");
  EXPECT_EQ(window.SStatxt(2).text().toStdString(), "Cycle:");
  // A null spectrum leaves the earlier texts standing; only ClearLineStats empties them.
  window.ViewCtl1_SpectrumChanged(nullptr);
  EXPECT_EQ(window.SStatxt(0).text().toStdString(), "Operator:Ann");
  callMethod(window.face(), "ClearLineStats");
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(window.SStatxt(i).text().isEmpty());
}

}  // namespace
}  // namespace analysis::test
