/*
 * Checks an index range, runs the core peak search over it at the dataset's resolution and hands
 * the caller a new collection of descriptors.
 */
#include "DatasetPeakSearch.h"

#include "PeakDescriptorCollectionImpl.h"
#include "spectrelcore/PeakSearch.h"
#include "SpectrelModule.h"
#include "SpectrumDatasetImpl.h"

namespace spectrel {

HRESULT SearchForPeaks(TSpectrumDatasetImpl& dataset, LONG LowBeOffset, LONG HighBeOffset, VARIANT_BOOL FindMultiplets,
                       IPeakDescriptorCollection** Results) {
  return guarded(IID_ISpectrumDataset, CLSID_SpectrumDataset, [&]() -> HRESULT {
    const spectrel::SpectrumData& spectrum = dataset.spectrum();
    // Seven points must stay free beyond either end and the range must hold five: with 100 points,
    // 92 and 7 are the outermost offsets.
    if (!(LowBeOffset < spectrum.Npts() - 7 && HighBeOffset >= 7 && LowBeOffset - HighBeOffset + 1 >= 5))
      return E_INVALIDARG;
    if (!Results) return E_POINTER;
    LONG resolution = 0;
    COM_CHECK(dataset.get_Resolution(&resolution));
    TPeakSearch search(spectrum.Counts, spectrum.LowBe, spectrum.DBe, resolution);
    if (search.Search(HighBeOffset, LowBeOffset - HighBeOffset + 1, FindMultiplets != 0) < 0) return E_FAIL;
    com::ComPtr<TPeakDescriptorCollectionImpl> descriptors = com::make<TPeakDescriptorCollectionImpl>();
    // Results is written only once the collection is filled, so a failure leaves it untouched.
    if (HRESULT hr = descriptors->AddSearchResults(search.Results()); FAILED(hr)) return hr;
    *Results = descriptors.detach();
    return S_OK;
  });
}

}  // namespace spectrel
