// Imports an old-format data file, searches every spectrum for peaks and fits them.
#include <cstdio>

#include "com/Com.h"
#include "interfaces/Spectrel.h"

template <class T, class I>
T get(I* object, HRESULT (I::*property)(T*)) {
  T value{};
  // A failure throws here, and the error records this line and call text, not those of the caller.
  COM_CHECK((object->*property)(&value));
  return value;
}

void fitPeaks(ISpectrumDataset* dataset) {
  // Point 0 has the highest binding energy, point npts - 1 the lowest.
  LONG npts = get(dataset, &ISpectrumDataset::get_Npts);
  double highest = 0, lowest = 0;
  COM_CHECK(dataset->BEofIndex(0, &highest));
  COM_CHECK(dataset->BEofIndex(npts - 1, &lowest));
  // attach takes over the string the property handed out; the constructor from a BSTR would copy
  // it and leak the original.
  com::Bstr name = com::Bstr::attach(get(dataset, &ISpectrumDataset::get_Name));
  std::printf("%s: %ld points from %.2f down to %.2f eV binding energy\n", name.str().c_str(), static_cast<long>(npts),
              highest, lowest);

  // The search leaves 7 points at either end.
  com::ComPtr<IPeakDescriptorCollection> found;
  // With 100 points the search runs from index 92 to 7, leaving out 93 to 99 and 0 to 6.
  COM_CHECK(dataset->SearchForPeaks(npts - 8, 7, VARIANT_FALSE, found.out()));
  com::ComPtr<ICompositionGroup> group;
  COM_CHECK(dataset->PeakFitFromDescriptors(found.get(), group.out()));
  if (!group) return;

  com::ComPtr<IPeakList> peaks;
  COM_CHECK(group->get_Peaks(peaks.out()));
  // Items count from 1, unlike the points of a dataset.
  for (LONG i = 1; i <= get(peaks.get(), &IPeakList::get_Count); ++i) {
    com::ComPtr<IPeak> peak;
    COM_CHECK(peaks->get_Item(i, peak.out()));
    double be = get(peak.get(), &IPeak::get_Be);
    double source = get(peak.get(), &IPeak::get_SrcEnergy);
    // Kinetic energy is source minus binding energy: 1486.6 - 284.8 gives 1201.8 eV.
    std::printf("peak at %.2f eV binding energy (%.2f eV kinetic), FWHM %.2f eV, area %.0f\n", be, source - be,
                get(peak.get(), &IPeak::get_Fwhm), get(peak.get(), &IPeak::get_Area));
  }
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s data-file\n", argv[0]);
    return 2;
  }
  try {
    auto engine = com::createObject<IDataReductionEngine>("Spectrel.DataReductionEngine");
    com::ComPtr<IEDoc> doc;
    COM_CHECK(engine->ImportSpectra(com::Bstr(argv[1]), FileTypeUnspecified, doc.out()));
    com::ComPtr<IDatasetCollection> datasets;
    COM_CHECK(doc->get_Datasets(datasets.out()));
    for (LONG d = 1; d <= get(datasets.get(), &IDatasetCollection::get_Count); ++d) {
      com::ComPtr<ISpectrumDataset> dataset;
      COM_CHECK(datasets->get_Item(com::Variant(d), dataset.out()));
      // A failure in one dataset throws out of the loop, so the later ones are not fitted.
      fitPeaks(dataset.get());
    }
  } catch (const com::ComError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
