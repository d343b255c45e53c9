/*
 * Adds measured groups and their peaks to a dataset and takes peaks out again. AddAreaPeak first
 * has CreateAreaGroup measure the interval, then fills a new peak from the results; RemovePeak
 * goes the other way, from the peak up to its group and dataset. A new object is built under a
 * local pointer, put into its list, given its owner, and last gets one more reference for the
 * caller.
 */
#include "AreaGroups.h"

#include "CompositionGroupImpl.h"
#include "PeakImpl.h"
#include "SpectrelModule.h"
#include "SpectrumDatasetImpl.h"

namespace spectrel {
namespace {

// Gives all three functions the same interface and class ids, those of the dataset, when they run
// through guarded.
template <class Body>
HRESULT guardedDataset(Body&& body) {
  return guarded(IID_ISpectrumDataset, CLSID_SpectrumDataset, std::forward<Body>(body));
}

// The local pointer lets go on return, so the reference is good only as long as the dataset keeps
// its collection.
TCompositionGroupCollectionImpl& groupsOf(TSpectrumDatasetImpl& dataset) {
  com::ComPtr<ICompositionGroupCollection> groups;
  COM_CHECK(dataset.get_CompositionGroups(groups.out()));
  auto* collection = com::implementationOf<TCompositionGroupCollectionImpl>(groups.get());
  SPECTREL_CHECK(collection != nullptr);
  return *collection;
}

}  // namespace

HRESULT CreateAreaGroup(TSpectrumDatasetImpl& dataset, LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex,
                        LONG NumEndPointsToAverage, LONG BackgroundType, VARIANT_BOOL MultFlag,
                        ICompositionGroup** Value) {
  return guardedDataset([&]() -> HRESULT {
    SPECTREL_CHECK(Value != nullptr && *Value == nullptr);
    if (!Value) return E_POINTER;
    LONG resolution = 0;
    COM_CHECK(dataset.get_Resolution(&resolution));
    com::ComPtr<TCompositionGroupImpl> group = makeOwned<TCompositionGroupImpl>();
    // Measuring comes before adding, so an interval that cannot be measured leaves the dataset's
    // groups as they were.
    HRESULT hr = group->Initialize(dataset.spectrum(), resolution, LowBEIndex, MidBEIndex, HighBEIndex,
                                   NumEndPointsToAverage, BackgroundType, MultFlag != 0);
    if (SUCCEEDED(hr)) hr = groupsOf(dataset).AddGroup(group.get());
    if (FAILED(hr)) return hr;
    // The collection's reference becomes the group's only one, and the dataset its owner.
    TCompositionGroupImpl* added = group.get();
    // The raw pointer stays valid after this because the collection already holds the group.
    group.reset();
    added->setOwner(dataset.identity());
    // This reference belongs to the caller, who has to release it.
    added->AddRef();
    *Value = added;
    return S_OK;
  });
}

HRESULT AddAreaPeak(TSpectrumDatasetImpl& dataset, LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex,
                    LONG NumEndPointsToAverage, EnumBackgroundType BackgroundType, VARIANT_BOOL MultFlag,
                    IPeak** Value) {
  return guardedDataset([&]() -> HRESULT {
    if (!Value) return E_POINTER;
    com::ComPtr<ICompositionGroup> groupInterface;
    if (HRESULT hr = CreateAreaGroup(dataset, LowBEIndex, MidBEIndex, HighBEIndex, NumEndPointsToAverage,
                                     BackgroundType, MultFlag, groupInterface.out());
        FAILED(hr))
      return hr;
    auto* group = com::implementationOf<TCompositionGroupImpl>(groupInterface.get());

    com::ComPtr<TPeakImpl> peak;
    // The group is already in the dataset here. If the peak cannot be created, the group is taken
    // out again before the error is returned, so that it does not stay behind without a peak.
    try {
      peak = makeOwned<TPeakImpl>();
    } catch (const com::ComError& e) {
      SPECTREL_CHECK_HR(groupsOf(dataset).RemoveGroup(groupInterface.get()));
      return e.hr();
    } catch (const std::bad_alloc&) {
      SPECTREL_CHECK_HR(groupsOf(dataset).RemoveGroup(groupInterface.get()));
      return E_OUTOFMEMORY;
    }
    double be = 0.0;
    double fwhm = 0.0;
    LONG maximum = 0;
    double sensFactorExp = 0.0;
    COM_CHECK(group->get_Be(&be));
    COM_CHECK(group->get_Fwhm(&fwhm));
    COM_CHECK(group->get_Maximum(&maximum));
    COM_CHECK(dataset.get_SensFactorExp(&sensFactorExp));
    // The peak takes its energy, width and maximum from the group's measurement and the
    // sensitivity exponent from the dataset.
    COM_CHECK(peak->InitPeak(be, fwhm, maximum, 0.0, 0.0, false, sensFactorExp, groupInterface.get()));

    // The list's reference becomes the peak's only one, and the group its owner.
    group->AddPeakToList(peak.get());
    TPeakImpl* added = peak.get();
    peak.reset();
    // The local pointer and the list held one reference each; after the reset the list's must be
    // the only one, and no owner may be set yet.
    SPECTREL_CHECK(added->ownRefCount() == 1 && added->owner() == nullptr);
    added->setOwner(group->identity());
    added->AddRef();
    *Value = added;
    return S_OK;
  });
}

HRESULT RemovePeak(TSpectrumDatasetImpl& dataset, IPeak* Value) {
  return guardedDataset([&]() -> HRESULT {
    if (!Value) return E_INVALIDARG;
    com::ComPtr<ICompositionGroup> group;
    com::ComPtr<ISpectrumDataset> parent;
    // Each step runs only if the one before succeeded, so group is not used while empty. The
    // dataset is compared by object, so a peak of another dataset is refused before anything
    // changes.
    const bool belongs = SUCCEEDED(Value->get_Parent(group.out())) && group &&
                         SUCCEEDED(group->get_Parent(parent.out())) &&
                         com::implementationOf<TSpectrumDatasetImpl>(parent.get()) == &dataset;
    if (!belongs) throw SpectrelError("ISpectrumdataset RemovePeak: peak does not belong to this dataset");

    auto* groupImpl = com::implementationOf<TCompositionGroupImpl>(group.get());
    SPECTREL_CHECK(groupImpl != nullptr);
    if (!groupImpl) return E_FAIL;
    if (HRESULT hr = groupImpl->InternalRemovePeak(Value); FAILED(hr)) return hr;

    com::ComPtr<IPeakList> peaks;
    LONG count = 0;
    COM_CHECK(group->get_Peaks(peaks.out()));
    COM_CHECK(peaks->get_Count(&count));
    // A group that had two peaks stays with one; a group that had one goes. The local pointer
    // keeps the group alive while the collection drops it.
    if (count == 0) COM_CHECK(groupsOf(dataset).RemoveGroup(group.get()));
    return S_OK;
  });
}

}  // namespace spectrel
