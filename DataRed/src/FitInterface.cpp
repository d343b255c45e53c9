/*
 * Carries peaks between the COM objects and the fitting core. On the way in, a group's peaks and
 * constraints become plain fit inputs; on the way out, StoreFitResults writes a report into a
 * composition group, its peaks and their constraints. Two entry points run the fit directly and
 * two open a window for it, and they differ in where the starting peaks come from and what they
 * accept in Value. Larger indices mean lower binding energy throughout, so HighBEIndex is the
 * smallest index of an interval.
 */
#include "FitInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "spectrelcore/Background.h"
#include "CompositionGroupImpl.h"
#include "DataReductionEngineImpl.h"
#include "FitWindowModule.h"
#include "PeakDescriptorImpl.h"
#include "PeakFitConstraintImpl.h"
#include "PeakImpl.h"
#include "SpectrelModule.h"
#include "SpectrumDatasetImpl.h"

namespace spectrel {
namespace {

constexpr double newPeakSensitivityFactor = 999.0;
constexpr double newPeakSensFactorExp = 0.7;

// The four fit entry points run their bodies in here, so what the helpers throw leaves as an
// HRESULT reported for the dataset. LoadGroupPeaks and StoreFitResults have no such wrapper and
// throw to their caller.
template <class Body>
HRESULT guardedDataset(Body&& body) {
  return guarded(IID_ISpectrumDataset, CLSID_SpectrumDataset, std::forward<Body>(body));
}

std::string textOf(const com::Bstr& text) { return std::string(text.view()); }

// Positions count from 1, unlike the indices into the vectors built from these lists.
com::ComPtr<IPeak> peakAt(IPeakList* peaks, LONG position) {
  com::ComPtr<IPeak> peak;
  COM_CHECK(peaks->get_Item(position, peak.out()));
  return peak;
}

com::ComPtr<IPeakList> peaksOf(ICompositionGroup* group) {
  com::ComPtr<IPeakList> peaks;
  COM_CHECK(group->get_Peaks(peaks.out()));
  SPECTREL_CHECK(peaks != nullptr);
  if (!peaks) throw SpectrelError("Composition group has no peak list");
  return peaks;
}

LONG countOf(IPeakList* peaks) {
  LONG count = 0;
  COM_CHECK(peaks->get_Count(&count));
  return count;
}

std::string displayNameOf(IPeak* peak) {
  com::Bstr name;
  COM_CHECK(peak->get_DisplayName(name.out()));
  return textOf(name);
}

// The link a constraint of a group's peak asks for; masters are found among the group's peaks.
FitParamLink LinkOf(IPeakFitConstraint* constraint, const std::vector<com::ComPtr<IPeak>>& groupPeaks) {
  VARIANT_BOOL isFixed = VARIANT_FALSE;
  EnumPkParamTypes param = PkHt;
  COM_CHECK(constraint->get_IsFixed(&isFixed));
  COM_CHECK(constraint->get_PkParam(&param));
  FitParamLink link;
  link.param = ToFitParam(param);
  link.fixed = isFixed != VARIANT_FALSE;
  // For a fixed parameter the constant, master and relation are not read, and the link keeps its
  // defaults for them.
  if (link.fixed) return link;

  EnumPkParamTypes masterParam = PkHt;
  EnumPkConstraintTypes relation = PkPrmDifference;
  com::ComPtr<IPeak> master;
  COM_CHECK(constraint->get_ConstValue(&link.constant));
  COM_CHECK(constraint->get_MasterPeakParam(&masterParam));
  COM_CHECK(constraint->get_RelationType(&relation));
  COM_CHECK(constraint->get_MasterPeak(master.out()));
  link.masterParam = ToFitParam(masterParam);
  link.relation = ToFitRelation(relation);
  // Without a master the link still carries constant and relation, but neither a name nor an
  // index.
  if (!master) return link;
  link.masterName = displayNameOf(master.get());
  // Masters are matched by COM identity, not by name, so two peaks with equal names stay distinct.
  // The second peak of the group gives masterPeak 1; a master outside the group leaves the index
  // unset and only its name recorded.
  for (std::size_t i = 0; i < groupPeaks.size(); ++i)
    if (com::isSameObject(groupPeaks[i].get(), master.get())) link.masterPeak = i;
  return link;
}

std::vector<FitParamLink> LinksOf(IPeak* peak, const std::vector<com::ComPtr<IPeak>>& groupPeaks) {
  com::ComPtr<IPeakFitConstraintCollection> constraints;
  LONG count = 0;
  COM_CHECK(peak->get_Constraints(constraints.out()));
  COM_CHECK(constraints->get_Count(&count));
  std::vector<FitParamLink> links;
  for (LONG i = 1; i <= count; ++i) {
    com::ComPtr<IPeakFitConstraint> constraint;
    COM_CHECK(constraints->get_Item(com::Variant(i), constraint.out()));
    links.push_back(LinkOf(constraint.get(), groupPeaks));
  }
  return links;
}

// The record a descriptor holds; descriptors of other implementations are read member by member.
TPeakSearch::PeakDescriptor RecordOf(IPeakDescriptor* descriptor) {
  if (const auto* own = com::implementationOf<TPeakDescriptorImpl>(descriptor)) return own->Record();
  TPeakSearch::PeakDescriptor record;
  // These two getters deliver a LONG and a VARIANT_BOOL, so they go through locals and are
  // converted below.
  LONG height = 0;
  VARIANT_BOOL multiplet = VARIANT_FALSE;
  COM_CHECK(descriptor->get_Mean(&record.Mean));
  COM_CHECK(descriptor->get_Fwhm(&record.Fwhm));
  COM_CHECK(descriptor->get_Height(&height));
  COM_CHECK(descriptor->get_Area(&record.Area));
  COM_CHECK(descriptor->get_Background(&record.Background));
  COM_CHECK(descriptor->get_IndexofMaximum(&record.IndexofMaximum));
  COM_CHECK(descriptor->get_HighIndex(&record.HighIndex));
  COM_CHECK(descriptor->get_LowIndex(&record.LowIndex));
  COM_CHECK(descriptor->get_MidIndex(&record.MidIndex));
  COM_CHECK(descriptor->get_BackgroundType(&record.BackgroundType));
  COM_CHECK(descriptor->get_IsMultiplet(&multiplet));
  record.Height = height;
  record.IsMultiplet = multiplet != VARIANT_FALSE;
  return record;
}

std::vector<TPeakSearch::PeakDescriptor> RecordsOf(IPeakDescriptorCollection* descriptors, LONG count) {
  std::vector<TPeakSearch::PeakDescriptor> records;
  for (LONG i = 1; i <= count; ++i) {
    com::ComPtr<IPeakDescriptor> descriptor;
    COM_CHECK(descriptors->get_Item(com::Variant(i), descriptor.out()));
    records.push_back(RecordOf(descriptor.get()));
  }
  return records;
}

// Pads to two digits and grows beyond them: 3 gives Pk03, 100 gives Pk100. Even a 20-digit number
// fits in the 24 bytes with its terminator.
std::string NumberedPeakName(std::size_t number) {
  char name[24];
  std::snprintf(name, sizeof name, "Pk%02zu", number);
  return name;
}

// Decides which group receives the results. A group that already belongs to this dataset is
// emptied and reused; for one from elsewhere the caller's reference is dropped and a new group is
// made. The caller has to attach a new group to the dataset, which is what isNew tells it.
com::ComPtr<TCompositionGroupImpl> GroupToFill(TSpectrumDatasetImpl& dataset, ICompositionGroup** Value, bool& isNew) {
  if (*Value) {
    com::ComPtr<ISpectrumDataset> parent;
    COM_CHECK((*Value)->get_Parent(parent.out()));
    // Comparing implementation objects recognises the dataset whichever interface pointer the
    // parent is returned through.
    if (com::implementationOf<TSpectrumDatasetImpl>(parent.get()) == &dataset) {
      com::ComPtr<TCompositionGroupImpl> group(com::implementationOf<TCompositionGroupImpl>(*Value));
      SPECTREL_CHECK(group != nullptr);
      if (!group) throw SpectrelError("Composition group of another implementation");
      com::ComPtr<IPeakList> peaks = peaksOf(group.get());
      // Removing from the end keeps the lower positions valid; counting upwards would skip peaks
      // as the list closes up.
      for (LONG i = countOf(peaks.get()); i >= 1; --i) COM_CHECK(peaks->Remove(peakAt(peaks.get(), i).get()));
      isNew = false;
      return group;
    }
    (*Value)->Release();
    *Value = nullptr;
  }
  // Here *Value is null, either from the start or just cleared, so a failed creation leaves the
  // caller no stale pointer.
  isNew = true;
  try {
    return makeOwned<TCompositionGroupImpl>();
  } catch (const std::exception&) { throw SpectrelError("Failure creating comp group after peak fitting"); }
}

void FillGroup(TCompositionGroupImpl& group, const TSpectrumDatasetImpl& dataset, const FitReport& report,
               const FitInterval& interval) {
  group.SetFitArrays(report.background, report.envelope);
  group.put_Area(report.area);
  group.put_BackgroundType(static_cast<EnumBackgroundType>(interval.BackgroundType));
  group.put_LowBEIndex(interval.LowBEIndex);
  group.put_MidBEIndex(interval.MidBEIndex);
  group.put_HighBEIndex(interval.HighBEIndex);
  group.put_NumEndPtsAveraged(interval.NumEndPointsToAverage);
  group.put_MultFlag(interval.MultFlag ? VARIANT_TRUE : VARIANT_FALSE);
  // The group's axis begins at the high binding-energy end, the interval's smallest index, and
  // advances by DBe per point.
  group.SetEnergyAxis(dataset.spectrum().BeOfIndex(interval.HighBEIndex), dataset.spectrum().DBe);
  // The first of equal maxima wins, and the offset counts from the envelope's own start, not the
  // spectrum's: 5, 9, 9 gives maximum 9 at offset 1. An empty envelope gives 0 for both.
  const auto largest = std::max_element(report.envelope.begin(), report.envelope.end());
  group.put_Maximum(largest == report.envelope.end() ? 0 : *largest);
  group.put_MaxOffset(static_cast<LONG>(largest - report.envelope.begin()));
  group.put_Chisquare(report.chiSquare);
  group.put_NumIterations(static_cast<LONG>(report.iterations));
  group.put_WasFitted(VARIANT_TRUE);
}

// Makes a free-standing peak from one result; it belongs to no list until StoreFitResults adds it.
com::ComPtr<TPeakImpl> NewFittedPeak(const FitPeakResult& fitted) {
  com::ComPtr<TPeakImpl> peak = makeOwned<TPeakImpl>();
  com::Variant envelope;
  StoreLongsInVariant(fitted.profile, &envelope);
  SPECTREL_CHECK_HR(peak->put_EnvelopeArray(envelope));
  peak->put_SensitivityFactor(newPeakSensitivityFactor);
  peak->put_Be(fitted.mean);
  peak->put_Fwhm(fitted.fwhm);
  peak->put_Height(fitted.height);
  peak->put_Area(fitted.area);
  // The core works with fractions and the peak object with percent, so 0.8 is stored as 80.
  // LoadGroupPeaks divides by the same 100.
  peak->put_GaussPct(fitted.gauss * 100.0);
  peak->put_AsymmPct(fitted.asymmetry * 100.0);
  peak->put_SrcEnergy(GetReferenceEnergy());
  peak->put_SensFactorExp(newPeakSensFactorExp);
  peak->put_IsFitted(VARIANT_TRUE);
  peak->put_SpreadsheetRow(0);
  peak->put_SpreadsheetID(0);
  peak->put_PeakGroupID(0);
  peak->put_DisplayName(com::Bstr(fitted.name).get());
  return peak;
}

// The constraint object of a fixed or slave result parameter; none when a slave's master was not stored.
com::ComPtr<TPeakFitConstraintImpl> NewConstraint(const FitParamLink& link,
                                                  const std::vector<com::ComPtr<TPeakImpl>>& peaks) {
  // masterPeak indexes peaks in report order, so with three stored peaks 2 is accepted and 3
  // yields no constraint.
  if (!link.fixed && (!link.masterPeak || *link.masterPeak >= peaks.size())) return {};
  com::ComPtr<TPeakFitConstraintImpl> constraint = makeOwned<TPeakFitConstraintImpl>();
  const auto param = static_cast<EnumPkParamTypes>(ToPkParam(link.param));
  constraint->put_ConstValue(link.constant);
  constraint->put_PkParam(param);
  // A fixed parameter names itself as master parameter and gets no master peak. LinkOf stops at
  // the fixed flag, so it never reads these fillers back.
  if (link.fixed) {
    constraint->put_IsFixed(VARIANT_TRUE);
    constraint->put_MasterPeakParam(param);
    constraint->put_RelationType(PkPrmFraction);
    return constraint;
  }
  constraint->put_IsFixed(VARIANT_FALSE);
  constraint->put_MasterPeak(peaks[*link.masterPeak].get());
  constraint->put_MasterPeakParam(static_cast<EnumPkParamTypes>(ToPkParam(link.masterParam)));
  // Only a ratio is told apart here; any other relation is stored as a difference.
  constraint->put_RelationType(link.relation == PKFIT::Relation::Ratio ? PkPrmFraction : PkPrmDifference);
  return constraint;
}

// Runs after all peaks exist, because a slave may refer to a master later in the list. The peaks
// must be in the same order as report.peaks, since both are read with one index.
void StoreFitConstraints(const FitReport& report, const std::vector<com::ComPtr<TPeakImpl>>& peaks) {
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    com::ComPtr<IPeakFitConstraintCollection> constraints;
    COM_CHECK(peaks[i]->get_Constraints(constraints.out()));
    for (const FitParamLink& link : report.peaks[i].links)
      if (auto constraint = NewConstraint(link, peaks)) SPECTREL_CHECK_HR(constraints->Add(constraint.get()));
  }
}

// Each refusal on a line of its own.
std::string RefusalMessage(const std::vector<std::string>& errors) {
  std::string message;
  for (const std::string& line : errors) message += line + "\r\n";
  return message;
}

// Only a completed fit reaches the group. Refusal and nothing to fit throw, and an abort returns
// S_FALSE, so in these cases *Value and its peaks stay as they were.
HRESULT StoreOutcome(TSpectrumDatasetImpl& dataset, const FitReport& report, const FitInterval& interval,
                     ICompositionGroup** Value) {
  switch (report.outcome) {
    case FitOutcome::Refused: throw SpectrelError(RefusalMessage(report.errors));
    case FitOutcome::NothingToFit: com::fail(E_FAIL);
    case FitOutcome::Aborted: return S_FALSE;
    case FitOutcome::Completed: break;
  }
  return StoreFitResults(dataset, report, interval, Value);
}

// Ends may coincide but not cross: with 100 points, high 20, mid 30, low 40 passes, as does 20,
// 20, 20, while a low index of 100 fails. The background test relies on the enum values running
// from BckNone to BckShirley.
bool IsFitInterval(const TSpectrumDatasetImpl& dataset, LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex,
                   LONG NumEndPointsToAverage, LONG BackgroundType) {
  return 0 <= HighBEIndex && HighBEIndex <= MidBEIndex && MidBEIndex <= LowBEIndex &&
         LowBEIndex < dataset.spectrum().Npts() && NumEndPointsToAverage >= 0 && BackgroundType >= BckNone &&
         BackgroundType <= BckShirley;
}

// The window's plot: the displayed stretch in ascending energy, the fit range inside it.
fitwindow::FitWindowSetup WindowSetup(TSpectrumDatasetImpl& dataset, LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex,
                                      LONG NumEndPointsToAverage, LONG BackgroundType, LONG DisplayLowbeIndex,
                                      LONG DisplayHighbeIndex, LONG DisplayLowCounts, LONG DisplayHighCounts) {
  const spectrel::SpectrumData& spectrum = dataset.spectrum();
  fitwindow::FitWindowSetup setup;
  com::Bstr name;
  COM_CHECK(dataset.get_Name(name.out()));
  setup.caption = textOf(name);
  // Going from the largest index down reverses the counts into ascending energy, and the positive
  // step below matches that direction.
  for (LONG i = DisplayLowbeIndex; i >= DisplayHighbeIndex; --i) setup.counts.push_back(spectrum.Counts[i]);
  setup.lowBe = spectrum.BeOfIndex(DisplayLowbeIndex);
  setup.step = std::fabs(spectrum.DBe);
  // Positions within the plot, not the spectrum. A display from 50 down to 10 with a fit from 40
  // down to 20 gives 10 and 30, hence the 21 background points checked below.
  setup.fitFirst = DisplayLowbeIndex - LowBEIndex;
  setup.fitLast = DisplayLowbeIndex - HighBEIndex;
  setup.background =
      CalculateBackground(spectrum.Counts, LowBEIndex, MidBEIndex, HighBEIndex, NumEndPointsToAverage, BackgroundType);
  SPECTREL_CHECK(setup.background.size() == static_cast<std::size_t>(setup.fitLast - setup.fitFirst + 1));
  setup.lowCounts = DisplayLowCounts;
  setup.highCounts = DisplayHighCounts;
  return setup;
}

// The body of both interactive fits: the fit interval lies inside the displayed stretch of the spectrum.
HRESULT RunInteractiveFit(TSpectrumDatasetImpl& dataset, LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex,
                          LONG NumEndPointsToAverage, EnumBackgroundType BackgroundType, VARIANT_BOOL MultFlag,
                          LONG DisplayLowbeIndex, LONG DisplayHighbeIndex, LONG DisplayLowCounts,
                          LONG DisplayHighCounts, ICompositionGroup** Value) {
  // These checks have to precede WindowSetup, which indexes the counts and subtracts the limits
  // without testing them.
  if (!IsFitInterval(dataset, LowBEIndex, MidBEIndex, HighBEIndex, NumEndPointsToAverage, BackgroundType))
    return E_INVALIDARG;
  // The strict comparison demands at least two displayed points.
  if (!(0 <= DisplayHighbeIndex && DisplayHighbeIndex < DisplayLowbeIndex &&
        DisplayLowbeIndex < dataset.spectrum().Npts()))
    return E_INVALIDARG;
  if (!(DisplayHighbeIndex <= HighBEIndex && LowBEIndex <= DisplayLowbeIndex)) return E_INVALIDARG;
  if (!(DisplayHighCounts > DisplayLowCounts)) return E_INVALIDARG;

  fitwindow::FitWindowSetup setup =
      WindowSetup(dataset, LowBEIndex, MidBEIndex, HighBEIndex, NumEndPointsToAverage, BackgroundType,
                  DisplayLowbeIndex, DisplayHighbeIndex, DisplayLowCounts, DisplayHighCounts);
  // The group's present peaks seed the window; when *Value is null it opens without a seed.
  if (*Value) setup.seed = LoadGroupPeaks(*Value);
  const fitwindow::FitWindowResult result = fitwindow::OpenFitWindow(setup);
  switch (result.outcome) {
    case fitwindow::FitWindowOutcome::Aborted: return S_FALSE;
    case fitwindow::FitWindowOutcome::Cancelled:
      // Cancelling gives up the caller's reference and returns S_OK with a null group, while an
      // abort above returns S_FALSE and leaves *Value alone. Nothing here takes the group out of
      // the dataset.
      if (*Value) (*Value)->Release();
      *Value = nullptr;
      return S_OK;
    case fitwindow::FitWindowOutcome::Saved: break;
  }
  // StoreFitResults requires at least one peak, and it must not start emptying a group for a
  // result without any.
  if (result.report.peaks.empty()) throw SpectrelError("PerformPeakFit: No peaks");
  const FitInterval interval{LowBEIndex, MidBEIndex, HighBEIndex, NumEndPointsToAverage, MultFlag != 0, BackgroundType};
  return StoreFitResults(dataset, result.report, interval, Value);
}

}  // namespace

// Any parameter outside these five becomes ptInvalid, so an unknown constraint still produces a
// link.
PKFIT::ParamType ToFitParam(EnumPkParamTypes param) {
  switch (param) {
    case PkHt: return PKFIT::ptHeight;
    case PkBe: return PKFIT::ptMean;
    case PkFwhm: return PKFIT::ptWidth;
    case PkGaussPct: return PKFIT::ptGauss;
    case PkAsymmPct: return PKFIT::ptAsymm;
    default: return PKFIT::ptInvalid;
  }
}

PKFIT::Relation ToFitRelation(EnumPkConstraintTypes relation) {
  switch (relation) {
    case PkPrmDifference: return PKFIT::Relation::Difference;
    case PkPrmFraction: return PKFIT::Relation::Ratio;
    default: return PKFIT::Relation::None;
  }
}

// Reverses ToFitParam for its five parameters; anything else gives -1.
LONG ToPkParam(PKFIT::ParamType param) {
  switch (param) {
    case PKFIT::ptMean: return PkBe;
    case PKFIT::ptHeight: return PkHt;
    case PKFIT::ptWidth: return PkFwhm;
    case PKFIT::ptGauss: return PkGaussPct;
    case PKFIT::ptAsymm: return PkAsymmPct;
    default: return -1;
  }
}

std::vector<FitPeakInput> LoadGroupPeaks(ICompositionGroup* group) {
  SPECTREL_CHECK(group != nullptr);
  com::ComPtr<IPeakList> list = peaksOf(group);
  std::vector<com::ComPtr<IPeak>> groupPeaks;
  // The whole list is collected first, so that a peak's constraint can find a master that comes
  // after it.
  for (LONG i = 1, count = countOf(list.get()); i <= count; ++i) groupPeaks.push_back(peakAt(list.get(), i));

  std::vector<FitPeakInput> inputs;
  for (const auto& peak : groupPeaks) {
    FitPeakInput input;
    double gaussPct = 0.0;
    double asymmPct = 0.0;
    input.name = displayNameOf(peak.get());
    COM_CHECK(peak->get_Be(&input.mean));
    COM_CHECK(peak->get_Fwhm(&input.width));
    COM_CHECK(peak->get_Height(&input.height));
    COM_CHECK(peak->get_GaussPct(&gaussPct));
    COM_CHECK(peak->get_AsymmPct(&asymmPct));
    input.gauss = gaussPct / 100.0;
    input.asymmetry = asymmPct / 100.0;
    input.links = LinksOf(peak.get(), groupPeaks);
    inputs.push_back(std::move(input));
  }
  return inputs;
}

// Writes a report into the group chosen by GroupToFill: first the group's own values, then the
// peaks, then the constraints that link them. The report must hold at least one peak. Failures are
// thrown, and S_OK is the only value returned.
HRESULT StoreFitResults(TSpectrumDatasetImpl& dataset, const FitReport& report, const FitInterval& interval,
                        ICompositionGroup** Value) {
  SPECTREL_CHECK(Value != nullptr && !report.peaks.empty());
  bool isNew = false;
  // Reusing a group deletes its old peaks here, so anything the fit needs from them must have been
  // read already, and a later failure does not bring them back.
  com::ComPtr<TCompositionGroupImpl> group = GroupToFill(dataset, Value, isNew);
  FillGroup(*group, dataset, report, interval);
  // A reused group already has this dataset as its parent; adding it again is therefore skipped.
  if (isNew) {
    com::ComPtr<ICompositionGroupCollection> groups;
    COM_CHECK(dataset.get_CompositionGroups(groups.out()));
    SPECTREL_CHECK_HR(groups->Add(group.get()));
  }

  com::ComPtr<IPeakList> list = peaksOf(group.get());
  std::vector<com::ComPtr<TPeakImpl>> peaks;
  for (const FitPeakResult& fitted : report.peaks) {
    peaks.push_back(NewFittedPeak(fitted));
    SPECTREL_CHECK_HR(list->Add(peaks.back().get()));
  }
  StoreFitConstraints(report, peaks);

  // For a new group the local reference passes to the caller. For a reused one the caller still
  // holds its own reference, and the local one is simply released.
  if (isNew) *Value = group.detach();
  return S_OK;
}

HRESULT RunNonInteractiveFit(TSpectrumDatasetImpl& dataset, LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex,
                             LONG NumEndPointsToAverage, EnumBackgroundType BackgroundType, VARIANT_BOOL MultFlag,
                             ICompositionGroup** Value, const FitProgress& progress) {
  return guardedDataset([&]() -> HRESULT {
    // An existing group is required, because its peaks and constraints are the starting values of
    // the fit.
    if (!Value || !*Value) return E_POINTER;
    if (!IsFitInterval(dataset, LowBEIndex, MidBEIndex, HighBEIndex, NumEndPointsToAverage, BackgroundType))
      return E_INVALIDARG;
    const spectrel::SpectrumData& spectrum = dataset.spectrum();
    FitRequest request;
    request.region = CutFitRegion(spectrum.Counts, spectrum.LowBe, spectrum.DBe, LowBEIndex, MidBEIndex, HighBEIndex);
    // Has to come before StoreOutcome, which may empty this very group.
    request.peaks = LoadGroupPeaks(*Value);
    const FitReport report = RunPeakFit(request, progress);
    const FitInterval interval{LowBEIndex,    MidBEIndex,    HighBEIndex, NumEndPointsToAverage,
                               MultFlag != 0, BackgroundType};
    return StoreOutcome(dataset, report, interval, Value);
  });
}

HRESULT PeakFitFromDescriptors(TSpectrumDatasetImpl& dataset, IPeakDescriptorCollection* PeakDescriptors,
                               ICompositionGroup** Value) {
  return guardedDataset([&]() -> HRESULT {
    if (!PeakDescriptors) return E_INVALIDARG;
    if (!Value) return E_POINTER;
    // A group passed in is never reused: its reference is released at once, even if the fit then
    // fails, so any result is a new group.
    if (*Value) {
      (*Value)->Release();
      *Value = nullptr;
    }
    LONG count = 0;
    COM_CHECK(PeakDescriptors->get_Count(&count));
    // No descriptors counts as success, with a null group as the result.
    if (count <= 0) return S_OK;

    const spectrel::SpectrumData& spectrum = dataset.spectrum();
    const std::vector<TPeakSearch::PeakDescriptor> records = RecordsOf(PeakDescriptors, count);
    const DescriptorInterval covered = CoverDescriptors(records, spectrum.Npts());
    FitRequest request = FitRequestFromDescriptors(spectrum.Counts, spectrum.LowBe, spectrum.DBe, records);
    // The names are assigned before the fit because the results are stored under the names the
    // report returns; numbering starts at Pk01.
    for (std::size_t i = 0; i < request.peaks.size(); ++i) request.peaks[i].name = NumberedPeakName(i + 1);
    const FitReport report = RunPeakFit(request);
    // The mid index repeats the high end, and no end points are averaged.
    const FitInterval interval{covered.lowBEIndex, covered.highBEIndex, covered.highBEIndex, 0, false, BckShirley};
    return StoreOutcome(dataset, report, interval, Value);
  });
}

HRESULT EditPeakFit(TSpectrumDatasetImpl& dataset, LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex,
                    LONG NumEndPointsToAverage, EnumBackgroundType BackgroundType, VARIANT_BOOL MultFlag,
                    LONG DisplayLowbeIndex, LONG DisplayHighbeIndex, LONG DisplayLowCounts, LONG DisplayHighCounts,
                    ICompositionGroup** Value) {
  return guardedDataset([&]() -> HRESULT {
    // Editing needs a group to start from. If that group belongs to another dataset, saving
    // replaces *Value with a new group in this one.
    if (!Value || !*Value) return E_POINTER;
    return RunInteractiveFit(dataset, LowBEIndex, MidBEIndex, HighBEIndex, NumEndPointsToAverage, BackgroundType,
                             MultFlag, DisplayLowbeIndex, DisplayHighbeIndex, DisplayLowCounts, DisplayHighCounts,
                             Value);
  });
}

HRESULT PerformPeakFit(TSpectrumDatasetImpl& dataset, LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex,
                       LONG NumEndPointsToAverage, EnumBackgroundType BackgroundType, VARIANT_BOOL MultFlag,
                       LONG DisplayLowbeIndex, LONG DisplayHighbeIndex, LONG DisplayLowCounts, LONG DisplayHighCounts,
                       ICompositionGroup** Value) {
  return guardedDataset([&]() -> HRESULT {
    // The opposite condition to EditPeakFit: Value must point to a null pointer, so the window
    // opens without starting peaks and saving creates a new group.
    if (!Value || *Value) return E_POINTER;
    return RunInteractiveFit(dataset, LowBEIndex, MidBEIndex, HighBEIndex, NumEndPointsToAverage, BackgroundType,
                             MultFlag, DisplayLowbeIndex, DisplayHighbeIndex, DisplayLowCounts, DisplayHighCounts,
                             Value);
  });
}

}  // namespace spectrel
