#pragma once
// The texts of the composition table's live formulas, without the leading "=". Columns are
// 1-based and written as one letter, so 1 to 26.
#include <string>

namespace viewer::comptbl {

std::string CellAddr(int row, int col);
std::string celladdrAbs(int row, int col);

// Area over sensitivity over acquisition time.
std::string GenerateNormAreaFormula(int row, int colArea, int colDbe, int colDwell, int colDetWidth, int colNScans,
                                    int colsen);
// The cross-section scaled to the line's kinetic energy.
std::string GenerateSenFormula(int row, int colCrossSec, int colSrcEnergy, int coladjbe, int colexp);
std::string ScannedNormAreaFormula(int row, int colArea, int colScofield, int colDbe, int colDwell, int colDetWidth,
                                   int colNScans, int colBe, int colShift, int colexp);
std::string GenerateUnscannedNormAreaFormula(int row, int colArea, int colScofield, int colAccumTime, int colBe,
                                             int colShift, int colexp);
// 100 times the cell over the sum of a name or range.
std::string generateAtomPctFormula(int row, int colNormArea, const std::string& refNormAreaCol);
std::string generateGrpPctFormula(int row, int colNormArea, const std::string& refNormAreaCol);

}  // namespace viewer::comptbl
