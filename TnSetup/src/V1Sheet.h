#pragma once
// The sheet of the V1 Curves page: the eight test rows (RES 1 to RES 4, each at a low and a
// high binding energy), the line table and the page's buttons, list and check boxes.
#include "sheet/Book.h"

namespace setup {

enum V1SheetObject {
  LB_V1_Spot = 1,
  BT_Run,
  BT_Calculate,
  BT_Update,
  CB_V1_R1LBE,  // Include boxes from here, RES 1 low to RES 4 high
  CB_V1_R4HBE = CB_V1_R1LBE + 7,
};

enum V1SheetColumn {
  ColRes = 2,
  ColReview = 4,
  ColInclude,
  ColTestBE,
  ColV1Start,
  ColV1End,
  ColV1Step,
  ColTimePerStep,
  ColV1Max,
  ColVrMax
};
enum V1LineColumn { ColNewSlope = 7, ColNewIntercept, ColStoredSlope, ColStoredIntercept };

// Test (res 0..3, range 0 low or 1 high) and its row; line row of a resolution.
constexpr int TestRow(int res, int range) { return 5 + 3 * res + range; }
constexpr int LineRow(int res) { return 19 + res; }

// Labels and objects as stored with the page.
void DesignV1Sheet(sheet::Book& book);

}  // namespace setup
