/*
 * Checks the composition table's layout, its formula generators, and its results against figures
 * worked out separately from two measured areas. The plain fixture serves the tests of layout,
 * formulas, refused input and object lifetime; TwoElementTest adds an oxygen and a carbon area and
 * shows them. Its tests compare sheet cells with byHand, or end an edit in the book and look at
 * both the area and the sheets that depend on it. Cells are read through helpers that also select
 * the sheet, and some later reads rely on that selection.
 */
#include <cmath>

#include "ComptblTest.h"
#include "ComptblWindow.h"
#include "sheet/Book.h"

namespace viewer::comptbl::test {
namespace {

const Line kCarbon{"C 1s", 69, 1.0, "6:284.6"};
const Line kOxygen{"O 1s", 440, 2.93, "8:532"};

double read(IPeak* peak, HRESULT (IPeak::*member)(double*)) {
  double value = 0;
  COM_CHECK((peak->*member)(&value));
  return value;
}

// Sensitivity, acquisition time and normalised area as the sheets' formulas mean them.
struct Expected {
  double sensitivity;
  double normalised;
};

Expected byHand(IPeak* area, double crossSection, double exponent, double seconds) {
  const double be = read(area, &IPeak::get_Be);
  const double sensitivity = crossSection * std::pow((1486.6 - be) / (1486.6 - 284.6), exponent);
  return {sensitivity, read(area, &IPeak::get_Area) / sensitivity / seconds};
}

TEST_F(ComptblTest, ProgramDatabaseLaysOutTheThreeSheets) {
  EXPECT_EQ(getProperty(tableDispatch(), "pagenum").toShort(), 1);
  auto b = book();
  EXPECT_EQ(getProperty(b.get(), "NumSheets").toLong(), 3);
  EXPECT_EQ(getProperty(b.get(), "SheetName", {Variant(1L)}).toString(), "Areas");
  EXPECT_EQ(getProperty(b.get(), "SheetName", {Variant(2L)}).toString(), "Peaks");
  EXPECT_EQ(getProperty(b.get(), "SheetName", {Variant(3L)}).toString(), "Composition");
  for (long sheet : {1L, 2L, 3L}) {
    // Also selects the sheet: MaxCol and ColHidden below name none and read the selected one.
    EXPECT_EQ(text(sheet, 1, 3), "XPSLine");
    EXPECT_EQ(text(sheet, 1, 26), "CrossSec");
    EXPECT_EQ(getProperty(b.get(), "MaxCol").toLong(), 26);
    EXPECT_TRUE(getProperty(b.get(), "ColHidden", {Variant(1L)}).toBool()) << sheet;
    EXPECT_FALSE(getProperty(b.get(), "ColHidden", {Variant(3L)}).toBool()) << sheet;
  }
  // The loop left sheet 3 selected, so reading 2 from the book shows that setting pagenum moves
  // it.
  putProperty(tableDispatch(), "pagenum", Variant(short(2)));
  EXPECT_EQ(getProperty(b.get(), "Sheet").toLong(), 2);
}

// The Peaks sheet divides by the bare cross-section and counts every peak; the Composition sheet
// divides by the energy-adjusted sensitivity and counts the included peaks: the headings say which.
TEST_F(ComptblTest, TheHeadingsOfPeaksAndCompositionSayWhatTheirColumnsCompute) {
  struct Case {
    long sheet;
    int col;
    const char* heading;
  };
  for (const Case& c :
       {Case{1, 9, "NormArea"}, Case{1, 15, "Atom%"}, Case{2, 9, "NormArea/CrossSec"}, Case{2, 15, "Atom% of all"},
        Case{3, 9, "NormArea/AdjSens"}, Case{3, 13, "AdjSens"}, Case{3, 15, "Atom% of incl."}})
    EXPECT_EQ(text(c.sheet, 1, c.col), c.heading) << c.sheet << " " << c.col;
}

TEST_F(ComptblTest, GeneratorsAnswerLateBoundCallsWithReferences) {
  short row = 2, c8 = 8, c13 = 13, c17 = 17, c19 = 19, c20 = 20, c22 = 22, c26 = 26, c16 = 16, c7 = 7, c21 = 21, c5 = 5,
        c9 = 9;
  const auto call = [&](const char* name, std::initializer_list<Variant> args) {
    return callMethod(tableDispatch(), name, args).toString();
  };
  // Column numbers turn into letters: 8 is H, 13 is M and 22 is V, which with row 2 gives
  // H2/M2/V2. Columns 17, 19 and 20 are passed too but do not occur in this formula.
  EXPECT_EQ(call("GenerateNormAreaFormula",
                 {Variant(row), Variant(c8), Variant(c17), Variant(c22), Variant(c19), Variant(c20), Variant(c13)}),
            "H2/M2/V2");
  EXPECT_EQ(call("GenerateSenFormula", {Variant(row), Variant(c26), Variant(c16), Variant(c7), Variant(c21)}),
            "Z2*((P2-G2)/(P2- 284.6))^U2");
  EXPECT_EQ(call("GenerateUnscannedNormAreaFormula",
                 {Variant(row), Variant(c8), Variant(c13), Variant(c22), Variant(c7), Variant(c5), Variant(c21)}),
            "H2/V2/(M2*((1486.6-(G2+E2))/(1486.6-285))^U2 ) ");
  // The last argument is a range name and goes into SUM as it stands, not as a column.
  EXPECT_EQ(call("generateAtomPctFormula", {Variant(row), Variant(c9), Variant("NormAreas")}), "100*I2/SUM(NormAreas)");
  // The row comes first, then the column: 12 and 8 give H12.
  EXPECT_EQ(call("CellAddr", {Variant(12L), Variant(8L)}), "H12");
  EXPECT_EQ(call("celladdrAbs", {Variant(12L), Variant(8L)}), "$H$12");
  // By reference, as a script passes its variables.
  VARIANT r, col;
  r.vt = VT_I2, r.iVal = 3;
  col.vt = VT_I2, col.iVal = 4;
  EXPECT_EQ(call("CellAddr", {Variant::byRef(&r), Variant::byRef(&col)}), "D3");
}

class TwoElementTest : public ComptblTest {
 protected:
  // Oxygen is measured before carbon, so document order differs from the order by binding energy
  // and the tests can tell which one a sheet uses. The lines are assigned and the current spectrum
  // is set before show, which rebuilds the table from them.
  TwoElementTest() {
    spectrum = makeDataset(viewer.doc.get(), 280, 2600);
    oxygen = measureArea(spectrum.get(), 110, 80, 50);
    carbon = measureArea(spectrum.get(), 2580, 2550, 2520);
    assignLine(carbon.get(), kCarbon);
    assignLine(oxygen.get(), kOxygen);
    viewer.current = spectrum;
    show();
  }

  com::ComPtr<ISpectrumDataset> spectrum;
  com::ComPtr<IPeak> carbon, oxygen;
};

TEST_F(TwoElementTest, AreasAndCompositionEqualAHandCalculation) {
  // 2.5 / 0.1 is 25; times 1000 and divided by 1000 it stays 25, the time expected in column 22.
  constexpr double seconds = 2.5 / 0.1 * (100 * 10) / 1000.0;
  // Sorted by corrected binding energy: carbon first.
  ASSERT_EQ(text(1, 2, 3), "C 1s");
  ASSERT_EQ(text(1, 3, 3), "O 1s");
  // The Areas sheet is checked with the exponent each area reports, unlike the Composition sheet
  // below.
  const Expected c = byHand(carbon.get(), 1.0, read(carbon.get(), &IPeak::get_SensFactorExp), seconds);
  const Expected o = byHand(oxygen.get(), 2.93, read(oxygen.get(), &IPeak::get_SensFactorExp), seconds);
  EXPECT_NEAR(number(1, 2, 22), seconds, 1e-12);
  EXPECT_NEAR(number(1, 2, 13), c.sensitivity, 1e-9 * std::abs(c.sensitivity));
  EXPECT_NEAR(number(1, 3, 13), o.sensitivity, 1e-9 * std::abs(o.sensitivity));
  EXPECT_NEAR(number(1, 2, 9), c.normalised, 1e-9 * std::abs(c.normalised));
  EXPECT_NEAR(number(1, 3, 9), o.normalised, 1e-9 * std::abs(o.normalised));
  const double carbonPct = 100 * c.normalised / (c.normalised + o.normalised);
  EXPECT_NEAR(number(1, 2, 15), carbonPct, 1e-9 * std::abs(carbonPct));
  EXPECT_NEAR(number(1, 2, 15) + number(1, 3, 15), 100, 1e-9);
  EXPECT_EQ(text(1, 2, 23), "C 1s");
  EXPECT_EQ(text(1, 3, 26), "2.93");
  EXPECT_EQ(formula(1, 2, 9), "H2/M2/V2");
  EXPECT_EQ(formula(1, 2, 13), "Z2*((P2-G2)/(P2- 284.6))^U2");

  // The Composition sheet computes with the spectrum's exponent.
  const Expected cc = byHand(carbon.get(), 1.0, 0.6, seconds);
  const Expected oc = byHand(oxygen.get(), 2.93, 0.6, seconds);
  const double sum = cc.normalised + oc.normalised;
  // In document order: the oxygen area was measured first.
  EXPECT_EQ(text(3, 2, 3), "O 1s");
  EXPECT_NEAR(number(3, 2, 15), 100 * oc.normalised / sum, 1e-9 * 100);
  EXPECT_NEAR(number(3, 3, 15), 100 * cc.normalised / sum, 1e-9 * 100);
  EXPECT_EQ(text(3, 2, 14), "Grp %");
  EXPECT_EQ(formula(3, 2, 15), "100*I2/SUM(Composite)");
}

TEST_F(TwoElementTest, TypingYesExcludesAndBlanksTheDerivedCells) {
  auto& b = object().book();
  b.setSheet(1);
  b.setActiveCell(3, 2);
  // The edit is accepted, yet "yes" does not count as Y: the area becomes excluded and the cell
  // shows N.
  ASSERT_TRUE(b.endEdit("yes"));
  // Exclusion leaves the cross-section on the area; only its derived cells go blank.
  EXPECT_EQ(read(oxygen.get(), &IPeak::get_SensitivityFactor), 2.93);
  // Starts as true, so a getter that wrote nothing would fail the check below.
  VARIANT_BOOL included = VARIANT_TRUE;
  COM_CHECK(oxygen->get_IsIncluded(&included));
  EXPECT_EQ(included, VARIANT_FALSE);
  EXPECT_EQ(text(1, 3, 2), "N");
  for (long col : {9L, 13L, 15L}) EXPECT_EQ(text(1, 3, col), "") << col;
  EXPECT_NE(text(1, 3, 14), "");
  // Carbon alone remains in the sum and so takes the whole 100 percent. The Composition sheet
  // closes up as well, which leaves its row 3 empty.
  EXPECT_NEAR(number(1, 2, 15), 100, 1e-9);
  EXPECT_EQ(text(3, 3, 3), "");
}

}  // namespace
}  // namespace viewer::comptbl::test

namespace viewer::comptbl::test {
namespace {

TEST_F(ComptblTest, TheViewerLibraryReachesTheLastTableMade) {
  auto* peer = dynamic_cast<CompositionTablePeer*>(compositionTables().current());
  ASSERT_NE(peer, nullptr);
  peer->setPagenum(2);
  EXPECT_EQ(getProperty(tableDispatch(), "pagenum").toShort(), 2);
  auto viewerControl = makeViewer();
  peer->LinkViewer(viewerControl.get());
  EXPECT_EQ(getProperty(tableDispatch(), "cdoc").pdispVal, static_cast<IDispatch*>(viewerControl.get()));
  // A host may keep the book longer than the table.
  auto kept = book();
  table.reset();
  // Releasing the table also withdraws it as the current one, while the reference in kept holds
  // the book, which still answers with its cells.
  EXPECT_EQ(compositionTables().current(), nullptr);
  putProperty(kept.get(), "Sheet", Variant(1L));
  EXPECT_EQ(getProperty(kept.get(), "TextRC", {Variant(1L), Variant(3L)}).toString(), "XPSLine");
}

TEST_F(ComptblTest, ALayoutTableWithoutRowsIsRefused) {
  // The fixture's table was given the database before its layout rows go, so the refusal is tested
  // on a second table.
  database->Execute("DELETE FROM tblCompTblNames");
  auto other = com::createObject<IDispatch>("VornViewer.Comptbl");
  EXPECT_THROW(
      putProperty(other.get(), "programdb", Variant(static_cast<IDispatch*>(dao::automationOf(database).get()))),
      com::ComError);
  // A number instead of a database object is refused with the same kind of error.
  EXPECT_THROW(putProperty(other.get(), "programdb", Variant(3L)), com::ComError);
}

TEST_F(ComptblTest, PrinterSetUpGoesThroughTheDialogService) {
  // The answer is queued before the command runs; an empty queue afterwards proves that the
  // command asked for the dialog.
  dialogs.expectPrinterSetup(ui::PrintTarget{"Laser"});
  object().window()->ActiveBar1->band("MnuFile")->tool("printsetup")->trigger();
  EXPECT_EQ(dialogs.pending(), 0u);
}

}  // namespace
}  // namespace viewer::comptbl::test
