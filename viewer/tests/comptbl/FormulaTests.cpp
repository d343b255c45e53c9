/*
 * Pins the exact text of the cell addresses and worksheet formulas built from row and column
 * numbers, blanks included, so a change of spacing alone fails.
 */
#include <gtest/gtest.h>

#include "Formulas.h"

namespace viewer::comptbl {
namespace {

TEST(Formulas, AddressesAreOneLetterAndTheRow) {
  EXPECT_EQ(CellAddr(12, 8), "H12");
  EXPECT_EQ(CellAddr(2, 1), "A2");
  EXPECT_EQ(CellAddr(2, 26), "Z2");
  EXPECT_EQ(celladdrAbs(12, 8), "$H$12");
  // Past Z the next character follows; the table uses columns 1 to 26 only.
  EXPECT_EQ(CellAddr(3, 27), "[3");
}

TEST(Formulas, WorkedExamplesKeepTheirBlanks) {
  // Columns 8, 13 and 22 become H, M and V. The other three, 17, 19 and 20, leave no trace in this
  // form of the formula.
  EXPECT_EQ(GenerateNormAreaFormula(2, 8, 17, 22, 19, 20, 13), "H2/M2/V2");
  EXPECT_EQ(GenerateSenFormula(2, 26, 16, 7, 21), "Z2*((P2-G2)/(P2- 284.6))^U2");
  EXPECT_EQ(GenerateUnscannedNormAreaFormula(2, 8, 13, 22, 7, 5, 21),
            "H2/V2/(M2*((1486.6-(G2+E2))/(1486.6-285))^U2 ) ");
  EXPECT_EQ(ScannedNormAreaFormula(2, 8, 13, 17, 18, 19, 20, 7, 5, 21),
            "H2*Q2/R2/S2/T2/(M2*((1486.6-(G2+E2))/(1486.6-285))^U2 ) ");
  EXPECT_EQ(generateAtomPctFormula(2, 9, "NormAreas"), "100*I2/SUM(NormAreas)");
  EXPECT_EQ(generateGrpPctFormula(3, 8, "Comp1"), "100*H3/SUM(Comp1)");
}

}  // namespace
}  // namespace viewer::comptbl
