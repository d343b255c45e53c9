/*
 * Pins down the report's behaviour at its borders: missing profiles, cycles or peaks, clashing
 * tags, equal cycle numbers and steps that fail. Most tests build a fake profile, run writeReport
 * into a recording builder and compare single cells, names and chart series; one uses a real book
 * to see which names it refuses, and the last calls the components by name. The expected rows
 * follow from the block layout: title, column tags, data, then two free rows.
 */
#include "TabulonTest.h"
#include "workbooktesting/RecordingBuilder.h"

namespace tabulon::test {
namespace {

using workbook::CellValue;
using workbook::Formula;
using workbook::testing::RecordingBuilder;

class EdgeCases : public TabulonTest {
 protected:
  RecordingBuilder& report(IDispatch* profile) {
    writeReport(book, processLookup(), profile);
    return *book;
  }
  RecordingBuilder& report(const com::ComPtr<TFakeDepthProfile>& profile) { return report(dispatchOf(profile.get())); }
  // The cell of "Composition Tables" (after "Summary").
  CellValue table(int row, int col) const { return book->cell(1, row, col); }
  CellValue summary(int row, int col) const { return book->cell(0, row, col); }

  // Held by pointer so that a test can swap in a new one and begin with an empty book.
  std::shared_ptr<RecordingBuilder> book = std::make_shared<RecordingBuilder>();
};

TEST_F(EdgeCases, WithoutAProfileTheReportIsOneEmptySheet) {
  report(nullptr);
  ASSERT_EQ(book->sheets.size(), 1u);
  EXPECT_EQ(book->sheets[0].name, "Composition Tables");
  EXPECT_TRUE(book->sheets[0].cells.empty());
  EXPECT_TRUE(book->chartSheets.empty());
}

TEST_F(EdgeCases, ACycleWithoutPeaksHasItsTagsOnlyAndAnEmptySummaryRow) {
  // The first block has a title row and tags but no data, so rowAfter is 4 and the second block
  // starts at row 5, with its peak in row 7.
  report(makeProfile({{{.cycle = 3}}, {{.cycle = 4, .peaks = {{.displayName = "Fe 2p"}}}}}));
  EXPECT_EQ(table(1, 1), CellValue(std::string()));
  EXPECT_EQ(table(2, 11), CellValue("AdjCs"));
  EXPECT_EQ(table(3, 1), CellValue(std::string()));
  EXPECT_EQ(table(5, 1), CellValue("Composition table for cycle 4"));
  EXPECT_EQ(table(7, 1), CellValue("Fe 2p"));
  EXPECT_FALSE(book->names.contains("Cycle_3"));
  EXPECT_EQ(book->names.at("Cycle_4").second, (workbook::CellBlock{7, 1, 7, 11}));
  // The unnamed cycle still holds row 3 of the summary, which pushes Cycle_4 down to row 4.
  EXPECT_EQ(summary(3, 1), CellValue(std::string()));
  EXPECT_EQ(summary(3, 2), CellValue(std::string()));
  EXPECT_EQ(summary(4, 1), CellValue("Cycle_4"));
  EXPECT_EQ(summary(4, 2), CellValue(Formula{"='Composition Tables'!$C$7"}));
}

TEST_F(EdgeCases, TagsAreMadeUniqueWithoutRegardToCase) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> tags;
  };
  // In the second case the unnamed fourth peak would be "Pk04", which is taken, so it becomes
  // "Pk5". In the third, "Pk01" clashes with the made-up tag and becomes "Pk2", which is a
  // different text from "Pk02".
  const Case cases[] = {
      {{"C 1s", "C 1s", "C 1s", "c 1s"}, {"C 1s", "C 1s2", "C 1s3", "c 1s4"}},
      {{"Pk04", "A", "B", ""}, {"Pk04", "A", "B", "Pk5"}},
      {{"", "", "Pk01"}, {"Pk01", "Pk02", "Pk2"}},
      {{"99", "99", "Fe9", "Fe9"}, {"99", "100", "Fe9", "Fe10"}},
  };
  for (const Case& c : cases) {
    // A new book for each case, since cells of the previous one would otherwise remain.
    book = std::make_shared<RecordingBuilder>();
    DatasetValues dataset;
    for (const std::string& name : c.names) dataset.peaks.push_back({.displayName = name});
    report(makeProfile({{dataset}}));
    // Data begins in row 3, below the title and the column tags.
    for (std::size_t k = 0; k < c.tags.size(); ++k)
      EXPECT_EQ(table(3 + static_cast<int>(k), 1), CellValue(c.tags[k])) << c.names[0] << " peak " << k;
  }
}

TEST_F(EdgeCases, ATagOfSomeCyclesLeavesTheOthersEmpty) {
  report(makeProfile({{{.cycle = 1, .peaks = {{.displayName = "C 1s"}, {.displayName = "N 1s"}}}},
                      {{.cycle = 2, .peaks = {{.displayName = "C 1s"}}}}}));
  EXPECT_EQ(summary(2, 3), CellValue("N 1s"));
  EXPECT_EQ(summary(3, 3), CellValue(Formula{"='Composition Tables'!$C$4"}));
  EXPECT_EQ(summary(4, 3), CellValue(std::string()));
  // The first block's data fills rows 3 and 4 and its rowAfter is 6, so the second title goes to
  // row 7 and its peak to row 9.
  EXPECT_EQ(summary(4, 2), CellValue(Formula{"='Composition Tables'!$C$9"}));
  ASSERT_EQ(book->chartSheets.size(), 3u);
  EXPECT_EQ(book->chartSheets[1].name, "Area");
  // One series per tag, even though the second cycle lacks "N 1s".
  EXPECT_EQ(book->chartSheets[1].series.size(), 2u);
}

TEST_F(EdgeCases, EqualCycleNumbersNameTheLaterTable) {
  // The second cycle's peak has no texts at all and is tagged "Pk01", which makes it the second
  // tag, in summary column 3.
  report(makeProfile({{{.cycle = 5, .peaks = {{.displayName = "C 1s"}}}}, {{.cycle = 5, .peaks = {{}}}}}));
  // The name moves to the block written last, while both summary rows still show it as their
  // label.
  EXPECT_EQ(book->names.at("Cycle_5").second, (workbook::CellBlock{8, 1, 8, 11}));
  EXPECT_EQ(summary(3, 1), CellValue("Cycle_5"));
  EXPECT_EQ(summary(4, 1), CellValue("Cycle_5"));
  EXPECT_EQ(summary(4, 3), CellValue(Formula{"='Composition Tables'!$C$8"}));
}

TEST_F(EdgeCases, WithoutCyclesTheSummaryHoldsTitlesAndTheChartsNoSeries) {
  // Each table takes a title, a tag row and a free row, so the titles stand in rows 1, 4 and 7.
  report(makeProfile({}));
  EXPECT_EQ(book->sheets[0].name, "Summary");
  EXPECT_EQ(summary(1, 1), CellValue("Summary Table for BindingEnergy"));
  EXPECT_EQ(summary(4, 1), CellValue("Summary Table for Area"));
  EXPECT_EQ(summary(7, 1), CellValue("Summary Table for AtomPct"));
  ASSERT_EQ(book->chartSheets.size(), 3u);
  for (const auto& chart : book->chartSheets) EXPECT_TRUE(chart.series.empty()) << chart.name;
  EXPECT_EQ(book->chartSheets[2].name, "Atom%");
}

TEST_F(EdgeCases, FailingStepsAfterTheTableRangeArePassedOver) {
  auto profile = makeProfile({{{.cycle = -5, .peaks = {{.displayName = "C 1s"}}}}});
  auto unindexed = makeCycle({{.cycle = 7, .peaks = {{.displayName = "C 1s"}}}});
  // Enumeration still yields the dataset, so the rows are written; only asking for item 1 fails,
  // and the cycle number stays 0.
  unindexed->indexed = nullptr;
  profile->cycles_->items.emplace_back(static_cast<IDepthProfileCycle*>(unindexed.get()));
  // A real book is needed here, because it checks the names it is given.
  auto written = bookOf(dispatchOf(profile.get()));
  const sheet::Book& out = written->book();
  // "Cycle_-5" is no name the workbook takes; the cycle without a first dataset counts as 0.
  EXPECT_EQ(out.valueAt(1, 1, 1).text, "Composition table for cycle -5");
  EXPECT_EQ(out.valueAt(1, 6, 1).text, "Composition table for cycle 0");
  EXPECT_EQ(out.definedReference("Cycle_0"), "'Composition Tables'!$A$8:$K$8");
  // Cycle_0 and the three Summary_ names; the refused one is not among them.
  EXPECT_EQ(out.definedNames().size(), 4u);
  EXPECT_EQ(out.valueAt(0, 3, 1).text, "");
  EXPECT_EQ(out.valueAt(0, 4, 1).text, "Cycle_0");
  // A single peak is its own total, whatever its area.
  EXPECT_DOUBLE_EQ(out.valueAt(1, 3, 9).number, 100);
}

TEST_F(EdgeCases, NumbersInFormulasKeepTheirDecimals) {
  EXPECT_EQ(sourceEnergyText(1486.6), "1486.60");
  EXPECT_EQ(sourceEnergyText(0.5), ".50");
  // The exponent keeps as many decimals as it needs, a whole number gains ".0", and the zero
  // before the point goes, also after a minus sign.
  for (auto [exponent, text] : {std::pair{0.75, ".75"}, {0.7, ".7"}, {1.0, "1.0"}, {1.25, "1.25"}, {-0.5, "-.5"}})
    EXPECT_EQ(exponentText(exponent), text);
}

TEST_F(EdgeCases, HostileNamesAreStoredAsTexts) {
  // The first two tags come from display names and the last two from chemical IDs. "999999"
  // converts to a number but yields no line, and "=2*3" does not convert, so both come back as
  // they are. The comparison is with plain texts, not with Formula values.
  report(makeProfile(
      {{{.peaks = {
             {.displayName = "=1+1"}, {.displayName = "@x"}, {.chemicalId = "999999"}, {.chemicalId = "=2*3"}}}}}));
  EXPECT_EQ(table(3, 1), CellValue("=1+1"));
  EXPECT_EQ(table(4, 1), CellValue("@x"));
  EXPECT_EQ(table(5, 1), CellValue("999999"));
  EXPECT_EQ(table(5, 2), CellValue("999999"));
  EXPECT_EQ(table(6, 2), CellValue("=2*3"));
}

TEST_F(EdgeCases, ColumnTagsAndTablesAnswerByName) {
  auto tags = com::createObject<IDispatch>("Tabulon.ColHeaderTags");
  struct Case {
    long col;
    const char* tag;
  };
  // 0 and 12 lie just outside the eleven columns and give an empty tag.
  for (const Case& c : {Case{0, ""}, {1, "Name"}, {9, "Atom%"}, {11, "AdjCs"}, {12, ""}})
    EXPECT_EQ(com::getProperty(tags.get(), "colTag", {com::Variant(c.col)}).toString(), c.tag);
  EXPECT_EQ(com::getProperty(tags.get(), "colNum", {com::Variant("atom%")}).toString(), "9");
  EXPECT_EQ(com::getProperty(tags.get(), "colNum", {com::Variant("Mass")}).toString(), "0");
  EXPECT_EQ(com::getProperty(tags.get(), "Count").toString(), "11");

  book->addWorksheet("Composition Tables", "");
  auto table = com::make<TCompTableImpl>();
  table->setReport({book, &processLookup()});
  KeyedList all;
  auto cycle = makeCycle({{.cycle = 2, .peaks = {{.displayName = "C 1s"}, {.displayName = "O 1s"}}}});
  // From row 4 the title is row 4, the column tags row 5 and the two peaks rows 6 and 7, which
  // gives startRow 6 and rowAfter 9.
  table->fill("Composition Tables", 4, static_cast<IDepthProfileCycle*>(cycle.get()), all);
  // Through this pointer the members are called by name, as a script would.
  IDispatch* late = static_cast<_CompTable*>(table.get());
  EXPECT_EQ(com::getProperty(late, "rowOfTag", {com::Variant("o 1S")}).toString(), "2");
  EXPECT_EQ(com::getProperty(late, "rowOfTag", {com::Variant("N 1s")}).toString(), "0");
  EXPECT_EQ(com::getProperty(late, "definedName").toString(), "Cycle_2");
  EXPECT_EQ(com::getProperty(late, "startRow").toString(), "6");
  EXPECT_EQ(com::getProperty(late, "rowAfter").toString(), "9");
  EXPECT_EQ(com::getProperty(late, "tbl_range").toString(), "'Composition Tables'!$A$6:$K$7");
  EXPECT_EQ(com::getProperty(late, "address").toString(), "");
  EXPECT_EQ(all.keys(), (std::vector<std::string>{"C 1s", "O 1s"}));

  // Initialize by name adds the cycle's new tags to the list passed by reference.
  auto second = com::make<TCompTableImpl>();
  second->setReport({book, &processLookup()});
  // "o 1s" matches the "O 1s" already in the list, so only "Si 2p" is new.
  auto next = makeCycle({{.cycle = 3, .peaks = {{.displayName = "o 1s"}, {.displayName = "Si 2p"}}}});
  com::Variant list =
      com::Variant::fromArray(com::SafeArray::of(VT_VARIANT, std::vector<com::Variant>{"C 1s", "O 1s"}).Detach());
  // Refers to `list` instead of holding it, so the array that Initialize writes back ends up in
  // `list`.
  VARIANT byRef;
  byRef.vt = VT_BYREF | VT_VARIANT;
  byRef.pvarVal = &list;
  com::callMethod(
      static_cast<_CompTable*>(second.get()), "Initialize",
      {com::Variant("Composition Tables"), com::Variant(9L),
       com::Variant(static_cast<IDispatch*>(static_cast<IDepthProfileCycle*>(next.get()))), com::Variant(byRef)});
  com::SafeArray tagsAfter(list.Detach().parray);
  // An upper bound of 2 from a lower bound of 0 means three tags.
  ASSERT_EQ(tagsAfter.ubound(), 2);
  EXPECT_EQ(tagsAfter.variantAt(2).toString(), "Si 2p");
  // The table starts at row 9, so its first peak is in row 11. The cell keeps the cycle's own
  // spelling, while the list keeps the earlier one.
  EXPECT_EQ(book->cell(0, 11, 1), CellValue("o 1s"));

  // Never given a report, so the first write has to fail with the message of book().
  auto alone = com::make<TCompTableImpl>();
  try {
    com::callMethod(static_cast<_CompTable*>(alone.get()), "writeTableHeader",
                    {com::Variant("Sheet1"), com::Variant(1L)});
    ADD_FAILURE() << "a table of no report wrote";
  } catch (const com::ComError& e) { EXPECT_EQ(e.description(), "The composition table belongs to no report"); }
}

}  // namespace
}  // namespace tabulon::test
