#pragma once
// Where things lie on a sheet, in twips from the top-left corner of cell A1. Hidden columns
// and rows take no room.
#include "sheet/Sheet.h"

namespace sheet {

struct TwipsRect {
  double left = 0, top = 0, right = 0, bottom = 0;
};

int columnTwips(const Sheet& sheet, int col);
int rowTwips(const Sheet& sheet, int row);
// A fractional 0-based coordinate (whole columns plus a share of the next) and back.
double xToTwips(const Sheet& sheet, double x);
double yToTwips(const Sheet& sheet, double y);
double twipsToX(const Sheet& sheet, double twips);
double twipsToY(const Sheet& sheet, double twips);

TwipsRect positionTwips(const Sheet& sheet, const ObjectPosition& position);
ObjectPosition positionOfTwips(const Sheet& sheet, const TwipsRect& rect);
TwipsRect rangeTwips(const Sheet& sheet, const Range& range);

}  // namespace sheet
