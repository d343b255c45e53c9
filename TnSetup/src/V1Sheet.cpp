/*
 * Builds the page's fixed content from constant tables: labels, number formats, buttons, the spot
 * list and the Include boxes. Rows come from TestRow and LineRow and columns from the header's
 * enums, so code that uses these finds the same cells. Objects are addressed by the identifier
 * their creation returns, which ties the order of creation here to V1SheetObject.
 */
#include "V1Sheet.h"

namespace setup {
namespace {

struct Label {
  int row, col;
  const char* text;
};

constexpr Label kLabels[] = {
    {1, 2, "Calibration Title"},
    {1, 7, "Operator"},
    {1, 11, "Date"},
    {3, 2, "Spot"},
    {3, 4, "Review"},
    {3, 5, "Include"},
    {3, 6, "V1 Curve set-up parameters"},
    {3, 11, "Results"},
    {4, 6, "Test BE"},
    {4, 7, "V1 Start"},
    {4, 8, "V1 End"},
    {4, 9, "V1 Step"},
    {4, 10, "T / Step"},
    {4, 11, "V1 max"},
    {4, 12, "Vr max"},
    {17, 7, "New Values"},
    {17, 9, "Registry Values"},
    {18, 7, "Slope"},
    {18, 8, "Intercept"},
    {18, 9, "Slope"},
    {18, 10, "Intercept"},
};

struct ObjectDesign {
  sheet::ObjectKind kind;
  const char* name;
  const char* text;
  sheet::ObjectPosition position;
};

using sheet::ObjectKind;

// In creation order, which gives the identifiers.
const ObjectDesign kObjects[] = {
    {ObjectKind::DropDown, "LB_V1_Spot", "100;200;400;800;50;L;L2;L3", {2, 2, 3, 3}},
    {ObjectKind::Button, "BT_Run", "Run Test", {1, 17, 3, 18.4}},
    {ObjectKind::Button, "BT_Calculate", "Calculate", {1, 18.6, 3, 20}},
    {ObjectKind::Button, "BT_Update", "Update registry", {1, 20.2, 3, 21.6}},
};

// Indexed 2 × res + range like the test set-up, so entry 5 is RES 3 at high BE.
constexpr const char* kIncludeNames[] = {"CB_V1_R1LBE", "CB_V1_R1HBE", "CB_V1_R2LBE", "CB_V1_R2HBE",
                                         "CB_V1_R3LBE", "CB_V1_R3HBE", "CB_V1_R4LBE", "CB_V1_R4HBE"};

}  // namespace

void DesignV1Sheet(sheet::Book& book) {
  book.setMaxCol(12);
  book.setMaxRow(22);
  book.view().showTabs = false;
  for (const auto& label : kLabels) book.setTextRC(label.row, label.col, label.text);
  for (int res = 0; res < 4; ++res) {
    book.setTextRC(TestRow(res, 0), ColRes, "RES " + std::to_string(res + 1));
    book.setTextRC(TestRow(res, 0), 3, "Low BE");
    book.setTextRC(TestRow(res, 1), 3, "High BE");
    book.setTextRC(LineRow(res), 6, "RES " + std::to_string(res + 1));
  }
  const int widths[] = {2, 8, 8, 7, 7};  // characters of columns A to E
  // Widths are passed in 256ths of a character: column B's 8 becomes 2048.
  for (int col = 1; col <= 5; ++col) book.setColWidth(col, widths[col - 1] * 256);
  sheet::FormatChange twoDecimals;
  twoDecimals.numberFormat = "0.00";
  // Rows 5 to 15 run from TestRow(0, 0) to TestRow(3, 1), since 5 + 3 × 3 + 1 = 15.
  book.applyFormat(sheet::Range{5, ColVrMax, 15, ColVrMax}, twoDecimals);
  sheet::FormatChange fourDecimals;
  fourDecimals.numberFormat = "0.0000";
  book.applyFormat(sheet::Range{19, ColNewSlope, 22, ColStoredIntercept}, fourDecimals);
  for (const auto& design : kObjects) {
    // The four objects of the table must come before the check boxes to receive identifiers 1 to
    // 4; a new entry here would shift the boxes away from CB_V1_R1LBE = 5.
    auto& object = book.object(book.objCreate(design.kind, design.position));
    object.name = design.name;
    if (design.kind == ObjectKind::DropDown)
      object.items = design.text;
    else
      object.text = design.text;
  }
  book.setObjValue(LB_V1_Spot, 2);
  for (int test = 0; test < 8; ++test) {
    // Object positions count cells from 0 while rows count from 1, hence the - 1. Test 7 is in row
    // 15, so its box spans 14.1 to 14.9 vertically and 4.1 to 4.5 horizontally, inside the Include
    // cell.
    const double top = TestRow(test / 2, test % 2) - 1;
    auto& box = book.object(
        book.objCreate(ObjectKind::CheckBox, {ColInclude - 1 + 0.1, top + 0.1, ColInclude - 1 + 0.5, top + 0.9}));
    box.name = kIncludeNames[test];
  }
}

}  // namespace setup
