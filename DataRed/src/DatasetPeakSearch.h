#pragma once
// The dataset's peak search: the peaks found in an index range, as peak descriptors.
#include "interfaces/Spectrel.h"

class TSpectrumDatasetImpl;

namespace spectrel {

// LowBeOffset is the larger index (the low binding-energy end) of the range searched.
HRESULT SearchForPeaks(TSpectrumDatasetImpl& dataset, LONG LowBeOffset, LONG HighBeOffset, VARIANT_BOOL FindMultiplets,
                       IPeakDescriptorCollection** Results);

}  // namespace spectrel
