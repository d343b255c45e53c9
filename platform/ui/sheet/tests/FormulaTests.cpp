/*
 * Checks how formulas are parsed, written back, moved and evaluated, and that results follow edits
 * across cells and sheets. The AreasSheet fixture fills two rows with inputs and formulas that
 * build on one another, and works out the expected values separately in C++. Smaller cases go
 * through evaluated(), which puts one formula into a throwaway book. Bad formula text throws when
 * it is set, whereas a failed calculation gives an error value in the cell.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sheet/Book.h"

namespace sheet {
namespace {

// Two area rows of the composition table's Areas sheet: inputs and the live formulas.
class AreasSheet : public ::testing::Test {
 protected:
  // The order of the fields is that of the values in kRows. In the sheet they go to columns E
  // (shift), G (be plus shift), H (area), P to V (src to accum) and Z (cross).
  struct Area {
    double shift, be, area, src, dbe, dwell, width, scans, exponent, accum, cross;
  };
  static constexpr Area kRows[] = {{0.3, 284.9, 12000, 1486.6, 0.1, 50, 2.5, 4, 0.6, 0.2, 1.0},
                                   {0.3, 531.7, 30000, 1486.6, 0.1, 50, 2.5, 4, 0.6, 0.2, 2.93}};

  AreasSheet() {
    book.setNumSheets(3);
    book.setSheetName(1, "Areas");
    book.setSheetName(2, "Peaks");
    book.setSheetName(3, "Composition");
    for (int i = 0; i < 2; ++i) {
      int r = i + 2;
      const Area& a = kRows[i];
      book.setNumberRC(r, 5, a.shift);
      book.setNumberRC(r, 7, a.be + a.shift);
      book.setNumberRC(r, 8, a.area);
      book.setFormulaRC(r, 9, "H" + std::to_string(r) + "/M" + std::to_string(r) + "/V" + std::to_string(r));
      book.setFormulaRC(r, 13,
                        "Z" + std::to_string(r) + "*((P" + std::to_string(r) + "-G" + std::to_string(r) + ")/(P" +
                            std::to_string(r) + "- 284.6))^U" + std::to_string(r));
      book.setFormulaRC(r, 14, "100*H" + std::to_string(r) + "/SUM(Areas)");
      book.setFormulaRC(r, 15, "100*I" + std::to_string(r) + "/SUM(NormAreas)");
      book.setNumberRC(r, 16, a.src);
      book.setNumberRC(r, 17, a.dbe);
      book.setNumberRC(r, 18, a.dwell);
      book.setNumberRC(r, 19, a.width);
      book.setNumberRC(r, 20, a.scans);
      book.setNumberRC(r, 21, a.exponent);
      book.setNumberRC(r, 22, a.accum);
      book.setNumberRC(r, 26, a.cross);
    }
    // The heading lies inside the range of "Areas", which starts at row 1; SUM passes over text in
    // a range.
    book.setTextRC(1, 8, "Area");
    // Both names are tied to sheet 1, which is still active, and reach down to the last possible
    // row, so rows added later count too.
    book.setDefinedName("NormAreas", "$I$1:$I$" + std::to_string(book.maxRow()));
    book.setDefinedName("Areas", "$H$1:$H$" + std::to_string(book.maxRow()));
  }

  // Repeats the formula of column M in C++. For the first row be is 284.9 + 0.3 = 285.2, so the
  // ratio is 1201.4 / 1202 and the result about 0.9997; normArea then gives about 60018.
  static double sensitivity(const Area& a) {
    double be = a.be + a.shift;
    return a.cross * std::pow((a.src - be) / (a.src - 284.6), a.exponent);
  }
  static double normArea(const Area& a) { return a.area / sensitivity(a) / a.accum; }

  Book book;
};

TEST_F(AreasSheet, FormulasReadBackAsWrittenAndGiveTheirValues) {
  const Area& a = kRows[0];
  // Column G already includes the shift. The formulas with G2+E2 add it once more, 285.2 + 0.3 =
  // 285.5, so their expected values use be + a.shift.
  const double be = a.be + a.shift;
  const double normSum = normArea(kRows[0]) + normArea(kRows[1]);
  struct Case {
    const char* formula;
    double expected;
  } cases[] = {
      {"H2/M2/V2", normArea(a)},
      {"Z2*((P2-G2)/(P2- 284.6))^U2", sensitivity(a)},
      {"H2*Q2/R2/S2/T2/(M2*((1486.6-(G2+E2))/(1486.6-285))^U2 )",
       a.area * a.dbe / a.dwell / a.width / a.scans /
           (sensitivity(a) * std::pow((1486.6 - (be + a.shift)) / (1486.6 - 285), a.exponent))},
      {"H2/V2/(M2*((1486.6-(G2+E2))/(1486.6-285))^U2 )",
       a.area / a.accum / (sensitivity(a) * std::pow((1486.6 - (be + a.shift)) / (1486.6 - 285), a.exponent))},
      {"100*H2/SUM(Areas)", 100 * a.area / (kRows[0].area + kRows[1].area)},
      {"100*I2/SUM(NormAreas)", 100 * normArea(a) / normSum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    // Column 30 lies outside the columns the fixture fills, so no input is overwritten. The text
    // must read back with its blanks, as in "^U2 )".
    book.setFormulaRC(2, 30, c.formula);
    EXPECT_EQ(book.formulaRC(2, 30), c.formula);
    EXPECT_NEAR(book.numberRC(2, 30), c.expected, std::abs(c.expected) * 1e-12);
  }
}

TEST_F(AreasSheet, AtomicPercentsOfTheIncludedAreasAddUpToAHundred) {
  EXPECT_NEAR(book.numberRC(2, 15) + book.numberRC(3, 15), 100.0, 1e-9);
}

// The typed text has to become a number and reach N2 through the sum: the share goes from 12000 /
// 42000, about 28.6 percent, to 24000 / 54000, about 44.4.
TEST_F(AreasSheet, AnEditOfTheAreaRecalculatesGroupAndAtomPercent) {
  double group = book.numberRC(2, 14), atom = book.numberRC(2, 15);
  book.setActiveCell(2, 8);
  ASSERT_TRUE(book.endEdit("24000"));
  EXPECT_DOUBLE_EQ(book.numberRC(2, 14), 100.0 * 24000 / (24000 + kRows[1].area));
  EXPECT_GT(book.numberRC(2, 15), atom);
  EXPECT_NE(book.numberRC(2, 14), group);
}

// The text replaces the formula in M2, and I2 must divide by it as by a number. to_string keeps
// six decimals, hence the wider tolerance.
TEST_F(AreasSheet, NumericTextIsReadAsItsNumber) {
  double before = book.numberRC(2, 9);
  book.setTextRC(2, 13, std::to_string(sensitivity(kRows[0])));
  EXPECT_EQ(book.cellType(2, 13), CellType::Text);
  EXPECT_NEAR(book.numberRC(2, 9), before, before * 1e-6);
}

// The zero in V3 breaks I3 only where it is read: I2 uses its own row, and N3 reads column H, not
// I.
TEST_F(AreasSheet, ADivisionByZeroStaysInItsCell) {
  book.setNumberRC(3, 22, 0);
  EXPECT_EQ(book.formattedTextRC(3, 9), "#DIV/0!");
  EXPECT_EQ(book.cellType(3, 9), CellType::Error);
  EXPECT_EQ(book.cellType(2, 9), CellType::Number);
  EXPECT_EQ(book.cellType(3, 14), CellType::Number);
}

// Column X holds 2 and 1, so the rows change places and the further keys are not needed. The
// formula that was H3/M3/V3 now reads H2/M2/V2 and keeps its value, while the name in SUM(Areas)
// stays as it is.
TEST_F(AreasSheet, SortMovesRelativeReferencesWithTheirRows) {
  book.setNumberRC(2, 24, 2);
  book.setNumberRC(3, 24, 1);
  double secondNorm = book.numberRC(3, 9);
  book.sort({2, 1, 3, 26}, true, {24, 7, 15});
  EXPECT_EQ(book.formulaRC(2, 9), "H2/M2/V2");
  EXPECT_EQ(book.formulaRC(2, 14), "100*H2/SUM(Areas)");
  EXPECT_DOUBLE_EQ(book.numberRC(2, 8), kRows[1].area);
  EXPECT_DOUBLE_EQ(book.numberRC(2, 9), secondNorm);
}

// A1:A3 hold 10, 20 and 30 and A4 holds text. The formula sits in B5, outside column A, so a case
// that reads these cells cannot refer to itself.
Value evaluated(const std::string& formula) {
  Book book;
  book.setNumberRC(1, 1, 10);
  book.setNumberRC(2, 1, 20);
  book.setNumberRC(3, 1, 30);
  book.setTextRC(4, 1, "text");
  book.setFormulaRC(5, 2, formula);
  return book.valueRC(5, 2);
}

// Powers associate to the left, so 2^3^2 is 8^2 = 64, and the minus sign binds tighter than the
// power, so -2^2 is 4. Joining with & comes after adding: 1+2&3 is "33". Text compares without
// regard to case and ranks above numbers, and an empty cell equals 0. In SUM a text argument
// counts as its number but text in a range is skipped: 10 + 5 + 60 = 75. An IF with no third
// argument gives FALSE when its condition fails.
TEST(FormulaPrecedence, OperatorsBindAsInSpreadsheetsAndAssociateLeft) {
  struct Case {
    const char* formula;
    Value expected;
  } cases[] = {
      {"8/4/2", Value::of(1)},
      {"SUM(A1:A3)/2/2", Value::of(15)},
      {"2^3^2", Value::of(64)},
      {"10-4-3", Value::of(3)},
      {"-2^2", Value::of(4)},
      {"2+3*4", Value::of(14)},
      {"(2+3)*4", Value::of(20)},
      {"2*-A1", Value::of(-20)},
      {"1+2&3", Value::of(std::string("33"))},
      {"\"a\"\"b\"&A1", Value::of(std::string("a\"b10"))},
      {"1+2=3", Value::boolean(true)},
      {"A1<>10", Value::boolean(false)},
      {"\"abc\"=\"ABC\"", Value::boolean(true)},
      {"A4>A1", Value::boolean(true)},
      {"A9=0", Value::boolean(true)},
      {"IF(A1>5,\"big\",\"small\")", Value::of(std::string("big"))},
      {"IF(A1>50,1)", Value::boolean(false)},
      {"SUM(A1,\"5\",A1:A4)", Value::of(75)},
      {"A4+1", Value::error(errors::value)},
      {"1/0", Value::error(errors::divideByZero)},
      {"SUM(A1)/(A1-A1)+1", Value::error(errors::divideByZero)},
      {"Nowhere*2", Value::error(errors::name)},
      {"MEDIAN(A1:A3)", Value::error(errors::name)},
      {"Other!A1", Value::error(errors::reference)},
      {"A1:A3", Value::error(errors::value)},
      {"10^400", Value::error(errors::number)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula);
    EXPECT_EQ(evaluated(c.formula), c.expected);
  }
}

// The text is parsed before the cell is touched, so the 5 survives each refusal.
TEST(FormulaText, TextThatIsNoFormulaIsRefusedAndTheCellKept) {
  Book book;
  book.setNumberRC(1, 1, 5);
  for (const char* bad : {"", "1+", "(1+2", "SUM(1,", "\"open", "1 2", "A1)", "#BAD!", "'Sheet!A1", "%"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(book.setFormulaRC(1, 1, bad), BookError);
    EXPECT_EQ(book.numberRC(1, 1), 5);
  }
  // Well formed, but nested too deeply: the parser limits the depth of parentheses.
  EXPECT_THROW(book.setFormulaRC(1, 1, std::string(200, '(') + "1" + std::string(200, ')')), BookError);
}

TEST(FormulaText, ALeadingEqualsSignIsDropped) {
  Book book;
  book.setFormulaRC(1, 1, "=1+ 1");
  EXPECT_EQ(book.formulaRC(1, 1), "1+ 1");
  EXPECT_EQ(book.numberRC(1, 1), 2);
}

TEST(FormulaText, BlanksAreKeptThroughMovesAndErrorConstantsWrittenInUpperCase) {
  Formula f = Formula::parse(" \tA1 +#div/0! & \"x\"\"y\" + 'My Sheet'!b2 ");
  EXPECT_EQ(f.text(), " \tA1 +#DIV/0! & \"x\"\"y\" + 'My Sheet'!b2 ");
  // The two moves add up to two rows down and one column right, so A1 becomes B3 and b2 becomes
  // C4. A reference keeps its lower case until it is moved and has to be written anew.
  EXPECT_EQ(f.moved(1, 1).moved(1, 0).text(), " \tB3 +#DIV/0! & \"x\"\"y\" + 'My Sheet'!C4 ");
}

// The names point to sheet 2 but are used from sheet 1, once in lower case. A sheet name with a
// blank needs its apostrophes.
TEST(FormulaReferences, SheetsAndNamesAreFoundWithAndWithoutQuotes) {
  Book book;
  book.setNumSheets(2);
  book.setSheetName(2, "Spectrum Data");
  book.setSheet(2);
  book.setTextRC(5, 4, "Run 7");
  book.setDefinedName("ExperimentName", "'Spectrum Data'!$D$5");
  book.setDefinedName("ExperimentName_2", "'Spectrum Data'!$D$5");
  book.setSheet(1);
  book.setFormulaRC(1, 1, "'Spectrum Data'!D5&\" / \"&ExperimentName_2");
  EXPECT_EQ(book.textRC(1, 1), "Run 7 / Run 7");
  book.setFormulaRC(1, 2, "experimentname");
  EXPECT_EQ(book.textRC(1, 2), "Run 7");
}

// A1 and B1 read each other, so evaluation has to notice the circle; both cells give an error,
// whichever is asked first.
TEST(FormulaReferences, CircularReferencesGiveAnErrorInsteadOfHanging) {
  Book book;
  book.setFormulaRC(1, 1, "B1+1");
  book.setFormulaRC(1, 2, "A1+1");
  EXPECT_TRUE(book.valueRC(1, 1).isError());
  EXPECT_TRUE(book.valueRC(1, 2).isError());
}

// The first argument moves rows and the second columns, and a part marked with $ stays. Five rows
// up, H2 would be in row -3 and becomes #REF!, but H$2 survives. A range that leaves the sheet
// becomes a single #REF!.
TEST(FormulaReferences, MovedFormulasShiftOnlyRelativeParts) {
  Formula f = Formula::parse("H2 * $H$1 + H$2 + $H2 + SUM(A2:B3)");
  EXPECT_EQ(f.moved(3, 1).text(), "I5 * $H$1 + I$2 + $H5 + SUM(B5:C6)");
  EXPECT_EQ(f.moved(-5, 0).text(), "#REF! * $H$1 + H$2 + #REF! + SUM(#REF!)");
}

// An edit on sheet 1 reaches every formula that reads it, through other sheets and names too,
// while the sheets are recalculated one by one.
TEST(FormulaReferences, AnEditReachesEveryFormulaThatReadsTheEditedSheet) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> formulas;  // sheet, formula in A1
    double expected;                                    // in A1 of the last sheet listed, after A2 of sheet 1 is 5
  } cases[] = {
      {"a reference by sheet name", {{2, "Sheet1!A2*2"}}, 10},
      {"a name defined on sheet 1", {{2, "SUM(Edited)+1"}}, 6},
      {"a chain of sheets", {{2, "Sheet1!A2+1"}, {3, "Sheet2!A1*10"}}, 60},
      {"a branch taken after the edit", {{3, "Sheet1!A2"}, {2, "IF(Sheet3!A1>2,Sheet1!A2*3,0)"}}, 15},
      {"a formula on the edited sheet", {{1, "A2-1"}}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Book book;
    book.setNumSheets(3);
    book.setDefinedName("Edited", "Sheet1!$A$2");
    for (const auto& [sheet, formula] : c.formulas) {
      book.setSheet(sheet);
      book.setFormulaRC(1, 1, formula);
    }
    int last = c.formulas.back().first;
    // Results are settled while A2 is still empty, so the edit must make them stale. In the branch
    // case the IF has so far taken its 0 and never reached its own reference to sheet 1; after the
    // edit it gives 5 * 3 = 15.
    book.recalculate();
    book.setSheet(1);
    book.setNumberRC(2, 1, 5);
    // valueAt counts sheets from zero, hence last - 1, but rows and columns from one.
    EXPECT_EQ(book.valueAt(last - 1, 1, 1), Value::of(c.expected));
  }
}

// Quotes are needed where the bare name would read as something else: a cell (A1), a number (2020)
// or a subtraction (Data-1). An apostrophe within the name is doubled.
TEST(SheetNames, NamesQuoteWhenTheyNeedItAndParseBack) {
  struct Case {
    const char* name;
    const char* written;
  } cases[] = {{"Areas", "Areas!$D$3"},        {"Spectrum Data", "'Spectrum Data'!$D$3"},
               {"O'Brien", "'O''Brien'!$D$3"}, {"A1", "'A1'!$D$3"},
               {"2020", "'2020'!$D$3"},        {"Data-1", "'Data-1'!$D$3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both corners are row 3, column 4 with row and column fixed, which is the single cell $D$3.
    Reference r{c.name, {3, 4, true, true}, {3, 4, true, true}, false};
    EXPECT_EQ(referenceText(r), c.written);
    auto back = parseReference(c.written);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);
  }
  // An unquoted name with a blank and an empty quoted name are no references; parseReference then
  // returns an empty result and does not throw.
  EXPECT_FALSE(parseReference("Spectrum Data!$D$3"));
  EXPECT_FALSE(parseReference("''!A1"));
}

}  // namespace
}  // namespace sheet
