/*
 * Sets and reads the control's two shifts by member name and checks how far each reaches. BeShift
 * goes to the current spectrum and the other datasets of its raw data unit, while xShift stays
 * with the current one. Each test starts with one spectrum shown but not current, and makes it
 * current when the shift should have a target. Where an element window double is present, it
 * records what the control tells that window.
 */
#include <gtest/gtest.h>

#include "ElementListDouble.h"
#include "OverlayTest.h"

namespace viewer::test {
namespace {

class ShiftTest : public OverlayTest {
 protected:
  ShiftTest() : spectrum(shown(twoPeaks())) {}
  // A spectrum of the document carrying that raw data unit.
  com::ComPtr<IDispatch> ofUnit(IDispatch* unit) {
    auto other = shown(twoPeaks());
    callMethod(objectOf(other.get(), "Properties").get(), "Add", {Variant("RawDataUnit"), Variant(unit)});
    return other;
  }
  double beShiftOf(IDispatch* dataset) { return getProperty(dataset, "BEShift").toDouble(); }

  com::ComPtr<IDispatch> spectrum;
};

// The type is part of the result: a script sees a 16-bit integer 0 without a current spectrum and
// a double once there is one.
TEST_F(ShiftTest, WithoutACurrentSpectrumTheGettersAnswerIntegerZero) {
  for (const char* name : {"xShift", "BeShift"}) {
    const Variant shift = getProperty(control(), name);
    EXPECT_EQ(shift.type(), VT_I2) << name;
    EXPECT_EQ(shift.toLong(), 0);
  }
  putProperty(control(), "CSpectrum", Variant(spectrum.get()));
  EXPECT_EQ(getProperty(control(), "BeShift").type(), VT_R8);
}

TEST_F(ShiftTest, BeShiftRedrawsTheCurrentAndShiftsItsUnit) {
  auto unit = com::createObject<IDispatch>("Spectrel.EDoc");
  callMethod(objectOf(spectrum.get(), "Properties").get(), "Add", {Variant("RawDataUnit"), Variant(unit.get())});
  auto sibling = ofUnit(unit.get());
  // It gets a unit of its own, which shows that the units are compared and not merely whether one
  // is present.
  auto stranger = ofUnit(com::createObject<IDispatch>("Spectrel.EDoc").get());
  auto loose = shown(twoPeaks());
  putProperty(control(), "CSpectrum", Variant(spectrum.get()));
  // Both are read before the shift, as the chart's own x values are what the redraw changes.
  const double firstX = seriesOf(spectrum.get()).x(0);
  const double siblingX = seriesOf(sibling.get()).x(0);
  putProperty(control(), "BeShift", Variant(0.8));
  EXPECT_DOUBLE_EQ(beShiftOf(spectrum.get()), 0.8);
  EXPECT_DOUBLE_EQ(beShiftOf(sibling.get()), 0.8);
  EXPECT_EQ(beShiftOf(stranger.get()), 0);
  EXPECT_EQ(beShiftOf(loose.get()), 0);
  EXPECT_NEAR(seriesOf(spectrum.get()).x(0), firstX + 0.8, 1e-9);
  EXPECT_EQ(seriesOf(sibling.get()).x(0), siblingX) << "the others show it at their next update";
  // Text that reads as a number is accepted and converted.
  putProperty(control(), "xShift", Variant("0.25"));
  EXPECT_DOUBLE_EQ(getProperty(spectrum.get(), "XShift").toDouble(), 0.25);
  EXPECT_EQ(getProperty(sibling.get(), "XShift").toDouble(), 0);
}

// The dataset shown before the locked one must stay at 0 too, so a refusal may not leave the unit
// half shifted.
TEST_F(ShiftTest, LockedDatasetOfTheUnitRefusesTheShiftWhole) {
  auto unit = com::createObject<IDispatch>("Spectrel.EDoc");
  callMethod(objectOf(spectrum.get(), "Properties").get(), "Add", {Variant("RawDataUnit"), Variant(unit.get())});
  auto first = ofUnit(unit.get());
  auto locked = ofUnit(unit.get());
  putProperty(locked.get(), "Locked", Variant(true));
  putProperty(control(), "CSpectrum", Variant(spectrum.get()));
  EXPECT_THROW(putProperty(control(), "BeShift", Variant(1.5)), com::ComError);
  for (auto* dataset : {spectrum.get(), first.get(), locked.get()}) EXPECT_EQ(beShiftOf(dataset), 0);
}

// The error has to come before any effect: the spectrum is unshifted and the element window has
// not even been cleared.
TEST_F(ShiftTest, ANonNumberIsATypeMismatchAndChangesNothing) {
  ElementListDouble window;
  putProperty(control(), "CSpectrum", Variant(spectrum.get()));
  try {
    putProperty(control(), "BeShift", Variant("abc"));
    FAIL() << "no error";
  } catch (const com::ComError& error) {
    EXPECT_NE(error.description().find("Type mismatch"), std::string::npos) << error.description();
  }
  EXPECT_EQ(beShiftOf(spectrum.get()), 0);
  EXPECT_EQ(window.clears, 0);
}

TEST_F(ShiftTest, TheElementWindowFollows) {
  ElementListDouble window;
  auto peak = peaksOf(area(spectrum.get()).get()).front();
  putProperty(peak.get(), "Be", Variant(284.6));
  window.peak = peak.query<IPeak>();
  // Nothing is current, so the 1.2 is not used: the window is given 0 and the peak is filled in at
  // its own 284.6.
  putProperty(control(), "BeShift", Variant(1.2));
  EXPECT_EQ(window.shifts, (std::vector<double>{0, 0})) << "no current spectrum: 0";
  ASSERT_EQ(window.filled.size(), 1u);
  EXPECT_DOUBLE_EQ(window.filled[0], 284.6);
  EXPECT_EQ(window.offsets, 1);
  putProperty(control(), "CSpectrum", Variant(spectrum.get()));
  putProperty(control(), "xShift", Variant(0.5));
  EXPECT_EQ(window.shifts.back(), 0.5);
  // BeShift set the window's shift twice and xShift once, which makes three.
  EXPECT_EQ(window.shifts.size(), 3u) << "xShift sets it only for a peak";
  // The peak's energy plus the new shift: 284.6 + 0.5 = 285.1.
  EXPECT_DOUBLE_EQ(window.filled.back(), 285.1);
  EXPECT_EQ(window.clears, 2);
}

}  // namespace
}  // namespace viewer::test
