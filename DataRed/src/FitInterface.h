#pragma once
// The dataset's peak-fit operations: a composition group's peaks and constraints go into the
// fit model, and the fitted peaks come back as a composition group of the dataset.
#include <vector>

#include "spectrelcore/FitRequest.h"
#include "interfaces/Spectrel.h"

class TSpectrumDatasetImpl;

namespace spectrel {

// The interval and background settings a fitted group keeps.
struct FitInterval {
  LONG LowBEIndex = 0;
  LONG MidBEIndex = 0;
  LONG HighBEIndex = 0;
  LONG NumEndPointsToAverage = 0;
  bool MultFlag = false;
  LONG BackgroundType = 0;
};

PKFIT::ParamType ToFitParam(EnumPkParamTypes param);
PKFIT::Relation ToFitRelation(EnumPkConstraintTypes relation);
// The peak parameter of a fit-model parameter, or -1 when it has none.
LONG ToPkParam(PKFIT::ParamType param);

// The group's peaks, in group order, with their constraints as links between them.
std::vector<FitPeakInput> LoadGroupPeaks(ICompositionGroup* group);

// Writes a completed fit into the group Value holds when it belongs to the dataset (its old
// peaks give way to the fitted ones), else into a new group added to the dataset and returned in Value.
HRESULT StoreFitResults(TSpectrumDatasetImpl& dataset, const FitReport& report, const FitInterval& interval,
                        ICompositionGroup** Value);

// The dataset's PeakFitNonInteractive: refits the group Value holds. S_FALSE, with nothing
// stored, when progress stops the fit.
HRESULT RunNonInteractiveFit(TSpectrumDatasetImpl& dataset, LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex,
                             LONG NumEndPointsToAverage, EnumBackgroundType BackgroundType, VARIANT_BOOL MultFlag,
                             ICompositionGroup** Value, const FitProgress& progress = {});

// The dataset's PeakFitFromDescriptors: fits one peak per descriptor into a new group.
HRESULT PeakFitFromDescriptors(TSpectrumDatasetImpl& dataset, IPeakDescriptorCollection* PeakDescriptors,
                               ICompositionGroup** Value);

// The dataset's interactive fits: the user places and fits peaks in the fit window. EditPeakFit answers
// S_FALSE, with Value unchanged, when the user aborts on the group's refused peaks; Cancel clears Value.
HRESULT EditPeakFit(TSpectrumDatasetImpl& dataset, LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex,
                    LONG NumEndPointsToAverage, EnumBackgroundType BackgroundType, VARIANT_BOOL MultFlag,
                    LONG DisplayLowbeIndex, LONG DisplayHighbeIndex, LONG DisplayLowCounts, LONG DisplayHighCounts,
                    ICompositionGroup** Value);
HRESULT PerformPeakFit(TSpectrumDatasetImpl& dataset, LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex,
                       LONG NumEndPointsToAverage, EnumBackgroundType BackgroundType, VARIANT_BOOL MultFlag,
                       LONG DisplayLowbeIndex, LONG DisplayHighbeIndex, LONG DisplayLowCounts, LONG DisplayHighCounts,
                       ICompositionGroup** Value);

}  // namespace spectrel
