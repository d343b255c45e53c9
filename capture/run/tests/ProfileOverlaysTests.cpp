// The depth-profile chart objects called by member name, as the viewer calls them: curves on a
// chart of the viewer control's labels, over a Shirley area of the data-reduction library.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "chart/Automation.h"
#include "chart/Chart.h"
#include "com/Dispatch.h"
#include "com/Module.h"
#include "testing/TempMachineRoot.h"
#include "uitesting/UiTest.h"
#include "vornrun/ProfileOverlays.h"

namespace vornrun::test {
namespace {

using com::Variant;

// One peak at 288 eV on a level of 100 counts, from 280 eV in steps of 0.1 eV.
Variant onePeak() {
  // The energies run downwards: index 0 is 300.0 eV, index 120 is 288.0 eV and index 200 is 280.0
  // eV. The fixture's LowBe of 280 and DBe of 0.1 have to agree with this grid.
  std::vector<LONG> counts;
  for (int i = 0; i < 201; ++i) {
    const double be = 300.0 - 0.1 * i;
    // Rounded because the array is made of VT_I4 longs. At the peak's centre, i = 120, the
    // exponent is 0 and the count is 100 + 3000 = 3100; at both ends the exponential has died away
    // and 100 is left.
    counts.push_back(std::lround(100 + 3000 * std::exp(-std::pow((be - 288.0) / 0.7, 2))));
  }
  return Variant::fromArray(com::SafeArray::of(VT_I4, counts).Detach());
}

// Reads a numeric array property as doubles. The wrapper gets a copy, so the variant keeps its own
// array, and the loop follows the array's own bounds, so it does not matter whether the lower
// bound is 0 or 1.
std::vector<double> numbers(const Variant& array) {
  SAFEARRAY* copy = nullptr;
  EXPECT_EQ(SafeArrayCopy(array.parray, &copy), S_OK);
  const com::SafeArray values(copy);
  std::vector<double> out;
  for (LONG i = values.lbound(); i <= values.ubound(); ++i) out.push_back(values.variantAt(i).toDouble());
  return out;
}

// Builds one spectrum with one area peak and a chart that already holds the spectrum's series.
// Each test binds its own overlay objects to these and reads the results from the chart.
class ProfileOverlaysTest : public ui::testing::UiTest {
 protected:
  ProfileOverlaysTest() {
    // Both libraries have to be registered before the first createObject, which looks its class up
    // by ProgID.
    EXPECT_EQ(com::registerServerLibrary(SPECTREL_LIBRARY), S_OK);
    EXPECT_EQ(com::registerServerLibrary(VIEWER_LIBRARY), S_OK);
    viewer = com::createObject<IDispatch>("VornViewer.ViewCtl");
    spectrum = com::createObject<IDispatch>("Spectrel.SpectrumDataset");
    com::putProperty(spectrum.get(), "Data", onePeak());
    com::putProperty(spectrum.get(), "IsScanned", Variant(true));
    com::putProperty(spectrum.get(), "LowBe", Variant(280.0));
    com::putProperty(spectrum.get(), "DBe", Variant(0.1));
    com::putProperty(spectrum.get(), "Visible", Variant(true));
    // With index 0 taken, the first overlay curve lands at index 1, and a count of 1 means that no
    // overlay is drawn.
    chart->addSeries(chart::scFastLine);  // the spectrum's own series, at index 0
    auto peak =
        com::callMethod(spectrum.get(), "AddAreaPeak", {LONG{150}, LONG{150}, LONG{100}, LONG{1}, LONG{2}, false});
    area = com::ComPtr<IDispatch>(peak.pdispVal);
    // The group is reached through the peak's Parent; its background arrays are what the curves
    // are compared with.
    group = com::ComPtr<IDispatch>(com::getProperty(area.get(), "Parent").pdispVal);
  }

  // The viewer's peak object that showing a group attaches holds its peak.
  ~ProfileOverlaysTest() override { putRef(area.get(), "ObjectRef", nullptr); }

  // Assigns an object property by reference, which automation keeps apart from a plain property
  // put. A null value clears the reference, as the destructor does.
  static void putRef(IDispatch* target, const char* name, IDispatch* value) {
    com::invokeByName(target, name, DISPATCH_PROPERTYPUTREF, {Variant(value)});
  }

  // A background object bound to the group as the depth-profile row binds it.
  com::ComPtr<IDispatch> background() {
    com::ComPtr<IDispatch> object(static_cast<_BackGround*>(com::make<BackGround>().get()));
    com::putProperty(object.get(), "GSControl", Variant(static_cast<IDispatch*>(chart::chartAutomation(chart).get())));
    putRef(object.get(), "gsc", viewer.get());
    putRef(object.get(), "BackGrnd", group.get());
    return object;
  }
  // Binds a peak object to the fixture's peak and spectrum. Nothing is drawn yet: a test either
  // calls DataUpdate with group and peak or sets visible.
  com::ComPtr<IDispatch> peakObject() {
    com::ComPtr<IDispatch> object(static_cast<_peakobj*>(com::make<PeakObj>().get()));
    com::putProperty(object.get(), "GSControl", Variant(static_cast<IDispatch*>(chart::chartAutomation(chart).get())));
    putRef(object.get(), "cdoc", viewer.get());
    putRef(object.get(), "gsc", viewer.get());
    putRef(object.get(), "pk", area.get());
    putRef(object.get(), "Spec", spectrum.get());
    return object;
  }
  void update(IDispatch* object) { com::callMethod(object, "DataUpdate", {Variant(group.get())}); }
  long indexOf(IDispatch* object) { return com::getProperty(object, "grapharray").toLong(); }
  // Finds the curve through the object's current index, so it has to be called again after a
  // redraw. EXPECT_GE does not stop the test, hence the fallback to series 0: an index of -1 cast
  // to size_t would become a huge number.
  chart::Series& curveOf(IDispatch* object) {
    const long at = indexOf(object);
    EXPECT_GE(at, 1);
    return chart->series(static_cast<std::size_t>(at < 1 ? 0 : at));
  }
  std::vector<double> groupArray(const char* name) { return numbers(com::getProperty(group.get(), name)); }

  ::testing::TempMachineRoot root;
  // Members are destroyed in reverse order, so the four COM pointers below are released before the
  // chart.
  std::shared_ptr<chart::Chart> chart = std::make_shared<chart::Chart>();
  com::ComPtr<IDispatch> viewer;
  com::ComPtr<IDispatch> spectrum;
  com::ComPtr<IDispatch> area;
  com::ComPtr<IDispatch> group;
};

// The spectrum is hidden before the first update, so DataUpdate leaves the chart with the
// spectrum's series alone and the object reports itself as not visible.
TEST_F(ProfileOverlaysTest, AHiddenSpectrumGetsNoSeriesAndTheLookupAnswersMinusOne) {
  com::putProperty(spectrum.get(), "Visible", Variant(false));
  auto object = background();
  update(object.get());
  EXPECT_EQ(chart->seriesCount(), 1u);
  EXPECT_EQ(indexOf(object.get()), -1);
  EXPECT_FALSE(com::getProperty(object.get(), "visible").toBool());
}

// Both shifts are set so that they can be told apart: the curve must lie 1.5 above the group's
// energies, not 3.5. The offset is added before scaling and the fraction is cut off last, so a
// background of 100.3 becomes (100.3 + 10) * 2 = 220.6 and is drawn at 220.
TEST_F(ProfileOverlaysTest, TheFirstDrawShiftsByXShiftAloneAndScalesAsTheSpectrumIsDrawn) {
  com::putProperty(spectrum.get(), "XShift", Variant(1.5));
  com::putProperty(spectrum.get(), "BEShift", Variant(2.0));
  com::putProperty(spectrum.get(), "YScale", Variant(2.0));
  com::putProperty(spectrum.get(), "YOffset", Variant(10.0));
  auto object = background();
  update(object.get());
  ASSERT_EQ(chart->seriesCount(), 2u);  // an area has no composite curve
  const chart::Series& curve = curveOf(object.get());
  EXPECT_EQ(curve.style.get().colour, 0);
  const auto xs = groupArray("BackgroundXValues");
  const auto ys = groupArray("BackgroundYValues");
  // Stops the test on a length mismatch, since the loop indexes both the curve and the group's
  // arrays.
  ASSERT_EQ(curve.count(), xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) {
    EXPECT_DOUBLE_EQ(curve.x(i), xs[i] + 1.5) << i;
    EXPECT_DOUBLE_EQ(curve.y(i), std::trunc((ys[i] + 10) * 2)) << i;
  }
}

TEST_F(ProfileOverlaysTest, AFittedGroupGetsItsCompositeCurveAtTheFirstDraw) {
  // The composite array is made exactly Npts long, one value for each point of the group.
  const auto n = static_cast<std::size_t>(com::getProperty(group.get(), "Npts").toLong());
  com::putProperty(group.get(), "WasFitted", Variant(true));
  com::putProperty(group.get(), "CompositeArray",
                   Variant::fromArray(com::SafeArray::of(VT_I4, std::vector<LONG>(n, 700)).Detach()));
  com::putProperty(spectrum.get(), "YScale", Variant(0.5));
  auto object = background();
  update(object.get());
  ASSERT_EQ(chart->seriesCount(), 3u);
  // The background takes index 1 and the composite index 2, each under a label of its own.
  const long at = com::getProperty(object.get(), "graphtarray").toLong();
  ASSERT_EQ(at, 2);
  const chart::Series& composite = chart->series(2);
  EXPECT_EQ(composite.style.get().colour, 0);
  EXPECT_NE(composite.style.get().name, curveOf(object.get()).style.get().name);
  ASSERT_EQ(composite.count(), n);
  // 700 counts at a YScale of 0.5 give 350.
  for (std::size_t i = 0; i < n; ++i) EXPECT_DOUBLE_EQ(composite.y(i), 350) << i;
  EXPECT_TRUE(com::getProperty(object.get(), "composit").toBool());
  // Hiding the one object takes both of its curves away, from three series back to one.
  com::putProperty(object.get(), "visible", Variant(false));
  EXPECT_EQ(chart->seriesCount(), 1u);
  EXPECT_FALSE(com::getProperty(object.get(), "composit").toBool());
}

TEST_F(ProfileOverlaysTest, AGrownGroupPadsTheCurveAndRewritesEveryPoint) {
  auto object = background();
  update(object.get());
  // The label is copied as a string, because the second update may change the series. Finding the
  // same label afterwards shows that the curve was reused, not replaced.
  const std::string label = curveOf(object.get()).style.get().name;
  std::vector<LONG> grown(60, 250);
  // Only the Y values are replaced, by 60 equal ones. Scale and offset are left as they were, so
  // 250 must arrive as 250 at every point, those of the first draw included.
  com::putProperty(group.get(), "BackgroundYValues", Variant::fromArray(com::SafeArray::of(VT_I4, grown).Detach()));
  update(object.get());
  const chart::Series& curve = curveOf(object.get());
  EXPECT_EQ(curve.style.get().name, label);
  ASSERT_EQ(curve.count(), 60u);
  for (std::size_t i = 0; i < 60; ++i) EXPECT_DOUBLE_EQ(curve.y(i), 250) << i;
}

TEST_F(ProfileOverlaysTest, HideAndShowRemoveTheCurveAndDrawItAnewWithANewLabel) {
  auto object = background();
  update(object.get());
  // Copied before hiding, which removes the series that holds the name.
  const std::string first = curveOf(object.get()).style.get().name;
  com::putProperty(object.get(), "visible", Variant(false));
  EXPECT_EQ(chart->seriesCount(), 1u) << "the spectrum's series stays";
  EXPECT_EQ(indexOf(object.get()), -1);
  com::putProperty(object.get(), "visible", Variant(false));
  EXPECT_EQ(chart->seriesCount(), 1u) << "hiding again removes nothing";
  // Setting visible draws from the group bound earlier, without another DataUpdate. The curve
  // returns as a new series, so a label kept from before the hiding no longer finds it.
  com::putProperty(object.get(), "visible", Variant(true));
  ASSERT_EQ(chart->seriesCount(), 2u);
  EXPECT_NE(curveOf(object.get()).style.get().name, first);
}

TEST_F(ProfileOverlaysTest, ACurveRemovedBySomeoneElseIsNotFound) {
  auto object = background();
  update(object.get());
  // The series is removed behind the object's back. The lookup must notice this and answer -1, and
  // the hide that follows must not take the spectrum's series instead.
  chart->removeSeries(1);
  EXPECT_EQ(indexOf(object.get()), -1);
  com::putProperty(object.get(), "visible", Variant(false));
  EXPECT_EQ(chart->seriesCount(), 1u);
}

TEST_F(ProfileOverlaysTest, TheEndOfABackgroundRemovesItsCurvesAndShowingAPeakDrawsIt) {
  auto object = background();
  update(object.get());
  ASSERT_EQ(chart->seriesCount(), 2u);
  // Drops the test's reference to the background object, whose end takes its curve off the chart.
  object = nullptr;
  EXPECT_EQ(chart->seriesCount(), 1u);
  // A peak is drawn only when it is fitted, so the flag and an envelope of Npts values are set
  // before it is shown. Its curve gets index 1, which the background has given up.
  com::putProperty(area.get(), "IsFitted", Variant(true));
  std::vector<LONG> envelope(static_cast<std::size_t>(com::getProperty(group.get(), "Npts").toLong()), 5);
  com::putProperty(area.get(), "EnvelopeArray", Variant::fromArray(com::SafeArray::of(VT_I4, envelope).Detach()));
  auto peak = peakObject();
  com::putProperty(peak.get(), "visible", Variant(true));
  EXPECT_EQ(indexOf(peak.get()), 1);
  EXPECT_TRUE(com::getProperty(peak.get(), "visible").toBool());
}

// The fixture's peak is never marked as fitted here, so DataUpdate adds no series, and hiding an
// object without a curve must leave series 0 alone.
TEST_F(ProfileOverlaysTest, AnUnfittedPeakDrawsNothing) {
  auto object = peakObject();
  com::callMethod(object.get(), "DataUpdate", {Variant(group.get()), Variant(area.get())});
  EXPECT_EQ(chart->seriesCount(), 1u);
  EXPECT_EQ(indexOf(object.get()), -1);
  com::putProperty(object.get(), "visible", Variant(false));
  EXPECT_EQ(chart->seriesCount(), 1u) << "the spectrum's series stays";
}

TEST_F(ProfileOverlaysTest, AFittedPeakDrawsItsEnvelopeOnTheBackgroundAndHidingRemovesIt) {
  com::putProperty(area.get(), "IsFitted", Variant(true));
  std::vector<LONG> envelope(static_cast<std::size_t>(com::getProperty(group.get(), "Npts").toLong()), 40);
  com::putProperty(area.get(), "EnvelopeArray", Variant::fromArray(com::SafeArray::of(VT_I4, envelope).Detach()));
  auto object = peakObject();
  com::callMethod(object.get(), "DataUpdate", {Variant(group.get()), Variant(area.get())});
  const chart::Series& curve = curveOf(object.get());
  const auto ys = groupArray("BackgroundYValues");
  ASSERT_EQ(curve.count(), ys.size());
  // The envelope holds heights above the background: where the background is 100, the curve is at
  // 140.
  for (std::size_t i = 0; i < ys.size(); ++i) EXPECT_DOUBLE_EQ(curve.y(i), ys[i] + 40) << i;
  com::putProperty(object.get(), "visible", Variant(false));
  EXPECT_EQ(chart->seriesCount(), 1u);
  EXPECT_EQ(indexOf(object.get()), -1);
}

}  // namespace
}  // namespace vornrun::test
