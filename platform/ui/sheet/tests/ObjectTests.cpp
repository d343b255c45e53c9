/*
 * Tests the controls and pictures placed on a sheet: where they lie, how they are found, what they
 * report and which input they refuse. The tests share a fixture whose uneven columns and rows make
 * a wrong conversion between cell positions and twips show up. Callbacks set on the book's events
 * record what was reported, and refused input is expected as a BookError.
 */
#include <gtest/gtest.h>

#include "sheet/Book.h"
#include "sheet/BookFile.h"

namespace sheet {
namespace {

// Column C 2000 twips wide, column D hidden, row 3 600 twips high.
class Objects : public ::testing::Test {
 protected:
  Objects() {
    book.setColWidthTwips(3, 2000);
    book.setColHidden(4, true);
    book.setRowHeight(3, 600);
  }
  Book book;
};

TEST_F(Objects, FractionalPlacesBecomeTwipsAndComeBack) {
  // A position counts the columns or rows to its left or above, and its fraction is a share of the
  // next one. So x 2.5 is two default columns plus half of the 2000 twips of column C, which gives
  // the 1000, and y 2.5 adds 300 of the 600 twips of row 3. Column D adds nothing, being hidden.
  struct Case {
    ObjectPosition position;
    TwipsRect twips;
  } cases[] = {
      {{0, 0, 1, 1}, {0, 0, kDefaultColumnTwips, kDefaultRowTwips}},
      {{2.5, 2.5, 4, 3},
       {2 * kDefaultColumnTwips + 1000, 2 * kDefaultRowTwips + 300, 2 * kDefaultColumnTwips + 2000,
        2 * kDefaultRowTwips + 600}},
      {{4.25, 0.2, 5, 10},
       {2 * kDefaultColumnTwips + 2000 + kDefaultColumnTwips / 4.0, kDefaultRowTwips * 0.2,
        3 * kDefaultColumnTwips + 2000, 9 * kDefaultRowTwips + 600}},
  };
  for (const Case& c : cases) {
    int id = book.objCreate(ObjectKind::Picture, c.position);
    TwipsRect t = book.objPosToTwips(id);
    EXPECT_DOUBLE_EQ(t.left, c.twips.left);
    EXPECT_DOUBLE_EQ(t.top, c.twips.top);
    EXPECT_DOUBLE_EQ(t.right, c.twips.right);
    EXPECT_DOUBLE_EQ(t.bottom, c.twips.bottom);
    ObjectPosition back = positionOfTwips(book.activeSheet(), t);
    // The right edge of hidden column D is the left edge of column E.
    EXPECT_DOUBLE_EQ(back.x1, c.position.x1 == 4 ? 4 : c.position.x1);
    EXPECT_DOUBLE_EQ(back.y1, c.position.y1);
    EXPECT_DOUBLE_EQ(back.x2, c.position.x2 == 4 ? 4 : c.position.x2);
    EXPECT_DOUBLE_EQ(back.y2, c.position.y2);
  }
  TwipsRect range = rangeTwips(book.activeSheet(), {3, 3, 3, 3});
  EXPECT_DOUBLE_EQ(range.right - range.left, 2000);
  EXPECT_DOUBLE_EQ(range.bottom - range.top, 600);
}

TEST_F(Objects, APictureIsFoundByItsNameAfterARead) {
  int id = book.objCreatePicture({2, 14.25, 12, 32.66}, "png");
  book.object(id).name = "Pktbl2";
  // Writing and reading back must keep the id as well as the name and picture, as the comparison
  // with the first id below demands. The lookup ignores case and gives 0 for an unknown name.
  Book read = bookFromOwnFormat(ownFormat(book));
  int found = read.objNameToID("pktbl2");
  ASSERT_EQ(found, id);
  EXPECT_EQ(read.object(found).picture, "png");
  EXPECT_EQ(read.objNameToID("Pktbl3"), 0);
  read.objDelete(found);
  EXPECT_EQ(read.objNameToID("Pktbl2"), 0);
  EXPECT_THROW(read.object(found), BookError);
}

TEST_F(Objects, ValueChangesAreReportedAlsoWhenCodeSetsThem) {
  int check = book.objCreate(ObjectKind::CheckBox, {1, 7, 2, 8});
  int list = book.objCreate(ObjectKind::DropDown, {1, 8, 2, 9});
  book.object(list).items = "XRayOff;XRayOn";
  std::vector<int> changed;
  book.events().objValueChanged = [&](const std::string&, int id) { changed.push_back(id); };
  book.setObjValue(check, 1);
  // Setting the value it already has reports nothing, so three calls leave two entries in the
  // list.
  book.setObjValue(check, 1);
  book.setObjValue(list, 1);
  EXPECT_EQ(changed, (std::vector<int>{check, list}));
  EXPECT_THROW(book.setObjValue(check, 2), BookError);
  // Values of a list count from 0: with two items 1 is the last, and 2 is refused.
  EXPECT_THROW(book.setObjValue(list, 2), BookError);
  std::string clicked;
  book.events().objClick = [&](const std::string& name, int) { clicked = name; };
  book.clickObject(list);
  EXPECT_EQ(clicked, book.object(list).name);
}

TEST_F(Objects, IdsCountOnAcrossSheetsAndBadPlacesAreRefused) {
  book.setNumSheets(2);
  int first = book.objCreate(ObjectKind::Button, {0, 0, 1, 1});
  book.setSheet(2);
  int second = book.objCreate(ObjectKind::Button, {0, 0, 1, 1});
  EXPECT_EQ(second, first + 1);
  // The left edge 2 lies beyond the right edge 1.
  EXPECT_THROW(book.objCreate(ObjectKind::Button, {2, 0, 1, 1}), BookError);
  EXPECT_THROW(book.objSetPos(first, {-1, 0, 1, 1}), BookError);
}

}  // namespace
}  // namespace sheet
