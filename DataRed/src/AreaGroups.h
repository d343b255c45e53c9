#pragma once
// Area groups: composition groups that measure the area of an index interval of a dataset,
// each standing for one peak.
#include "interfaces/Spectrel.h"

class TSpectrumDatasetImpl;

namespace spectrel {

// Builds and measures a group over the interval and appends it to the dataset's groups, which own it.
// Value must be present and empty.
HRESULT CreateAreaGroup(TSpectrumDatasetImpl& dataset, LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex,
                        LONG NumEndPointsToAverage, LONG BackgroundType, VARIANT_BOOL MultFlag,
                        ICompositionGroup** Value);

// The dataset's AddAreaPeak: a new area group with one peak standing for it.
HRESULT AddAreaPeak(TSpectrumDatasetImpl& dataset, LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex,
                    LONG NumEndPointsToAverage, EnumBackgroundType BackgroundType, VARIANT_BOOL MultFlag,
                    IPeak** Value);

// The dataset's RemovePeak: takes a peak out of its group, and the group out of the dataset when it empties.
HRESULT RemovePeak(TSpectrumDatasetImpl& dataset, IPeak* Value);

}  // namespace spectrel
