/*
 * Checks the rules by which the Areas sheet (1) and the Composition sheet (3) derive their cells
 * from an area, its properties and its spectrum. The fixture measures one area and makes the
 * spectrum current; tests then set the identity, shift or source energy and call show() or a table
 * method before reading the cells. Expected numbers are worked out again here from the area's own
 * values. Changes made to the area after a redraw need another one before they are read.
 */
#include <cmath>

#include "ComptblTest.h"

namespace viewer::comptbl::test {
namespace {

// One area of a spectrum with a shift, and a fitted peak beside it, as the rules below need.
class SheetRulesTest : public ComptblTest {
 protected:
  SheetRulesTest() : spectrum(makeDataset(viewer.doc.get(), 280, 2600)) {
    area = measureArea(spectrum.get(), 2580, 2550, 2520);
    viewer.current = spectrum;
  }
  // The part of atomId after the colon is the reference energy, 284.6 in "6:284.6". The factor of
  // 1.0 leaves the sensitivity equal to its energy term alone.
  void identify(IPeak* peak, const std::string& chemicalId, const std::string& atomId) {
    callMethod(getProperty(peak, "Properties").pdispVal, "Add", {Variant("AtomID"), Variant(atomId)});
    COM_CHECK(peak->put_ChemicalID(com::Bstr(chemicalId)));
    COM_CHECK(peak->put_IsIncluded(VARIANT_TRUE));
    COM_CHECK(peak->put_SensitivityFactor(1.0));
  }
  double be(IPeak* peak) {
    double value = 0;
    COM_CHECK(peak->get_Be(&value));
    return value;
  }

  com::ComPtr<ISpectrumDataset> spectrum;
  com::ComPtr<IPeak> area;
};

TEST_F(SheetRulesTest, ChemicalIdentityShowsTheTableLabelOrTheNameAsWritten) {
  struct Case {
    std::string chemicalId;
    std::string shown;
  };
  // A numeric id is looked up and shown by its label, with 0 as a valid id; a number that has no
  // entry gives a blank. Text that is not a number is shown unchanged.
  for (const Case& each :
       {Case{"", ""}, Case{"69", "C 1s"}, Case{"0", "At 4d3"}, Case{"C 1s", "C 1s"}, Case{"99999", ""}}) {
    COM_CHECK(area->put_ChemicalID(com::Bstr(each.chemicalId)));
    show();
    EXPECT_EQ(text(1, 2, 23), each.shown) << each.chemicalId;
  }
}

TEST_F(SheetRulesTest, ChemicalShiftAgainstTheReferenceLine) {
  identify(area.get(), "69", "6:284.6");
  COM_CHECK(spectrum->put_BEShift(0.2));
  show();
  EXPECT_EQ(text(1, 2, 6), "") << "no chart object draws the area";
  DispatchDouble* drawing = nullptr;
  auto drawingRef = DispatchDouble::make(drawing);
  drawing->member("Spec", [&](auto&, WORD) { return Variant(static_cast<IDispatch*>(spectrum.get())); });
  // The shift is worked out once the area has a drawing that can name its spectrum; until then the
  // cell is blank, as checked above.
  COM_CHECK(area->put_ObjectRef(drawingRef.get()));
  auto properties = getProperty(area.get(), "Properties");
  // A real reference gives energy plus 0.2 minus 284.6. References of -1 and 0 both show 0, while
  // a missing one leaves the cell blank.
  for (const auto& [atom, shown] :
       {std::pair{"6:284.6", ""}, std::pair{"6:-1", "0"}, std::pair{"6:0", "0"}, std::pair{"", ""}}) {
    callMethod(properties.pdispVal, "Remove", {Variant("AtomID")});
    callMethod(properties.pdispVal, "Add", {Variant("AtomID"), Variant(atom)});
    show();
    if (std::string(atom) == "6:284.6")
      EXPECT_NEAR(number(1, 2, 6), be(area.get()) + 0.2 - 284.6, 1e-9);
    else
      EXPECT_EQ(text(1, 2, 6), shown) << atom;
  }
  // The area belongs to the fixture and outlives the local drawing, so the link is cut while the
  // drawing still exists.
  COM_CHECK(area->put_ObjectRef(nullptr));
}

TEST_F(SheetRulesTest, CompositionMarksAMinusOneReferenceAsText) {
  identify(area.get(), "69", "6:-1");
  show();
  auto& b = object().book();
  b.setSheet(3);
  // The text would read 0 for a number as well, so the cell type is what tells the two apart.
  EXPECT_EQ(b.cellType(2, 6), sheet::CellType::Text);
  EXPECT_EQ(text(3, 2, 6), "0");
}

TEST_F(SheetRulesTest, WithoutSourceEnergyTheAreasOwnServes) {
  identify(area.get(), "69", "6:284.6");
  callMethod(getProperty(spectrum.get(), "Properties").pdispVal, "Remove", {Variant("SrcEnergy")});
  COM_CHECK(area->put_SrcEnergy(1253.6));
  show();
  EXPECT_EQ(number(1, 2, 16), 1253.6);
  EXPECT_EQ(number(3, 2, 16), 1253.6);
  // With a factor of 1.0 the sensitivity is the energy ratio to the power 0.6. The lower part is
  // 1253.6 - 284.6 = 969, so falling back to another source energy would show at once.
  const double expected = std::pow((1253.6 - be(area.get())) / (1253.6 - 284.6), 0.6);
  EXPECT_NEAR(number(3, 2, 13), expected, 1e-12);
}

TEST_F(SheetRulesTest, SensitivityAtTheReferenceEnergyIsTheCrossSection) {
  identify(area.get(), "69", "6:284.6");
  // This shift brings the corrected energy to exactly 284.6. The ratio becomes 1, and 1 to any
  // exponent leaves the factor of 1.0.
  COM_CHECK(spectrum->put_BEShift(284.6 - be(area.get())));
  show();
  EXPECT_EQ(formatted(3, 2, 13), "1.00");
  EXPECT_EQ(formatted(1, 2, 13), "1.00");
}

TEST_F(SheetRulesTest, RecalculationCountsTheShiftOnce) {
  identify(area.get(), "69", "6:284.6");
  COM_CHECK(spectrum->put_BEShift(1.5));
  show();
  callMethod(tableDispatch(), "RecalAreas");
  // G2 is the energy as measured and Y2 the shift, so their sum must equal the corrected energy
  // below. If G2 already held the shift, 1.5 would enter twice.
  EXPECT_EQ(formula(1, 2, 9), "H2*Q2/R2/S2/T2/(M2*((1486.6-(G2+Y2))/(1486.6-285))^U2 ) ");
  double area_ = 0, exponent = 0;
  COM_CHECK(area->get_Area(&area_));
  COM_CHECK(area->get_SensFactorExp(&exponent));
  const double corrected = be(area.get()) + 1.5;
  const double sensitivity = std::pow((1486.6 - corrected) / (1486.6 - 284.6), exponent);
  // The divisors follow the formula's Q2/R2/S2/T2: 0.1 / 100 / 2.5 / 10 = 0.00004. Two references
  // are in play: 284.6 inside the sensitivity and 285 in the formula's own ratio.
  const double expected =
      area_ * 0.1 / 100 / 2.5 / 10 / (sensitivity * std::pow((1486.6 - corrected) / (1486.6 - 285), exponent));
  EXPECT_NEAR(number(1, 2, 9), expected, 1e-9 * std::abs(expected));
  COM_CHECK(spectrum->put_IsScanned(VARIANT_FALSE));
  callMethod(tableDispatch(), "RecalAreas");
  EXPECT_EQ(formula(1, 2, 9), "H2/V2/(M2*((1486.6-(G2+Y2))/(1486.6-285))^U2 ) ");
}

TEST_F(SheetRulesTest, ResortNumbersTheRowsAgain) {
  auto second = measureArea(spectrum.get(), 110, 80, 50);
  // The group ids run against the order of measuring, so a sort that did nothing would leave the
  // first area in row 2.
  COM_CHECK(second->put_PeakGroupID(0));
  COM_CHECK(area->put_PeakGroupID(1));
  show();
  callMethod(tableDispatch(), "ResortAreas");
  LONG row = 0;
  COM_CHECK(second->get_SpreadsheetRow(&row));
  EXPECT_EQ(row, 2);
  COM_CHECK(area->get_SpreadsheetRow(&row));
  EXPECT_EQ(row, 3);
  EXPECT_EQ(text(1, 2, 24), "0");
}

TEST_F(SheetRulesTest, BoundariesColourTheLineCells) {
  identify(area.get(), "69", "6:284.6");
  auto oxygen = measureArea(spectrum.get(), 110, 80, 50);
  // The oxygen area is given the carbon line on purpose: its energy lies outside that line's
  // window, so its cell must change colour while the carbon cell stays white.
  identify(oxygen.get(), "69", "6:284.6");
  show();
  callMethod(tableDispatch(), "CheckChemIDBoundries");
  auto& b = object().book();
  EXPECT_EQ(b.sheet(), 1);
  EXPECT_EQ(b.cellFormat(2, 23).fill.foreground, 0xFFFFFFu) << "carbon lies in the C 1s window";
  EXPECT_EQ(b.cellFormat(3, 23).fill.foreground, 255u);
}

}  // namespace
}  // namespace viewer::comptbl::test
