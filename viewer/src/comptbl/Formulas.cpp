/*
 * Builds formula texts by joining cell addresses with operators; nothing is calculated here, the
 * book does that from the cells. CellAddr supplies the relative addresses of the other builders,
 * and the two forms with a built-in source energy share kineticCrossSection.
 */
#include "Formulas.h"

namespace viewer::comptbl {
namespace {

// The energy-corrected cross-section of the two energy-dependent forms, with its closing blank.
std::string kineticCrossSection(int row, int colScofield, int colBe, int colShift, int colexp) {
  // The outer brackets matter because both callers put this text after a "/", which must divide by
  // the whole product. The power binds before the "*", so it raises only the energy ratio. Row 5
  // with columns 3, 4, 5 and 6 gives "(C5*((1486.6-(D5+E5))/(1486.6-285))^F5 ) ".
  return "(" + CellAddr(row, colScofield) + "*((1486.6-(" + CellAddr(row, colBe) + "+" + CellAddr(row, colShift) +
         "))/(1486.6-285))^" + CellAddr(row, colexp) + " ) ";
}

}  // namespace

std::string CellAddr(int row, int col) {
  // Row 5, column 8 gives "H5". The column is not checked, and 27 would already give a character
  // past "Z".
  return std::string(1, static_cast<char>('A' + col - 1)) + std::to_string(row);
}

std::string celladdrAbs(int row, int col) {
  return "$" + std::string(1, static_cast<char>('A' + col - 1)) + "$" + std::to_string(row);
}

std::string GenerateNormAreaFormula(int row, int colArea, int, int colDwell, int, int, int colsen) {
  // Only three of the columns are used. The Peaks sheet passes its acquisition time, column 22, as
  // colDwell, so its row 2 reads "H2/M2/V2".
  return CellAddr(row, colArea) + "/" + CellAddr(row, colsen) + "/" + CellAddr(row, colDwell);
}

std::string GenerateSenFormula(int row, int colCrossSec, int colSrcEnergy, int coladjbe, int colexp) {
  const std::string source = CellAddr(row, colSrcEnergy);
  // With 284.6 in the coladjbe cell the ratio is 1 and the result is the plain cross-section.
  return CellAddr(row, colCrossSec) + "*((" + source + "-" + CellAddr(row, coladjbe) + ")/(" + source + "- 284.6))^" +
         CellAddr(row, colexp);
}

std::string ScannedNormAreaFormula(int row, int colArea, int colScofield, int colDbe, int colDwell, int colDetWidth,
                                   int colNScans, int colBe, int colShift, int colexp) {
  // Multiplying by DBe and dividing by the other three equals dividing by DetWidth / DBe x dwell x
  // scans.
  return CellAddr(row, colArea) + "*" + CellAddr(row, colDbe) + "/" + CellAddr(row, colDwell) + "/" +
         CellAddr(row, colDetWidth) + "/" + CellAddr(row, colNScans) + "/" +
         kineticCrossSection(row, colScofield, colBe, colShift, colexp);
}

std::string GenerateUnscannedNormAreaFormula(int row, int colArea, int colScofield, int colAccumTime, int colBe,
                                             int colShift, int colexp) {
  return CellAddr(row, colArea) + "/" + CellAddr(row, colAccumTime) + "/" +
         kineticCrossSection(row, colScofield, colBe, colShift, colexp);
}

std::string generateAtomPctFormula(int row, int colNormArea, const std::string& refNormAreaCol) {
  return "100*" + CellAddr(row, colNormArea) + "/SUM(" + refNormAreaCol + ")";
}

std::string generateGrpPctFormula(int row, int colNormArea, const std::string& refNormAreaCol) {
  // The text is the same; only the name passed narrows the sum. "Comp1" with row 3, column 8 gives
  // "100*H3/SUM(Comp1)".
  return generateAtomPctFormula(row, colNormArea, refNormAreaCol);
}

}  // namespace viewer::comptbl
