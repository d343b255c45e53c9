// The composition table beside a real viewer, driven as a user drives them: two areas marked
// with the mouse in area mode, measured by the element list and identified by its buttons.
#include <QPushButton>
#include <cmath>

#include "ModesTest.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "sheet/Book.h"

namespace viewer::test {
namespace {

constexpr double kLow = 280, kStep = 0.1;
// Both ends count: (540 - 280) / 0.1 is 2600 steps, hence 2601 points.
constexpr int kPoints = 2601;  // 280 to 540 eV
// Together with the step these give 2.5 / 0.1 * 100 * 10 / 1000 = 25 seconds, the time the areas
// are divided by.
constexpr double kDetWidth = 2.5, kDwellMs = 100, kScans = 10;

// C 1s at 285 eV and O 1s at 532 eV on a rising background, highest energy first.
double countsAt(double be) {
  // The background climbs from 2000 at 540 eV to 3040 at 280 eV. The tops are about 33020 counts
  // for carbon and 52032 for oxygen.
  return 2000 + 4 * (540 - be) + 30000 * std::exp(-std::pow((be - 285.0) / 0.8, 2)) +
         50000 * std::exp(-std::pow((be - 532.0) / 0.9, 2));
}

std::vector<LONG> twoElements() {
  std::vector<LONG> counts;
  // Index 0 is 280 + 0.1 * 2600 = 540 eV and the last index is 280 eV.
  for (int i = 0; i < kPoints; ++i) counts.push_back(std::lround(countsAt(kLow + kStep * (kPoints - 1 - i))));
  return counts;
}

// Sets up the table before the viewer gets its final state: program database first, then the
// connection to the control, then the spectrum with its acquisition values, and last the area mode
// that the drags depend on. laidOut() runs before pixel positions are used.
class UserCompositionTest : public ModesTest {
 protected:
  UserCompositionTest() {
    database_ = dao::DBEngine::instance().OpenDatabase((fs::programFolder() / "programdb.mdb").string());
    table_ = com::createObject<IDispatch>("VornViewer.Comptbl");
    putProperty(table_.get(), "programdb", Variant(static_cast<IDispatch*>(dao::automationOf(database_).get())));
    com::invokeByName(table_.get(), "cdoc", DISPATCH_PROPERTYPUTREF, {Variant(control())});
    spectrum = shown(twoElements(), kLow, kStep);
    for (auto [name, value] : {std::pair{"DwellMs", kDwellMs}, std::pair{"DetWidth", kDetWidth}})
      putProperty(spectrum.get(), name, Variant(value));
    putProperty(spectrum.get(), "NScans", Variant(LONG(kScans)));
    putProperty(spectrum.get(), "SensFactorExp", Variant(0.6));
    setEntry(spectrum.get(), "SrcEnergy", Variant(1486.6));
    // Made current after the dwell, width, scans, exponent and source energy are in, so a table
    // that reads the spectrum at this moment finds them complete.
    putProperty(control(), "CSpectrum", Variant(spectrum.get()));
    laidOut();
    tool("mnuGBand", "mnuArea").trigger();
    laidOut();
  }

  // Drags along the curve over the range, measures it and clicks the line's button.
  com::ComPtr<IDispatch> identified(double from, double to, const std::string& line) {
    // The mouse goes from high to low energy, and its height at both ends comes from the same
    // function as the data, so the drag starts and stops on the curve.
    drag(pixelOf(from, countsAt(from)), pixelOf(to, countsAt(to)));
    laidOut();
    auto peak = measured();
    EXPECT_TRUE(peak) << line;
    for (int i = 0; i < ElementListForm::kButtons; ++i) {
      QPushButton& button = list()->elementButton(i);
      // Hidden buttons are passed over even when their text matches, since a user could not click
      // them.
      if (button.isVisibleTo(list()) && button.text().toStdString() == line) {
        QTest::mouseClick(&button, Qt::LeftButton);
        return peak;
      }
    }
    // This failure does not stop the test. The peak is still returned, so the caller has to check
    // what it got.
    ADD_FAILURE() << "no button " << line;
    return peak;
  }

  com::ComPtr<IDispatch> book() { return getProperty(table_.get(), "Comptbl").pdispVal; }
  double number(long sheet, long row, long col) {
    // The book reads cells from its current sheet, so the sheet is set before each read and stays
    // selected afterwards.
    putProperty(book().get(), "Sheet", Variant(sheet));
    return getProperty(book().get(), "NumberRC", {Variant(row), Variant(col)}).toDouble();
  }
  std::string text(long sheet, long row, long col) {
    putProperty(book().get(), "Sheet", Variant(sheet));
    return getProperty(book().get(), "TextRC", {Variant(row), Variant(col)}).toString();
  }

  com::ComPtr<IDispatch> spectrum;

 private:
  // Declared before table_, so it is destroyed after the table that was given this database.
  std::shared_ptr<dao::Database> database_;
  com::ComPtr<IDispatch> table_;
};

// Sensitivity and normalised area as the Areas sheet's formulas mean them.
struct ByHand {
  double sensitivity, normalised;
};

// Sensitivity is the factor times ((1486.6 - be) / 1202) to the exponent; the area is then divided
// by it and by the 25 seconds. For 532 eV, factor 2.93 and exponent 0.6 that is 2.93 * (954.6 /
// 1202)^0.6, about 2.55. Be is used as measured, so the result fits a spectrum without an energy
// shift.
ByHand byHand(IDispatch* area, double crossSection, double exponent) {
  constexpr double seconds = kDetWidth / kStep * kDwellMs * kScans / 1000;
  const double be = getProperty(area, "Be").toDouble();
  const double sensitivity = crossSection * std::pow((1486.6 - be) / (1486.6 - 284.6), exponent);
  return {sensitivity, getProperty(area, "Area").toDouble() / sensitivity / seconds};
}

TEST_F(UserCompositionTest, TwoAreasMarkedMeasuredAndIdentifiedGiveTheHandCalculation) {
  auto carbon = identified(296, 281, "C 1s - 284.6");
  auto oxygen = identified(539, 525, "O 1s - 532");
  // identified() records failures without stopping, so a missing peak has to end the test here,
  // before its pointer is used.
  ASSERT_TRUE(carbon && oxygen);
  for (IDispatch* area : {carbon.get(), oxygen.get()}) EXPECT_TRUE(getProperty(area, "IsIncluded").toBool());
  EXPECT_EQ(getProperty(carbon.get(), "SensitivityFactor").toDouble(), 1.0) << "Xsecta's C 1s";
  EXPECT_EQ(getProperty(oxygen.get(), "SensitivityFactor").toDouble(), 2.93) << "Xsecta's O 1s";

  // The Areas sheet, sorted by corrected energy.
  ASSERT_EQ(text(1, 2, 3), "C 1s");
  ASSERT_EQ(text(1, 3, 3), "O 1s");
  EXPECT_NEAR(number(1, 2, 22), kDetWidth / kStep * kDwellMs * kScans / 1000, 1e-12);
  // The Areas sheet works with the exponent stored in the area itself, whereas the Composition
  // sheet further down uses the spectrum's 0.6. The two sheets may therefore give different shares
  // for the same areas.
  const ByHand c = byHand(carbon.get(), 1.0, getProperty(carbon.get(), "SensFactorExp").toDouble());
  const ByHand o = byHand(oxygen.get(), 2.93, getProperty(oxygen.get(), "SensFactorExp").toDouble());
  // Tolerances scale with the expected value, as sensitivities and normalised areas differ in
  // size.
  EXPECT_NEAR(number(1, 2, 13), c.sensitivity, 1e-9 * c.sensitivity);
  EXPECT_NEAR(number(1, 3, 13), o.sensitivity, 1e-9 * o.sensitivity);
  EXPECT_NEAR(number(1, 2, 9), c.normalised, 1e-9 * c.normalised);
  EXPECT_NEAR(number(1, 3, 9), o.normalised, 1e-9 * o.normalised);
  const double carbonPct = 100 * c.normalised / (c.normalised + o.normalised);
  EXPECT_NEAR(number(1, 2, 15), carbonPct, 1e-9 * carbonPct);
  EXPECT_NEAR(number(1, 2, 15) + number(1, 3, 15), 100, 1e-9);

  // The Composition sheet, in the order the areas were measured, with the spectrum's exponent.
  const ByHand cc = byHand(carbon.get(), 1.0, 0.6), oc = byHand(oxygen.get(), 2.93, 0.6);
  ASSERT_EQ(text(3, 2, 3), "C 1s");
  ASSERT_EQ(text(3, 3, 3), "O 1s");
  const double carbonShare = 100 * cc.normalised / (cc.normalised + oc.normalised);
  EXPECT_NEAR(number(3, 2, 15), carbonShare, 1e-9 * carbonShare);
  EXPECT_NEAR(number(3, 2, 15) + number(3, 3, 15), 100, 1e-9);
}

}  // namespace
}  // namespace viewer::test
