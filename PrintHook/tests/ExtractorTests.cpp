// The cell extractors on a composition workbook reached through its dispatch face, and the
// column list.
#include <gtest/gtest.h>

#include "ColumnNumbers.h"

#include <stdexcept>

#include "layoutor/TblTextExtractor.h"
#include "layoutortesting/CompositionBook.h"

namespace layoutor {
namespace {

using layoutor::testing::dispatchOf;
using layoutor::testing::fillCompositionBook;

// Equality covers the index as well as the text, so comparing whole vectors also checks the
// numbering. googletest finds PrintTo by argument lookup and prints failures as "4:r2c1".
struct Cell {
  int index;
  std::string text;
  bool operator==(const Cell&) const = default;
  friend void PrintTo(const Cell& cell, std::ostream* out) { *out << cell.index << ":" << cell.text; }
};

// Reads until GetNext returns false, which leaves the extractor at its end; a second drain needs
// Reset first.
std::vector<Cell> drain(TTblTextExtractor& extractor) {
  std::vector<Cell> cells;
  int index = -1;
  std::string text;
  while (extractor.GetNext(index, text)) cells.push_back({index, text});
  return cells;
}

// Positions are one-based, hence the increment before use: {23, 7} becomes SetPosition(23, 1),
// then SetPosition(7, 2).
CColList listOf(std::initializer_list<int> columns) {
  CColList list;
  int position = 0;
  for (int column : columns) list.SetPosition(column, ++position);
  return list;
}

class Extractors : public ::testing::Test {
 protected:
  Extractors() {
    fillCompositionBook(book, 2, 4);
    workbook = dispatchOf(book);
  }

  // Declared before the dispatch pointer, so that the pointer is released before the book is
  // destroyed.
  sheet::Book book;
  com::ComPtr<IDispatch> workbook;
};

TEST_F(Extractors, TheBaseDeliversEveryCellOfTheUsedAreaInRowOrder) {
  TTblTextExtractor extractor(workbook.get(), 3);
  EXPECT_EQ(extractor.GetColCount(), 4);
  const auto cells = drain(extractor);
  ASSERT_EQ(cells.size(), 12u);
  EXPECT_EQ(cells.front(), (Cell{0, "Col1"}));
  EXPECT_EQ(cells[2], (Cell{2, "XPSLine"}));
  // The index runs on across rows: with four columns r2c1 is 1 * 4 + 0 = 4 and r3c4 is 2 * 4 + 3 =
  // 11.
  EXPECT_EQ(cells[4], (Cell{4, "r2c1"}));
  EXPECT_EQ(cells.back(), (Cell{11, "r3c4"}));
  extractor.Reset();
  EXPECT_EQ(drain(extractor), cells);
}

TEST_F(Extractors, TheVisibleKindNeitherCountsNorDeliversAHiddenColumn) {
  book.setSheet(2);
  book.setColHidden(2, true);
  // Another sheet is made current before the extractor is built, so the hidden column has to be
  // found on sheet 2 by the number passed in.
  book.setSheet(1);
  TVisColExtractor extractor(workbook.get(), 2);
  EXPECT_EQ(extractor.GetColCount(), 3);
  const auto cells = drain(extractor);
  ASSERT_EQ(cells.size(), 9u);
  EXPECT_EQ(cells[3], (Cell{3, "r2c1"}));
  // A hidden column leaves no gap in the numbering: r2c3 directly follows r2c1, as 4 and not 5.
  EXPECT_EQ(cells[4], (Cell{4, "r2c3"}));
  for (const auto& cell : cells) EXPECT_EQ(cell.text.find("c2"), std::string::npos) << cell.text;
}

TEST_F(Extractors, TheEnumeratedKindReadsItsColumnsInListOrderAlsoBeyondTheUsedArea) {
  sheet::Book wide;
  fillCompositionBook(wide, 1, 20);
  // Twenty columns are filled, so column 23 lies outside the used area. It still takes an index in
  // both rows, with an empty text.
  const auto list = listOf({23, 7, 10, 8});
  TEnumeratedColExtractor extractor(dispatchOf(wide).get(), 2, list);
  EXPECT_EQ(extractor.GetColCount(), 4);
  EXPECT_EQ(drain(extractor),
            (std::vector<Cell>{
                {0, ""}, {1, "CorrBe"}, {2, "Fwhm"}, {3, "Area"}, {4, ""}, {5, "r2c7"}, {6, "r2c10"}, {7, "r2c8"}}));
}

TEST_F(Extractors, AnEmptySheetGivesRowOneOfTheListedColumnsOnly) {
  sheet::Book empty;
  empty.setNumSheets(3);
  TTblTextExtractor all(dispatchOf(empty).get(), 3);
  EXPECT_TRUE(drain(all).empty());
  TVisColExtractor visible(dispatchOf(empty).get(), 3);
  EXPECT_TRUE(drain(visible).empty());
  // The used area has no rows here, yet the enumerated kind still reads row 1, one empty cell for
  // each of its two columns.
  TEnumeratedColExtractor listed(dispatchOf(empty).get(), 3, listOf({23, 7}));
  EXPECT_EQ(drain(listed), (std::vector<Cell>{{0, ""}, {1, ""}}));
}

TEST_F(Extractors, AnEmptyListDeliversNothing) {
  TEnumeratedColExtractor extractor(workbook.get(), 3, CColList());
  EXPECT_EQ(extractor.GetColCount(), 0);
  EXPECT_TRUE(drain(extractor).empty());
}

TEST_F(Extractors, TheExtractorKeepsItsOwnCopyOfTheList) {
  auto list = listOf({3, 4});
  TEnumeratedColExtractor extractor(workbook.get(), 2, list);
  // The caller's list grows to three columns after construction; the extractor must stay at two.
  list.SetPosition(1, 1);
  EXPECT_EQ(extractor.GetColCount(), 2);
}

// The constructor already calls the workbook, so the missing sheet 9 fails there and not at the
// first GetNext.
TEST_F(Extractors, AFailingWorkbookCallThrows) { EXPECT_THROW(TTblTextExtractor(workbook.get(), 9), com::ComError); }

TEST(ColumnList, SetPositionMovesAddsAndRemoves) {
  const struct {
    int column;
    int position;
    // The position the column ends up at, or 0 when it is no longer listed. A listed column is
    // taken out before it is put in: 23 to position 3 leaves 7, 10, 8 and gives 7, 10, 23, 8.
    int answer;
    std::vector<int> after;
  } cases[] = {
      {10, 1, 1, {10, 23, 7, 8}},        // moved to the front
      {23, 3, 3, {7, 10, 23, 8}},        // moved back
      {26, 9, 5, {23, 7, 10, 8, 26}},    // past the end: appended
      {9, 2, 2, {23, 9, 7, 10, 8}},      // inserted
      {7, 0, 0, {23, 10, 8}},            // removed
      {8, -1, 0, {23, 7, 10}},           // removed
      {15, 0, 0, {23, 7, 10, 8}},        // not listed: nothing to remove
      {127, 5, 5, {23, 7, 10, 8, 127}},  // the highest number kept
  };
  for (const auto& c : cases) {
    auto list = listOf({23, 7, 10, 8});
    EXPECT_EQ(list.SetPosition(c.column, c.position), c.answer) << c.column << " at " << c.position;
    EXPECT_EQ(columnsOf(list), c.after) << c.column << " at " << c.position;
    EXPECT_EQ(list.PositionOf(c.column), c.answer);
  }
}

TEST(ColumnList, NumbersOutsideOneTo127AreRefused) {
  // 0 and 128 lie just outside the range. 279 is 256 + 23, which would pass for the listed column
  // 23 if it were cut to eight bits.
  for (int column : {0, -3, 128, 279}) {
    auto list = listOf({23, 7});
    EXPECT_THROW(list.SetPosition(column, 1), std::out_of_range) << column;
    // The refusal comes before any change to the list.
    EXPECT_EQ(columnsOf(list), (std::vector<int>{23, 7})) << column;
  }
}

TEST(ColumnList, ReadsFromItsStartAfterRewindAndCopy) {
  auto list = listOf({23, 7});
  EXPECT_EQ(list.NextColumn(), 23);
  // The source has already read one column, but the copy starts at its own beginning. The reading
  // position is not carried over.
  const CColList copy = list;
  EXPECT_EQ(list.NextColumn(), 7);
  // 0 marks the end; it cannot be mistaken for a column, since columns start at 1.
  EXPECT_EQ(list.NextColumn(), 0);
  list.Rewind();
  EXPECT_EQ(list.NextColumn(), 23);
  CColList assigned = copy;
  EXPECT_EQ(assigned.NextColumn(), 23);
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
  EXPECT_EQ(list.NextColumn(), 0);
}

}  // namespace
}  // namespace layoutor
