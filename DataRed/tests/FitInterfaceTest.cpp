/*
 * Runs peak fits through a spectrum dataset's COM interface and checks what is stored in the
 * composition group afterwards. The fixture builds a spectrum of two known peaks, and newGroup
 * adds a group whose peaks start away from them. A fit takes the group by an in/out pointer, loads
 * its peaks and constraints into the fit model, and on success stores new peaks in the group.
 * Derived fixtures cover fits that start from peak descriptors and the calls that open a window.
 * Dataset indices run against energy, so the low-energy limit of an interval is the largest index
 * and the order is high, mid, low.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "DataReductionEngineImpl.h"
#include "FitInterface.h"
#include "SpectrumDatasetImpl.h"
#include "spectreltesting/ObjectProbes.h"
#include "spectreltesting/TestSpectra.h"
#include "registry/Key.h"
#include "spectrelcoretesting/SyntheticRegion.h"
#include "testing/MachineRootTest.h"
#include "trace/Trace.h"
#include "spectrelcore/AnnealedSimplex.h"

namespace {

using testspectra::addConstraint;
using testspectra::groupCount;
using testspectra::Interval;
using testspectra::Link;
using testspectra::peaksOf;

constexpr int kNpts = 201;
constexpr double kLowBe = 280.0;
constexpr double kDBe = 0.1;

// Dataset index of an energy of the grid.
constexpr LONG indexOf(double be) { return static_cast<LONG>((kLowBe + (kNpts - 1) * kDBe - be) / kDBe + 0.5); }

// Two overlapping peaks, 1.5 eV apart, the second half as tall.
const std::vector<testspectra::LinePeak> kTruth = {{289.0, 3000.0, 1.2, 80.0}, {290.5, 1500.0, 1.2, 80.0}};

// In indices, low is (300.0 - 284.0) / 0.1 = 160, while mid and high are both 40, for 296.0 eV.
// The interval holds 160 - 40 + 1 = 121 points, and two points are averaged at each end.
const Interval kRegion = {indexOf(284.0), indexOf(296.0), indexOf(296.0), 2, BckShirley};

// Takes the getter as a member pointer, so one helper reads any property of type double. EXPECT is
// used here because ASSERT needs a function that returns void.
double numberOf(IPeak* peak, HRESULT (IPeak::*get)(double*)) {
  double value = 0;
  EXPECT_EQ((peak->*get)(&value), S_OK);
  return value;
}

std::string nameOf(IPeak* peak) {
  com::Bstr name;
  EXPECT_EQ(peak->get_DisplayName(name.out()), S_OK);
  return std::string(name.view());
}

LONG idOf(IPeak* peak) {
  LONG id = 0;
  EXPECT_EQ(peak->get_ID(&id), S_OK);
  return id;
}

// Collection positions start at 1 and vector indices at 0, hence the shift by one. The order is
// kept, since tests address constraints by index.
std::vector<com::ComPtr<IPeakFitConstraint>> constraintsOf(IPeak* peak) {
  com::ComPtr<IPeakFitConstraintCollection> collection;
  EXPECT_EQ(peak->get_Constraints(collection.out()), S_OK);
  LONG count = 0;
  EXPECT_EQ(collection->get_Count(&count), S_OK);
  std::vector<com::ComPtr<IPeakFitConstraint>> constraints(static_cast<std::size_t>(count));
  for (LONG i = 1; i <= count; ++i)
    EXPECT_EQ(collection->get_Item(com::Variant(i), constraints[static_cast<std::size_t>(i - 1)].out()), S_OK);
  return constraints;
}

// A fixed link has no master peak, and the parameter stands in both places. The 0.0 is not the
// value to hold: a peak with GaussPct 80 that is fixed this way still has 80 after the fit.
Link fixedLink(EnumPkParamTypes param) { return {param, true, nullptr, param, PkPrmFraction, 0.0}; }

// The two line shape parameters are fixed, which leaves energy, width and height free: three per
// peak, so six for the two peaks of the fixture.
com::ComPtr<IPeak> newPeak(const char* name, double be, double fwhm, double height) {
  auto peak = com::createObject<IPeak>("Spectrel.Peak");
  EXPECT_EQ(peak->put_DisplayName(com::Bstr(name).get()), S_OK);
  EXPECT_EQ(peak->put_Be(be), S_OK);
  EXPECT_EQ(peak->put_Fwhm(fwhm), S_OK);
  EXPECT_EQ(peak->put_Height(height), S_OK);
  EXPECT_EQ(peak->put_GaussPct(80.0), S_OK);
  EXPECT_EQ(peak->put_AsymmPct(0.0), S_OK);
  addConstraint(peak.get(), fixedLink(PkGaussPct));
  addConstraint(peak.get(), fixedLink(PkAsymmPct));
  return peak;
}

class FitInterfaceTest : public testing::MachineRootTest {
 protected:
  FitInterfaceTest()
      : dataset(testspectra::newDataset(testspectra::peaksOnLevel(kTruth, kNpts, kLowBe, kDBe, 100.0), kLowBe, kDBe)) {
    // Written before any test body runs, as the fitted peaks take their source energy from the
    // reference energy.
    registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration")
        .writeString("ReferenceEnergy", "1253.6");
    // Restarts the random sequence for each test, so a result does not depend on how many fits ran
    // before it.
    PKFIT::ResetFitRandom();
  }

  // Reaches the C++ object behind the interface, for calls that the COM interface does not offer,
  // such as a fit with a progress callback.
  TSpectrumDatasetImpl& impl() { return *com::implementationOf<TSpectrumDatasetImpl>(dataset.get()); }

  // A group over the fit region holding starting peaks off the truth; Pk01 and Pk02 stay reachable.
  com::ComPtr<ICompositionGroup> newGroup() {
    // The group joins the dataset's collection before the fit, because a fit refits in place only
    // a group that belongs to its own dataset.
    auto group = com::createObject<ICompositionGroup>("Spectrel.CompositionGroup");
    EXPECT_EQ(group->put_HighBEIndex(kRegion.high), S_OK);
    EXPECT_EQ(group->put_LowBEIndex(kRegion.low), S_OK);
    com::ComPtr<ICompositionGroupCollection> groups;
    EXPECT_EQ(dataset->get_CompositionGroups(groups.out()), S_OK);
    EXPECT_EQ(groups->Add(group.get()), S_OK);
    // Both peaks start off the truth in energy, width and height: 289.15 instead of 289.0 eV here,
    // and 290.35 instead of 290.5 eV for the second. Values that end near the truth must therefore
    // come from the fit.
    pk01 = newPeak("Pk01", 289.15, 1.4, 2500.0);
    pk02 = newPeak("Pk02", 290.35, 1.0, 1200.0);
    com::ComPtr<IPeakList> peaks;
    EXPECT_EQ(group->get_Peaks(peaks.out()), S_OK);
    EXPECT_EQ(peaks->Add(pk01.get()), S_OK);
    EXPECT_EQ(peaks->Add(pk02.get()), S_OK);
    return group;
  }

  HRESULT fit(com::ComPtr<ICompositionGroup>& group, const Interval& i = kRegion) {
    // The reference moves into a raw pointer because the callee may release that group and put
    // another in its place. Attaching takes back whatever the pointer holds without adding a
    // reference, on failure as well as on success.
    ICompositionGroup* slot = group.detach();
    const HRESULT hr = dataset->PeakFitNonInteractive(i.low, i.mid, i.high, i.ends,
                                                      static_cast<EnumBackgroundType>(i.type), VARIANT_FALSE, &slot);
    group = com::ComPtr<ICompositionGroup>::attach(slot);
    return hr;
  }
  HRESULT fitWatched(ICompositionGroup* group, const FitProgress& progress) {
    // Passes the address of the function's own parameter, a borrowed pointer. This suits a fit
    // that leaves the group where it is, since a replacement would not reach the caller.
    return spectrel::RunNonInteractiveFit(impl(), kRegion.low, kRegion.mid, kRegion.high, kRegion.ends, BckShirley,
                                          VARIANT_FALSE, &group, progress);
  }

  com::ComPtr<ISpectrumDataset2> dataset;
  com::ComPtr<IPeak> pk01;
  com::ComPtr<IPeak> pk02;
};

TEST_F(FitInterfaceTest, GroupIsRefittedInPlaceWithNewPeaksNearTheTruth) {
  auto group = newGroup();
  // The address, the ID and the tag are noted before the fit; all three must survive it, unlike
  // the peaks.
  ICompositionGroup* const before = group.get();
  LONG groupId = 0;
  ASSERT_EQ(group->get_ID(&groupId), S_OK);
  ASSERT_EQ(group->put_Tag(com::Variant("kept")), S_OK);
  // Read before the fit, because the fit replaces the peak objects and the new ones must carry
  // other numbers.
  const LONG oldIds[] = {idOf(pk01.get()), idOf(pk02.get())};

  ASSERT_EQ(fit(group), S_OK);
  EXPECT_EQ(group.get(), before);
  LONG id = 0, iterations = -1, npts = 0, low = 0, high = 0, ends = -1;
  VARIANT_BOOL fitted = VARIANT_FALSE;
  com::Variant tag;
  ASSERT_EQ(group->get_ID(&id), S_OK);
  ASSERT_EQ(group->get_WasFitted(&fitted), S_OK);
  ASSERT_EQ(group->get_NumIterations(&iterations), S_OK);
  ASSERT_EQ(group->get_Npts(&npts), S_OK);
  ASSERT_EQ(group->get_LowBEIndex(&low), S_OK);
  ASSERT_EQ(group->get_HighBEIndex(&high), S_OK);
  ASSERT_EQ(group->get_NumEndPtsAveraged(&ends), S_OK);
  ASSERT_EQ(group->get_Tag(&tag), S_OK);
  EXPECT_EQ(id, groupId);
  EXPECT_EQ(fitted, VARIANT_TRUE);
  EXPECT_GT(iterations, 0) << "the model evaluations of the fit";
  // Both end points count: 160 - 40 + 1 = 121.
  EXPECT_EQ(npts, kRegion.low - kRegion.high + 1);
  EXPECT_EQ(low, kRegion.low);
  EXPECT_EQ(high, kRegion.high);
  EXPECT_EQ(ends, kRegion.ends);
  EXPECT_EQ(tag.toString(), "kept");
  EXPECT_EQ(groupCount(dataset.get()), 1);

  // A group filled in place takes its maximum from the fitted composite.
  com::Variant compositeArray;
  ASSERT_EQ(group->get_CompositeArray(&compositeArray), S_OK);
  const std::vector<LONG> composite = testspectra::valuesOf<LONG>(compositeArray);
  ASSERT_EQ(composite.size(), static_cast<std::size_t>(npts));
  // Finds the first of the largest values, so the offset expected below is that of the first
  // maximum.
  const auto largest = std::max_element(composite.begin(), composite.end());
  LONG maximum = 0, offset = -1;
  ASSERT_EQ(group->get_Maximum(&maximum), S_OK);
  ASSERT_EQ(group->get_MaxOffset(&offset), S_OK);
  EXPECT_EQ(maximum, *largest);
  EXPECT_EQ(offset, largest - composite.begin());
  // The offset counts from the high-energy end of the region. Added to 40 it gives an index in the
  // dataset, expected within one point of 110, the place of 289.0 eV.
  EXPECT_NEAR(high + offset, indexOf(289.0), 1);

  const auto peaks = peaksOf(group.get());
  ASSERT_EQ(peaks.size(), 2u);
  double areas = 0;
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    IPeak* peak = peaks[i].get();
    // The new peaks keep the names and the order of the starting ones.
    EXPECT_EQ(nameOf(peak), i == 0 ? "Pk01" : "Pk02");
    EXPECT_NE(idOf(peak), oldIds[0]);
    EXPECT_NE(idOf(peak), oldIds[1]);
    EXPECT_NEAR(numberOf(peak, &IPeak::get_Be), kTruth[i].mean, 0.01);
    EXPECT_NEAR(numberOf(peak, &IPeak::get_Fwhm), kTruth[i].width, 0.03 * kTruth[i].width);
    EXPECT_NEAR(numberOf(peak, &IPeak::get_Height), kTruth[i].height, 0.02 * kTruth[i].height);
    // The fixed shape must come back exactly, with no tolerance, unlike the fitted values above.
    EXPECT_EQ(numberOf(peak, &IPeak::get_GaussPct), 80.0);
    EXPECT_EQ(numberOf(peak, &IPeak::get_SensitivityFactor), 999.0);
    EXPECT_EQ(numberOf(peak, &IPeak::get_SensFactorExp), 0.7);
    EXPECT_EQ(numberOf(peak, &IPeak::get_SrcEnergy), spectrel::GetReferenceEnergy());  // 1253.6 in a process of its own
    VARIANT_BOOL isFitted = VARIANT_FALSE;
    ASSERT_EQ(peak->get_IsFitted(&isFitted), S_OK);
    EXPECT_EQ(isFitted, VARIANT_TRUE);
    areas += numberOf(peak, &IPeak::get_Area);
  }
  double area = 0;
  ASSERT_EQ(group->get_Area(&area), S_OK);
  // The two areas are obtained in different ways, one from the group and one as the sum over its
  // peaks, so they agree within 2 percent rather than exactly.
  EXPECT_NEAR(area, areas, 0.02 * areas);

  com::ComPtr<ICompositionGroup> oldParent;
  // The replaced peaks are detached from the group. The fixture's pointers keep them alive without
  // a parent.
  ASSERT_EQ(pk01->get_Parent(oldParent.out()), S_OK);
  EXPECT_FALSE(oldParent);
}

TEST_F(FitInterfaceTest, FixedLineShapeIsStoredAsFixedConstraints) {
  auto group = newGroup();
  ASSERT_EQ(fit(group), S_OK);
  const auto constraints = constraintsOf(peaksOf(group.get())[0].get());
  ASSERT_EQ(constraints.size(), 2u);
  const EnumPkParamTypes params[] = {PkGaussPct, PkAsymmPct};
  // The peak states its Gaussian share in percent, but the constraint stores it as a fraction: 80
  // becomes 0.8.
  const double values[] = {0.8, 0.0};
  for (std::size_t i = 0; i < constraints.size(); ++i) {
    // The starting values differ from the expected ones, so an accessor that writes nothing is
    // noticed.
    EnumPkParamTypes param = PkHt, masterParam = PkHt;
    EnumPkConstraintTypes relation = PkPrmFixed;
    VARIANT_BOOL fixed = VARIANT_FALSE;
    double value = -1;
    com::ComPtr<IPeak> master;
    ASSERT_EQ(constraints[i]->get_PkParam(&param), S_OK);
    ASSERT_EQ(constraints[i]->get_MasterPeakParam(&masterParam), S_OK);
    ASSERT_EQ(constraints[i]->get_RelationType(&relation), S_OK);
    ASSERT_EQ(constraints[i]->get_IsFixed(&fixed), S_OK);
    ASSERT_EQ(constraints[i]->get_ConstValue(&value), S_OK);
    ASSERT_EQ(constraints[i]->get_MasterPeak(master.out()), S_OK);
    EXPECT_EQ(param, params[i]);
    EXPECT_EQ(masterParam, params[i]);
    EXPECT_EQ(relation, PkPrmFraction);
    EXPECT_EQ(fixed, VARIANT_TRUE);
    EXPECT_NEAR(value, values[i], 1e-12);
    EXPECT_FALSE(master);
  }
}

TEST_F(FitInterfaceTest, DifferenceConstraintIsKeptThroughTheFitAndStored) {
  auto group = newGroup();
  // Ties the energy of Pk02 to that of Pk01 plus 1.5 eV. The starting energies, 289.15 and 290.35,
  // are 1.2 apart, so the fit has to establish the difference and not merely keep it.
  addConstraint(pk02.get(), {PkBe, false, pk01.get(), PkBe, PkPrmDifference, 1.5});
  ASSERT_EQ(fit(group), S_OK);

  const auto peaks = peaksOf(group.get());
  // The tolerance is that of rounding: the second energy is computed from the first, not fitted
  // towards the difference.
  EXPECT_NEAR(numberOf(peaks[1].get(), &IPeak::get_Be) - numberOf(peaks[0].get(), &IPeak::get_Be), 1.5, 1e-9);
  const auto constraints = constraintsOf(peaks[1].get());
  ASSERT_EQ(constraints.size(), 3u);  // Be first, then the line shape
  EnumPkParamTypes param = PkHt, masterParam = PkHt;
  EnumPkConstraintTypes relation = PkPrmFixed;
  VARIANT_BOOL fixed = VARIANT_TRUE;
  double value = 0;
  com::ComPtr<IPeak> master;
  ASSERT_EQ(constraints[0]->get_PkParam(&param), S_OK);
  ASSERT_EQ(constraints[0]->get_MasterPeakParam(&masterParam), S_OK);
  ASSERT_EQ(constraints[0]->get_RelationType(&relation), S_OK);
  ASSERT_EQ(constraints[0]->get_IsFixed(&fixed), S_OK);
  ASSERT_EQ(constraints[0]->get_ConstValue(&value), S_OK);
  ASSERT_EQ(constraints[0]->get_MasterPeak(master.out()), S_OK);
  EXPECT_EQ(param, PkBe);
  EXPECT_EQ(masterParam, PkBe);
  EXPECT_EQ(relation, PkPrmDifference);
  EXPECT_EQ(fixed, VARIANT_FALSE);
  EXPECT_EQ(value, 1.5);
  // The stored master is the new Pk01. A link to the replaced peak would point at an object that
  // has left the group.
  EXPECT_TRUE(com::isSameObject(master.get(), peaks[0].get()));

  // Loaded again, the stored constraint means the same to the fit model.
  const spectrel::SpectrumData& spectrum = impl().spectrum();
  // Cuts the same points as the fit did, so the model peaks are loaded against the same energy
  // axis.
  const FitRegion region =
      CutFitRegion(spectrum.Counts, spectrum.LowBe, spectrum.DBe, kRegion.low, kRegion.mid, kRegion.high);
  TPeakList list(region.counts, region.x0, static_cast<std::int32_t>(region.counts.size()), region.step,
                 region.lowIndex, region.midIndex);
  std::vector<std::string> errors;
  const auto loaded = LoadFitPeaks(spectrel::LoadGroupPeaks(group.get()), list, errors).peaks;
  EXPECT_TRUE(errors.empty());
  ASSERT_EQ(loaded.size(), 2u);
  // The model calls the energy Mean and writes the link as a formula, so one text covers the
  // master, its parameter, the relation and the constant.
  EXPECT_EQ(loaded[1]->Param(PKFIT::ptMean)->DescribeConstraint(), "=Pk01!Mean+1.5");
}

TEST_F(FitInterfaceTest, RatioConstraintIsStoredAsAFraction) {
  auto group = newGroup();
  // The starting heights, 1200 and 2500, have the ratio 0.48. The link demands 0.5, which is also
  // the true ratio, 1500 to 3000.
  addConstraint(pk02.get(), {PkHt, false, pk01.get(), PkHt, PkPrmFraction, 0.5});
  ASSERT_EQ(fit(group), S_OK);
  const auto peaks = peaksOf(group.get());
  EXPECT_NEAR(numberOf(peaks[1].get(), &IPeak::get_Height), 0.5 * numberOf(peaks[0].get(), &IPeak::get_Height), 1e-9);
  const auto constraints = constraintsOf(peaks[1].get());
  ASSERT_FALSE(constraints.empty());
  // Set to something other than the expected height and fraction, so that the checks below depend
  // on the getters writing their results.
  EnumPkParamTypes param = PkBe;
  EnumPkConstraintTypes relation = PkPrmDifference;
  double value = 0;
  ASSERT_EQ(constraints[0]->get_PkParam(&param), S_OK);
  ASSERT_EQ(constraints[0]->get_RelationType(&relation), S_OK);
  ASSERT_EQ(constraints[0]->get_ConstValue(&value), S_OK);
  EXPECT_EQ(param, PkHt);
  EXPECT_EQ(relation, PkPrmFraction);
  EXPECT_EQ(value, 0.5);
}

TEST_F(FitInterfaceTest, AbortedFitAnswersSFalseAndStoresNothing) {
  auto group = newGroup();
  int calls = 0;
  // Asks for the stop at the first progress call. The counter shows that the fit had reached its
  // callback, so S_FALSE is the answer to the abort and not to an earlier exit.
  const FitProgress stop = [&](TPeakList&, bool& abort) {
    ++calls;
    abort = true;
  };
  EXPECT_EQ(fitWatched(group.get(), stop), S_FALSE);
  EXPECT_GT(calls, 0);
  VARIANT_BOOL fitted = VARIANT_TRUE;
  ASSERT_EQ(group->get_WasFitted(&fitted), S_OK);
  EXPECT_EQ(fitted, VARIANT_FALSE);
  const auto peaks = peaksOf(group.get());
  ASSERT_EQ(peaks.size(), 2u);
  // The same peak objects are still in the group, and the first has its starting energy: an
  // aborted fit leaves no partial result behind.
  EXPECT_TRUE(com::isSameObject(peaks[0].get(), pk01.get()));
  EXPECT_TRUE(com::isSameObject(peaks[1].get(), pk02.get()));
  EXPECT_EQ(numberOf(pk01.get(), &IPeak::get_Be), 289.15);
}

TEST_F(FitInterfaceTest, IntervalsOutsideTheSpectrumAreRefused) {
  auto group = newGroup();
  // The accepted order is high, mid, low with rising indices. The other cases break one rule each:
  // a negative index, an index of 201 where 200 is the last, a negative number of averaged points,
  // and a background type outside the accepted ones.
  const Interval refused[] = {
      {100, 40, 50, 0, BckShirley},   // high above mid
      {100, 120, 50, 0, BckShirley},  // mid above low
      {100, 50, -1, 0, BckShirley},  {kNpts, 50, 40, 0, BckShirley}, {100, 50, 40, -1, BckShirley}, {100, 50, 40, 0, 3},
  };
  // The group travels through each refused call and must come back, otherwise the next round would
  // start without one.
  for (const Interval& i : refused) EXPECT_EQ(fit(group, i), E_INVALIDARG) << i.low << " " << i.mid << " " << i.high;
  com::ComPtr<ICompositionGroup> empty;
  // A slot that holds no group and a missing slot give the same result, which differs from the one
  // for a bad interval.
  EXPECT_EQ(fit(empty), E_POINTER);
  EXPECT_EQ(dataset->PeakFitNonInteractive(100, 50, 40, 0, BckShirley, VARIANT_FALSE, nullptr), E_POINTER);
  VARIANT_BOOL fitted = VARIANT_TRUE;
  ASSERT_EQ(group->get_WasFitted(&fitted), S_OK);
  EXPECT_EQ(fitted, VARIANT_FALSE);
}

TEST_F(FitInterfaceTest, RefusedPeaksAndMissingMastersAreReportedTogether) {
  auto group = newGroup();
  // 350.0 eV lies far outside the region of 284 to 296 eV, so Pk02 is refused. That in turn leaves
  // the link of Pk01, added next, without a master.
  ASSERT_EQ(pk02->put_Be(350.0), S_OK);
  addConstraint(pk01.get(), {PkHt, false, pk02.get(), PkHt, PkPrmFraction, 2.0});
  EXPECT_EQ(fit(group), DISP_E_EXCEPTION);
  // Both problems stand in one text, one line each, so a caller learns of them from a single
  // attempt.
  EXPECT_EQ(takeErrorText(),
            "Peak 'Pk02' has invalid mean: 350.0\r\n"
            "Unable to add constraint to peak 'Pk01'. Unable to find master peak 'Pk02'\r\n");
  VARIANT_BOOL fitted = VARIANT_TRUE;
  ASSERT_EQ(group->get_WasFitted(&fitted), S_OK);
  EXPECT_EQ(fitted, VARIANT_FALSE);
  // Nothing was exchanged: the group still holds the original second peak.
  EXPECT_TRUE(com::isSameObject(peaksOf(group.get())[1].get(), pk02.get()));
}

// Area is no parameter of the fit model; Pk02's second link on Be finds it taken by the first.
TEST_F(FitInterfaceTest, ConstraintsTheFitModelRefusesAreDroppedAndTheFitRuns) {
  auto group = newGroup();
  addConstraint(pk01.get(), {PkArea, false, pk02.get(), PkArea, PkPrmFraction, 2.0});
  addConstraint(pk02.get(), {PkBe, false, pk01.get(), PkBe, PkPrmDifference, 1.5});
  addConstraint(pk02.get(), {PkBe, false, pk01.get(), PkBe, PkPrmDifference, 3.0});
  // Has to exist before the fit starts, since the dropped constraints show up in the trace and not
  // in the HRESULT.
  trace::CaptureSink trace;
  ASSERT_EQ(fit(group), S_OK);
  std::vector<std::string> failures = trace.lines();
  // Keeps just the lines about constraints, so other trace output of the fit does not disturb the
  // comparison.
  std::erase_if(failures, [](const std::string& line) { return !line.starts_with("Failure constraining"); });
  EXPECT_EQ(failures, (std::vector<std::string>{"Failure constraining peak parameter for peak Pk01",
                                                "Failure constraining peak parameter for peak Pk02"}));

  const auto peaks = peaksOf(group.get());
  ASSERT_EQ(peaks.size(), 2u);
  // The first link on the energy, 1.5, holds; the second, 3.0, had no effect.
  EXPECT_NEAR(numberOf(peaks[1].get(), &IPeak::get_Be) - numberOf(peaks[0].get(), &IPeak::get_Be), 1.5, 1e-9);
  EXPECT_NEAR(numberOf(peaks[0].get(), &IPeak::get_Be), kTruth[0].mean, 0.05);
  // The link on the area is gone after the fit because the group is rebuilt from what the model
  // accepted.
  EXPECT_EQ(constraintsOf(peaks[0].get()).size(), 2u);  // the line shape
  const auto constraints = constraintsOf(peaks[1].get());
  ASSERT_EQ(constraints.size(), 3u);  // Be, then the line shape
  double value = 0;
  ASSERT_EQ(constraints[0]->get_ConstValue(&value), S_OK);
  EXPECT_EQ(value, 1.5);
}

TEST_F(FitInterfaceTest, GroupWithNothingFreeIsNotFitted) {
  auto group = newGroup();
  // Together with the shape parameters fixed by newPeak this holds all five parameters of both
  // peaks, so there is nothing left to vary.
  for (IPeak* peak : {pk01.get(), pk02.get()})
    for (EnumPkParamTypes param : {PkBe, PkHt, PkFwhm}) addConstraint(peak, fixedLink(param));
  EXPECT_EQ(fit(group), E_FAIL);
  // The refusal carries the result code alone and no description.
  EXPECT_EQ(takeErrorText(), "");
}

TEST_F(FitInterfaceTest, GroupOfAnotherDatasetGivesANewGroupHere) {
  auto group = newGroup();
  auto other = testspectra::newDataset(testspectra::peaksOnLevel(kTruth, kNpts, kLowBe, kDBe, 100.0), kLowBe, kDBe);
  com::ComPtr<ICompositionGroupCollection> otherGroups;
  ASSERT_EQ(other->get_CompositionGroups(otherGroups.out()), S_OK);
  com::ComPtr<ICompositionGroupCollection> groups;
  ASSERT_EQ(dataset->get_CompositionGroups(groups.out()), S_OK);
  // Moves the group to the other dataset, which has the same counts. A different outcome therefore
  // comes from the ownership and not from the data.
  ASSERT_EQ(groups->Remove(group.get()), S_OK);
  ASSERT_EQ(otherGroups->Add(group.get()), S_OK);
  // Keeps a reference of its own, because the fit replaces the pointer passed to it and releases
  // what it held.
  com::ComPtr<ICompositionGroup> foreign = group;

  ASSERT_EQ(fit(group), S_OK);
  ASSERT_TRUE(group);
  // The fit answers with a new group in its own dataset. The foreign one stays unfitted, with its
  // peaks, in the other dataset.
  EXPECT_FALSE(com::isSameObject(group.get(), foreign.get()));
  com::ComPtr<ISpectrumDataset> parent;
  ASSERT_EQ(group->get_Parent(parent.out()), S_OK);
  EXPECT_TRUE(com::isSameObject(parent.get(), dataset.get()));
  EXPECT_EQ(groupCount(dataset.get()), 1);
  EXPECT_EQ(groupCount(other.get()), 1);
  VARIANT_BOOL fitted = VARIANT_TRUE;
  ASSERT_EQ(foreign->get_WasFitted(&fitted), S_OK);
  EXPECT_EQ(fitted, VARIANT_FALSE);
  EXPECT_TRUE(com::isSameObject(peaksOf(foreign.get())[0].get(), pk01.get()));

  // A new group takes its maximum from the raw counts, at the taller peak.
  LONG high = 0, offset = 0;
  ASSERT_EQ(group->get_HighBEIndex(&high), S_OK);
  ASSERT_EQ(group->get_MaxOffset(&offset), S_OK);
  // Expects exactly index 110, with no tolerance: the raw counts are largest at the top of the
  // taller peak.
  EXPECT_EQ(high + offset, indexOf(289.0));
}

TEST_F(FitInterfaceTest, AScriptRefitsItsGroupByName) {
  auto group = newGroup();
  // The variable needs a counted reference, as the called method may release it and store another
  // group.
  IDispatch* script = group.query<IDispatch>().detach();  // the script's variable holds its own reference
  IDispatch* const before = script;
  VARIANT byRef;
  byRef.vt = VT_BYREF | VT_DISPATCH;
  // The variant holds the address of the variable, not the object, so the method can exchange the
  // group in the caller's hands.
  byRef.ppdispVal = &script;
  com::callMethod(
      dataset.query<IDispatch>(), "PeakFitNonInteractive",
      {LONG{kRegion.low}, LONG{kRegion.mid}, LONG{kRegion.high}, LONG{kRegion.ends}, LONG{kRegion.type}, false, byRef});
  EXPECT_EQ(script, before) << "the group is refitted in place";
  VARIANT_BOOL fitted = VARIANT_FALSE;
  ASSERT_EQ(group->get_WasFitted(&fitted), S_OK);
  EXPECT_EQ(fitted, VARIANT_TRUE);
  EXPECT_EQ(groupCount(dataset.get()), 1);
  // Balances the detach above by releasing whatever the variable holds after the call.
  script->Release();
}

// Ten crowded peaks from a rough start: one refit by name ends where three more find the minimum.
TEST_F(FitInterfaceTest, AScriptsFitByNameEndsAtTheMinimum) {
  const syntheticregion::Region region(10);
  const FitRegion& cut = region.request.region;
  // The region lists its counts from low to high energy, while a dataset starts at the high-energy
  // end, so the counts are reversed on the way in.
  dataset = testspectra::newDataset(std::vector<LONG>(cut.counts.rbegin(), cut.counts.rend()), cut.x0, cut.step);
  const auto last = static_cast<LONG>(cut.counts.size()) - 1;
  auto group = com::createObject<ICompositionGroup>("Spectrel.CompositionGroup");
  // The group spans the whole dataset, from index 0 at the high-energy end to the last index at
  // the low one.
  ASSERT_EQ(group->put_HighBEIndex(0), S_OK);
  ASSERT_EQ(group->put_LowBEIndex(last), S_OK);
  com::ComPtr<ICompositionGroupCollection> groups;
  ASSERT_EQ(dataset->get_CompositionGroups(groups.out()), S_OK);
  ASSERT_EQ(groups->Add(group.get()), S_OK);
  com::ComPtr<IPeakList> peaks;
  ASSERT_EQ(group->get_Peaks(peaks.out()), S_OK);
  for (const FitPeakInput& start : region.request.peaks)
    ASSERT_EQ(peaks->Add(newPeak(start.name.c_str(), start.mean, start.width, start.height).get()), S_OK);

  IDispatch* script = group.query<IDispatch>().detach();
  VARIANT byRef;
  byRef.vt = VT_BYREF | VT_DISPATCH;
  byRef.ppdispVal = &script;
  // Each call continues from the peaks stored by the one before. The group is refitted in place,
  // so its chi-square can be read from the same pointer each time.
  const auto fitByName = [&] {
    com::callMethod(dataset.query<IDispatch>(), "PeakFitNonInteractive",
                    {last, LONG{0}, LONG{0}, LONG{2}, LONG{BckShirley}, false, byRef});
    double chi = 0;
    LONG iterations = 0;
    EXPECT_EQ(group->get_Chisquare(&chi), S_OK);
    EXPECT_EQ(group->get_NumIterations(&iterations), S_OK);
    EXPECT_GT(iterations, 0);
    return chi;
  };
  const double first = fitByName();
  double refitted = first;
  for (int i = 0; i < 3; ++i) refitted = fitByName();
  // Compares squares: the first result may exceed the one after three more fits by 0.1 percent in
  // the square, about 0.05 percent in the value itself. A first fit stuck well above the minimum
  // would fail.
  EXPECT_LE(std::pow(first / refitted, 2), 1.001);
  script->Release();
}

// A dataset of the counts with one group over all of them, holding the starting peaks; the group by reference as a
// script's variable holds it.
struct ScriptedGroup {
  com::ComPtr<ISpectrumDataset2> dataset;
  com::ComPtr<ICompositionGroup> group;
  LONG last = 0;

  // EXPECT is used throughout because the ASSERT macros return from the function, which a
  // constructor does not permit. A failed step is reported and the construction goes on.
  explicit ScriptedGroup(const FitRequest& request) {
    const FitRegion& cut = request.region;
    // Reversed because the request runs from low to high energy and the dataset the other way.
    dataset = testspectra::newDataset(std::vector<LONG>(cut.counts.rbegin(), cut.counts.rend()), cut.x0, cut.step);
    last = static_cast<LONG>(cut.counts.size()) - 1;
    group = com::createObject<ICompositionGroup>("Spectrel.CompositionGroup");
    EXPECT_EQ(group->put_HighBEIndex(0), S_OK);
    EXPECT_EQ(group->put_LowBEIndex(last), S_OK);
    com::ComPtr<ICompositionGroupCollection> groups;
    EXPECT_EQ(dataset->get_CompositionGroups(groups.out()), S_OK);
    EXPECT_EQ(groups->Add(group.get()), S_OK);
    com::ComPtr<IPeakList> peaks;
    EXPECT_EQ(group->get_Peaks(peaks.out()), S_OK);
    for (const FitPeakInput& start : request.peaks)
      EXPECT_EQ(peaks->Add(newPeak(start.name.c_str(), start.mean, start.width, start.height).get()), S_OK);
  }

  // PeakFitNonInteractive by name; the error text when it fails, else empty.
  std::string FitByName() {
    // This reference belongs to the by-reference argument; the member keeps its own, so the group
    // can still be inspected after a failed fit.
    IDispatch* script = group.query<IDispatch>().detach();
    VARIANT byRef;
    byRef.vt = VT_BYREF | VT_DISPATCH;
    byRef.ppdispVal = &script;
    std::string error;
    // The error is caught here so that the reference is released on both paths and the text can be
    // returned.
    try {
      com::callMethod(dataset.query<IDispatch>(), "PeakFitNonInteractive",
                      {last, LONG{0}, LONG{0}, LONG{0}, LONG{BckShirley}, false, byRef});
    } catch (const com::ComError& e) { error = e.what(); }
    script->Release();
    return error;
  }
};

// Counts that sag between equal ends: no background lies under a peak there, and the fit says so.
TEST_F(FitInterfaceTest, AFitWithNoBackgroundUnderItsPeaksFailsWithTheReason) {
  // The counts are 2000 at both ends and sag to about 1401 in the middle. The 80 points cover
  // 280.0 to 287.9 eV, so the starting peak at 284.0 eV stands in the dip, where the counts lie
  // below the level of the ends.
  FitRequest request;
  for (int i = 0; i < 80; ++i)
    request.region.counts.push_back(2000 - static_cast<int>(600.0 * std::sin(i * M_PI / 79)));
  request.region.x0 = kLowBe;
  request.region.step = kDBe;
  request.peaks.push_back(syntheticregion::StartingPeak(1, 284.0, 300.0, 1.2));
  ScriptedGroup scripted(request);
  const std::string error = scripted.FitByName();
  // Only the beginning of the message is compared, up to the bracket, which keeps the check
  // independent of the details that follow.
  EXPECT_NE(error.find("The background could not be fitted under these peaks: its area is not positive ("),
            std::string::npos)
      << error;
  VARIANT_BOOL fitted = VARIANT_TRUE;
  ASSERT_EQ(scripted.group->get_WasFitted(&fitted), S_OK);
  EXPECT_EQ(fitted, VARIANT_FALSE);
  // The starting peak is still in the group, which was not marked as fitted: the failure stored no
  // result.
  EXPECT_EQ(peaksOf(scripted.group.get()).size(), 1u);
}

// Twenty peaks on a tail so steep that the region's Shirley passes end below zero: the fit is done on the bounded
// background, and the group keeps its positive area and a residual against it.
TEST_F(FitInterfaceTest, AFitOnADivergingShirleyStoresAPositiveArea) {
  const syntheticregion::SteepRegion steep(20, 700, 6000.0, 4);
  const FitRegion& cut = steep.request.region;
  // Confirms that this region does lead to a bounded background. If it did not, the rest of the
  // test would pass without touching the case it is meant for.
  ASSERT_TRUE(
      TPeakList(cut.counts, cut.x0, static_cast<std::int32_t>(cut.counts.size()), cut.step, 0, 0).BackgroundBounded());
  ScriptedGroup scripted(steep.request);
  EXPECT_EQ(scripted.FitByName(), "");
  double area = 0.0;
  double chi = 0.0;
  VARIANT_BOOL fitted = VARIANT_FALSE;
  ASSERT_EQ(scripted.group->get_Area(&area), S_OK);
  ASSERT_EQ(scripted.group->get_Chisquare(&chi), S_OK);
  ASSERT_EQ(scripted.group->get_WasFitted(&fitted), S_OK);
  EXPECT_EQ(fitted, VARIANT_TRUE);
  EXPECT_GT(area, 0.0);
  EXPECT_GT(chi, 0.0);
  // Checked apart from the sign, since infinity would also be greater than zero.
  EXPECT_TRUE(std::isfinite(chi));
}

TEST_F(FitInterfaceTest, ObjectsAreFreedOnceAfterAFit) {
  const std::vector<LONG> counts = testspectra::peaksOnLevel(kTruth, kNpts, kLowBe, kDBe, 100.0);
  // The fixture's own dataset is released before the baseline is taken, so that the count covers
  // just the objects created in the block.
  dataset.reset();
  const long before = com::Module::lockCount();
  {
    dataset = testspectra::newDataset(counts, kLowBe, kDBe);
    auto group = newGroup();
    // The link makes one peak refer to the other, in the starting peaks and in the fitted ones, so
    // a reference cycle between peaks would show in the final count.
    addConstraint(pk02.get(), {PkBe, false, pk01.get(), PkBe, PkPrmDifference, 1.5});
    ASSERT_EQ(fit(group), S_OK);
    // These are members of the fixture and outlive the block, so they are released by hand. The
    // local group goes at the closing brace, after the dataset.
    pk01.reset();
    pk02.reset();
    dataset.reset();
  }
  EXPECT_EQ(com::Module::lockCount(), before);
}

class PeakFitFromDescriptorsTest : public FitInterfaceTest {
 protected:
  static com::ComPtr<IPeakDescriptorCollection> newCollection() {
    return com::createObject<IPeakDescriptorCollection>("Spectrel.PeakDescriptorCollection");
  }
  // The middle index is set equal to the high one, as the peak search does in its own descriptors.
  static void addDescriptor(IPeakDescriptorCollection* collection, double mean, double fwhm, double height, LONG high,
                            LONG low) {
    auto descriptor = com::createObject<IPeakDescriptor>("Spectrel.PeakDescriptor");
    ASSERT_EQ(descriptor->put_Mean(mean), S_OK);
    ASSERT_EQ(descriptor->put_Fwhm(fwhm), S_OK);
    ASSERT_EQ(descriptor->put_Height(height), S_OK);
    ASSERT_EQ(descriptor->put_HighIndex(high), S_OK);
    ASSERT_EQ(descriptor->put_MidIndex(high), S_OK);
    ASSERT_EQ(descriptor->put_LowIndex(low), S_OK);
    ASSERT_EQ(collection->Add(descriptor.get()), S_OK);
  }
  HRESULT fitDescriptors(IPeakDescriptorCollection* descriptors, com::ComPtr<ICompositionGroup>& group) {
    // Works like fit: the group's reference goes into the slot and whatever the call leaves there
    // is taken back, including null.
    ICompositionGroup* slot = group.detach();
    const HRESULT hr = dataset->PeakFitFromDescriptors(descriptors, &slot);
    group = com::ComPtr<ICompositionGroup>::attach(slot);
    return hr;
  }
};

TEST_F(PeakFitFromDescriptorsTest, FitsOverTheIntervalCoveringEveryDescriptor) {
  // Peaks at 295.0 eV (index 50) and 292.5 eV (index 75).
  dataset = testspectra::newDataset(
      testspectra::peaksOnLevel({{295.0, 3000.0, 1.0, 80.0}, {292.5, 2000.0, 1.0, 80.0}}, kNpts, kLowBe, kDBe, 100.0),
      kLowBe, kDBe);
  auto descriptors = newCollection();
  // The descriptors span indices 40 to 60 and 55 to 90. The fit interval is their union, 40 to 90,
  // with 90 - 40 + 1 = 51 points; mid is 40 because both descriptors put it at their high end.
  addDescriptor(descriptors.get(), 295.1, 1.2, 2800.0, 40, 60);
  addDescriptor(descriptors.get(), 292.4, 0.9, 2100.0, 55, 90);
  com::ComPtr<ICompositionGroup> group;
  ASSERT_EQ(fitDescriptors(descriptors.get(), group), S_OK);
  ASSERT_TRUE(group);

  LONG low = 0, mid = 0, high = 0, ends = -1, npts = 0;
  EnumBackgroundType type = BckNone;
  ASSERT_EQ(group->get_LowBEIndex(&low), S_OK);
  ASSERT_EQ(group->get_MidBEIndex(&mid), S_OK);
  ASSERT_EQ(group->get_HighBEIndex(&high), S_OK);
  ASSERT_EQ(group->get_NumEndPtsAveraged(&ends), S_OK);
  ASSERT_EQ(group->get_BackgroundType(&type), S_OK);
  ASSERT_EQ(group->get_Npts(&npts), S_OK);
  EXPECT_EQ(low, 90);
  EXPECT_EQ(mid, 40);
  EXPECT_EQ(high, 40);
  // A descriptor carries no background settings, so the group shows the ones the method supplies:
  // no averaged end points and a Shirley background.
  EXPECT_EQ(ends, 0);
  EXPECT_EQ(type, BckShirley);
  EXPECT_EQ(npts, 51);
  EXPECT_EQ(groupCount(dataset.get()), 1);

  const auto peaks = peaksOf(group.get());
  ASSERT_EQ(peaks.size(), 2u);
  // The descriptors have no names; the peaks are numbered in collection order.
  EXPECT_EQ(nameOf(peaks[0].get()), "Pk01");
  EXPECT_EQ(nameOf(peaks[1].get()), "Pk02");
  // The region ends 1 eV from the first peak: its own background leans on the peak's tail.
  EXPECT_NEAR(numberOf(peaks[0].get(), &IPeak::get_Be), 295.0, 0.03);
  EXPECT_NEAR(numberOf(peaks[1].get(), &IPeak::get_Be), 292.5, 0.03);
  EXPECT_EQ(numberOf(peaks[1].get(), &IPeak::get_GaussPct), 80.0);
}

TEST_F(PeakFitFromDescriptorsTest, SearchedPeaksAreFittedBack) {
  com::ComPtr<IPeakDescriptorCollection> found;
  // The widest range the search accepts for 201 points, with seven points left free at each end.
  // What it finds goes into the fit unchanged.
  ASSERT_EQ(dataset->SearchForPeaks(kNpts - 8, 7, VARIANT_FALSE, found.out()), S_OK);
  com::ComPtr<ICompositionGroup> group;
  ASSERT_EQ(fitDescriptors(found.get(), group), S_OK);
  ASSERT_TRUE(group);
  const auto peaks = peaksOf(group.get());
  ASSERT_EQ(peaks.size(), 2u);
  // The search walks from the high-energy end: the second true peak comes first.
  EXPECT_EQ(nameOf(peaks[0].get()), "Pk01");
  EXPECT_NEAR(numberOf(peaks[0].get(), &IPeak::get_Be), kTruth[1].mean, 0.05);
  EXPECT_NEAR(numberOf(peaks[1].get(), &IPeak::get_Be), kTruth[0].mean, 0.05);
}

// Descriptors are fitted as they come: a mean past the covered interval would refuse a group's peak.
TEST_F(PeakFitFromDescriptorsTest, PeaksAreFittedWithoutTheStartingChecksOfAGroup) {
  auto descriptors = newCollection();
  // The covered interval runs from index 96 to 160, that is from 290.4 down to 284.0 eV. The
  // second descriptor's mean, 290.5 eV, lies one point outside.
  addDescriptor(descriptors.get(), 289.0, 1.2, 2800.0, indexOf(290.4), indexOf(284.0));
  addDescriptor(descriptors.get(), 290.5, 1.2, 1400.0, indexOf(290.4), indexOf(289.5));
  com::ComPtr<ICompositionGroup> group;
  ASSERT_EQ(fitDescriptors(descriptors.get(), group), S_OK);
  ASSERT_TRUE(group);
  const auto peaks = peaksOf(group.get());
  ASSERT_EQ(peaks.size(), 2u);
  // The interval ends on the second peak's top, so its least-squares peaks need not lie at the true ones.
  for (const auto& peak : peaks) {
    EXPECT_GE(numberOf(peak.get(), &IPeak::get_Be), 284.0);
    EXPECT_LE(numberOf(peak.get(), &IPeak::get_Be), 290.4);
  }
  EXPECT_EQ(groupCount(dataset.get()), 1);
}

TEST_F(PeakFitFromDescriptorsTest, EmptyCollectionMakesNoGroup) {
  auto descriptors = newCollection();
  auto held = com::createObject<ICompositionGroup>("Spectrel.CompositionGroup");
  // After the reset, group holds the last reference, so the lock count can show whether the call
  // releases it.
  com::ComPtr<ICompositionGroup> group = held;
  held.reset();
  const long withHeld = com::Module::lockCount();
  ASSERT_EQ(fitDescriptors(descriptors.get(), group), S_OK);
  // Success without a group: the slot is emptied even though it held one before the call.
  EXPECT_FALSE(group);
  EXPECT_LT(com::Module::lockCount(), withHeld);  // the group Value held was let go
  EXPECT_EQ(groupCount(dataset.get()), 0);
}

TEST_F(PeakFitFromDescriptorsTest, DescriptorReachingPastTheSpectrumIsRefused) {
  auto descriptors = newCollection();
  // Index 201 is one past the last point, 200. The first descriptor limit is valid, so the refusal
  // comes from the low end.
  addDescriptor(descriptors.get(), 289.0, 1.2, 3000.0, 100, kNpts);
  com::ComPtr<ICompositionGroup> group;
  EXPECT_EQ(fitDescriptors(descriptors.get(), group), DISP_E_EXCEPTION);
  EXPECT_EQ(takeErrorText(), "PeakFitFromDescriptors: Invalid intervals of input peak parameters");
  EXPECT_EQ(groupCount(dataset.get()), 0);
}

TEST_F(PeakFitFromDescriptorsTest, MissingArgumentsAreRefused) {
  com::ComPtr<ICompositionGroup> group;
  // A missing collection is an invalid argument, while a missing slot for the result is a pointer
  // error.
  EXPECT_EQ(fitDescriptors(nullptr, group), E_INVALIDARG);
  auto descriptors = newCollection();
  EXPECT_EQ(dataset->PeakFitFromDescriptors(descriptors.get(), nullptr), E_POINTER);
}

class InteractiveFitTest : public FitInterfaceTest {
 protected:
  // The fit interval, the range of points to display and the range of counts on the vertical axis,
  // in the order in which the method takes them.
  struct Call {
    Interval fit;
    LONG displayLow;
    LONG displayHigh;
    LONG lowCounts;
    LONG highCounts;
  };
  HRESULT perform(const Call& c) {
    ICompositionGroup* slot = nullptr;
    const HRESULT hr = dataset->PerformPeakFit(c.fit.low, c.fit.mid, c.fit.high, c.fit.ends,
                                               static_cast<EnumBackgroundType>(c.fit.type), VARIANT_FALSE, c.displayLow,
                                               c.displayHigh, c.lowCounts, c.highCounts, &slot);
    // Checked for each call made here: whatever the reason for the failure, the slot stays empty.
    EXPECT_EQ(slot, nullptr);
    return hr;
  }
};

TEST_F(InteractiveFitTest, ArgumentsAreCheckedBeforeAnyWindow) {
  // The interval covers indices 60 to 100. A display must contain it and obey the same order, with
  // its low limit the larger index.
  const Interval fit = {100, 80, 60, 0, BckShirley};
  // Each entry breaks one rule and is otherwise acceptable, so E_INVALIDARG can be traced to it.
  // For the display of 100 to 150, the fit interval shares just the point 100. The valid call
  // afterwards gives a different error, which shows that the arguments are checked first.
  const Call refused[] = {
      {{100, 50, 60, 0, BckShirley}, 150, 40, 0, 1000},  // high above mid
      {{100, 80, 60, 0, 3}, 150, 40, 0, 1000},
      {fit, 150, 40, 500, 500},   // no count range
      {fit, 100, 61, 0, 1000},    // fit interval one point wider than the display
      {fit, 40, 150, 0, 1000},    // display upside down
      {fit, kNpts, 40, 0, 1000},  // display past the last point
      {fit, 150, -1, 0, 1000},    // display before the first point
      {fit, 150, 100, 0, 1000},   // fit interval outside the display
  };
  for (const Call& c : refused) EXPECT_EQ(perform(c), E_INVALIDARG) << c.displayLow << " " << c.displayHigh;
  // This process shows no windows.
  EXPECT_EQ(perform({fit, 150, 40, 0, 1000}), DISP_E_EXCEPTION);
  EXPECT_EQ(takeErrorText(), "The peak fit window needs an application that shows windows");
}

TEST_F(InteractiveFitTest, ValueMustHoldAGroupToEditAndNoneToPerform) {
  auto group = newGroup();
  ICompositionGroup* filled = group.get();
  ICompositionGroup* empty = nullptr;
  // The two methods ask for opposite things: a new fit wants an empty slot, an edit wants a group
  // in it. Either mistake is E_POINTER.
  EXPECT_EQ(dataset->PerformPeakFit(100, 80, 60, 0, BckShirley, VARIANT_FALSE, 150, 40, 0, 1000, &filled), E_POINTER);
  EXPECT_EQ(dataset->EditPeakFit(100, 80, 60, 0, BckShirley, VARIANT_FALSE, 150, 40, 0, 1000, &empty), E_POINTER);
  EXPECT_EQ(dataset->EditPeakFit(100, 80, 60, 0, BckShirley, VARIANT_FALSE, 150, 40, 0, 1000, nullptr), E_POINTER);
  // With a group in the slot the edit passes its argument checks and fails at the window instead.
  // The group must still be in the slot afterwards.
  EXPECT_EQ(dataset->EditPeakFit(100, 80, 60, 0, BckShirley, VARIANT_FALSE, 150, 40, 0, 1000, &filled),
            DISP_E_EXCEPTION);
  EXPECT_EQ(filled, group.get());
}

}  // namespace
