// The cursor read-out over the cross-section lines: windows with their ends, the table's first
// row, and the delivered table.
#include <gtest/gtest.h>

#include "AnalysisTest.h"
#include "LineTable.h"
#include "dao/DBEngine.h"

namespace analysis::test {
namespace {

// GetRows' shape: six fields by three rows.
Variant rows(const std::vector<std::tuple<std::string, double, double>>& lines) {
  // The first dimension counts fields and the second rows, both from 0, so an element's index is
  // {field, row}.
  com::SafeArray table(VT_VARIANT, {{6, 0}, {static_cast<ULONG>(lines.size()), 0}});
  for (LONG row = 0; row < static_cast<LONG>(lines.size()); ++row) {
    const auto& [name, low, high] = lines[row];
    // Only fields 0 (name), 4 (low end) and 5 (high end) differ between lines; the others are
    // filler that keeps the six-field shape.
    Variant values[6] = {Variant(name), Variant(LONG{6}), Variant(1.0), Variant(""), Variant(low), Variant(high)};
    for (LONG field = 0; field < 6; ++field) {
      LONG index[2] = {field, row};
      COM_CHECK(SafeArrayPutElement(table.get(), index, static_cast<VARIANT*>(&values[field])));
    }
  }
  // Detach gives up the wrapper's ownership, so the array passes to the Variant and isn't
  // destroyed with the local table.
  return Variant::fromArray(table.Detach());
}

struct ReadoutCase {
  double energy;
  const char* names;
};

class LineWindows : public ::testing::TestWithParam<ReadoutCase> {};

TEST_P(LineWindows, ListEveryLineWhoseWindowHoldsTheEnergy) {
  const LineTable table(rows({{"C 1s", 280, 290}, {"Ru 3d", 278, 286}, {"O 1s", 525, 535}}));
  EXPECT_EQ(table.namesAt(GetParam().energy), GetParam().names) << GetParam().energy;
}

INSTANTIATE_TEST_SUITE_P(Table, LineWindows,
                         ::testing::Values(ReadoutCase{289, "C 1s  "}, ReadoutCase{284, "C 1s  Ru 3d  "},
                                           ReadoutCase{280, "C 1s  Ru 3d  "}, ReadoutCase{290, "C 1s  "},
                                           ReadoutCase{278, "Ru 3d  "}, ReadoutCase{277.99, ""},
                                           ReadoutCase{535, "O 1s  "}, ReadoutCase{1000, ""}));

TEST(LineTable, AnythingButGetRowsGivesAnEmptyTable) {
  EXPECT_EQ(LineTable(Variant()).size(), 0u);
  EXPECT_EQ(LineTable(Variant::null()).size(), 0u);
  EXPECT_EQ(LineTable(Variant::fromArray(com::SafeArray::of(VT_I4, std::vector<LONG>{1, 2}).Detach())).size(), 0u);
}

// The row has a name, but both ends of its window are null. Were the nulls read as zeros, the
// window would run from 0 to 0 and hold the energy 0, which is why namesAt is asked for exactly
// that.
TEST(LineTable, ARowWithoutItsWindowIsSkipped) {
  com::SafeArray table(VT_VARIANT, {{6, 0}, {1, 0}});
  Variant values[6] = {Variant("C 1s"), Variant(), Variant(), Variant(), Variant::null(), Variant::null()};
  for (LONG field = 0; field < 6; ++field) {
    LONG index[2] = {field, 0};
    COM_CHECK(SafeArrayPutElement(table.get(), index, static_cast<VARIANT*>(&values[field])));
  }
  const LineTable lines(Variant::fromArray(table.Detach()));
  EXPECT_EQ(lines.size(), 0u);
  EXPECT_EQ(lines.namesAt(0), "");
}

TEST(Readout, ShowsTheUnitTheEnergyAndTheCounts) {
  // The flag picks the unit: true gives eV, false kV. The energy is rounded to two decimals
  // without padding, so 284.567 shows as 284.57 and 1.2 stays 1.2.
  EXPECT_EQ(ReadoutText(284.567, 1234, true), "eV:284.57 , Counts: 1234");
  EXPECT_EQ(ReadoutText(1.2, 0.5, false), "kV:1.2 , Counts: 0.5");
}

using DeliveredLines = AnalysisTest;

TEST_F(DeliveredLines, TheFirstRowOfTheTableIsListedToo) {
  dao::DBEngine engine;
  auto db = engine.OpenDatabase((programFolder() / "programdb.mdb").string());
  // A recordset just opened stands on its first row, so these fields describe the row that a
  // reader moving on before its first read would lose.
  auto first = db->OpenRecordset("scofield");
  const std::string name = first->Fields(0L)->Value().toString();
  const double low = first->Fields(4L)->Value().toDouble();
  const double high = first->Fields(5L)->Value().toDouble();
  first->Close();
  const LineTable table = LineTable::read(*db);
  EXPECT_GT(table.size(), 800u);
  // The middle of the window surely lies within it. Other lines may hold that energy too, so the
  // name is searched for in the text instead of compared with the whole.
  EXPECT_NE(table.namesAt((low + high) / 2).find(name + "  "), std::string::npos) << name;
}

TEST_F(DeliveredLines, ThePointerReadOutFillsPanelsTwoAndThree) {
  auto& window = start();
  ASSERT_TRUE(started);
  window.ViewCtl1_STrack(284.5, 1000, true);
  EXPECT_EQ(window.StatusBar1().panelText(2).toStdString(), "eV:284.5 , Counts: 1000");
  EXPECT_NE(window.StatusBar1().panelText(3).toStdString().find("C 1s  "), std::string::npos)
      << window.StatusBar1().panelText(3).toStdString();
}

}  // namespace
}  // namespace analysis::test
