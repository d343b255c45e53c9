/*
 * Implements the dataset object: a spectrum's counts and energy axis, the descriptive fields that
 * clients store with it, and three child objects for properties, composition groups and
 * annotations. Simple setters go through write(), writeFlag() and writeText(), which run inside
 * guardedDataset() and apply the lock held in m_Locked. Methods that replace counts also call
 * forgetCalculusChain(), because the saved undo data belongs to the old counts. Fitting and peak
 * searching are passed on to free functions that receive this dataset.
 */
#include "SpectrumDatasetImpl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "Accessors.h"
#include "AreaGroups.h"
#include "Background.h"
#include "DatasetPeakSearch.h"
#include "FitInterface.h"
#include "SerialNumbers.h"
#include "SpectrelModule.h"

namespace {

spectrel::ClassRegistration<TSpectrumDatasetImpl> datasetClass(CLSID_SpectrumDataset, spectrel::ClassKind::Owned);
// Both class ids create the same implementation; this entry names the first id as the one it is
// registered as.
spectrel::ClassRegistration<TSpectrumDatasetImpl> dataset2Class(CLSID_SpectrumDataset2, spectrel::ClassKind::Owned,
                                                                CLSID_SpectrumDataset);

// The ids are fixed, so a dataset created through CLSID_SpectrumDataset2 also goes by
// CLSID_SpectrumDataset here.
template <class Body>
HRESULT guardedDataset(Body&& body) {
  return spectrel::guarded(IID_ISpectrumDataset, CLSID_SpectrumDataset, std::forward<Body>(body));
}

// Call it only inside a guardedDataset() body: it throws, and an exception must not leave a COM
// method.
[[noreturn]] void invalidArgument() { throw SpectrelArgumentError("invalid argument"); }

// An index that is not clamped to the counts, as a 32-bit value.
LONG unclampedIndex(double be, std::int64_t index) {
  // NaN has to be tested on the energy, because an integer index can no longer show it. The range
  // test precedes the cast, which would otherwise change an index that does not fit a LONG.
  if (std::isnan(be) || index < std::numeric_limits<LONG>::min() || index > std::numeric_limits<LONG>::max())
    invalidArgument();
  return static_cast<LONG>(index);
}

}  // namespace

TSpectrumDatasetImpl::TSpectrumDatasetImpl() : m_ID(spectrel::nextSerial(spectrel::SerialKind::SpectrumDataset)) {
  // Two zero counts are the shortest spectrum that BindToData() would accept, so a new dataset
  // already has points to index.
  m_Spectrum.Counts = {0, 0};
}

// The children are created with the dataset's identity and reference count. FinalRelease() doubles
// as the cleanup step when creating one of them fails, so it has to cope with children that do not
// exist yet.
HRESULT TSpectrumDatasetImpl::FinalConstruct() {
  auto makeChildren = [&] {
    m_PropList = spectrel::createOwnedChild<TPropertyListImpl>(identity(), refCount());
    m_CGCollection = spectrel::createOwnedChild<TCompositionGroupCollectionImpl>(identity(), refCount());
    m_Annotations = spectrel::createOwnedChild<TAnnotationCollectionImpl>(identity(), refCount());
  };
  return spectrel::constructChildren(makeChildren, [&] { FinalRelease(); });
}

void TSpectrumDatasetImpl::FinalRelease() {
  spectrel::releaseOwnedChild(m_PropList);
  spectrel::releaseOwnedChild(m_CGCollection);
  spectrel::releaseOwnedChild(m_Annotations);
}

// Reports by throwing, so it belongs inside a guardedDataset() body and before the first change;
// called later, it would leave a refused write half done.
void TSpectrumDatasetImpl::checkUnlocked() const {
  if (m_Locked) throw SpectrelError("SpectrumDataset is locked. Write access denied.");
}

// Turns a client's index into one that may be used on the counts directly. With 100 points, 99 is
// accepted, while 100 and -1 are refused. The test for negative numbers must come before the cast,
// which would make them huge positive ones.
std::size_t TSpectrumDatasetImpl::checkedIndex(LONG index) const {
  if (index < 0 || index >= m_Spectrum.Npts()) invalidArgument();
  return static_cast<std::size_t>(index);
}

// The value is stored as given, so a setter with a range rule needs its own body, as put_DBe()
// has. T is deduced from both field and value, so the two must have exactly the same type.
template <class T>
HRESULT TSpectrumDatasetImpl::write(T& field, T value, Lock lock) {
  return guardedDataset([&]() -> HRESULT {
    if (lock == Lock::Checked) checkUnlocked();
    field = value;
    return S_OK;
  });
}

// The conversion happens here because write() needs a bool for a bool field. VARIANT_TRUE is -1,
// but any nonzero value counts as true.
HRESULT TSpectrumDatasetImpl::writeFlag(bool& field, VARIANT_BOOL value, Lock lock) {
  return write(field, value != 0, lock);
}

// The caller owns the returned string and has to free it; Detach() stops the temporary from
// freeing it first.
HRESULT TSpectrumDatasetImpl::readText(const std::string& field, BSTR* out) {
  return guardedDataset([&]() -> HRESULT {
    if (!out) return E_POINTER;
    *out = com::Bstr(field).Detach();
    return S_OK;
  });
}

HRESULT TSpectrumDatasetImpl::writeText(std::string& field, BSTR value) {
  return guardedDataset([&]() -> HRESULT {
    checkUnlocked();
    field = com::view(value);
    return S_OK;
  });
}

// Replaces the counts, the energy axis and the acquisition settings in one call. The argument
// checks and the copy out of the array come before the first member changes, so refused arguments
// leave the dataset as it was. Other descriptive fields, such as the name and comment, keep their
// values.
HRESULT TSpectrumDatasetImpl::BindToData(double LowBe, double DBe, LONG Npts, LONG NScans, LONG DwellMs,
                                         LONG Resolution, SAFEARRAY* Data, BSTR History) {
  return guardedDataset([&]() -> HRESULT {
    constexpr const char* invalid = "BindToData: Invalid arguments";
    // Written as !(DBe > 0) so that NaN is refused too; DBe <= 0 would let it through.
    if (Npts <= 0 || !(DBe > 0) || !Data) throw SpectrelError(invalid);
    LONG lower = 0;
    LONG upper = 0;
    if (FAILED(SafeArrayGetLBound(Data, 1, &lower)) || FAILED(SafeArrayGetUBound(Data, 1, &upper)))
      throw SpectrelError(invalid);
    // Both bounds are inclusive: 0 to 99 and 1 to 100 each give 100 elements. The sum is done in
    // 64 bits because the span of two LONG bounds may not fit a LONG.
    std::int64_t count = std::int64_t{upper} - lower + 1;
    if (count != Npts) throw SpectrelError("BindToData: buffer size doesn't match Npts argument");
    // A one-element array with Npts = 1 passes the size match above and is stopped here.
    if (count < 2) throw SpectrelError("BindToData: buffer size must be at least 2");
    // Only integer elements are taken: copying reals bit for bit would give nonsense counts.
    VARTYPE type = VT_I4;
    // SafeArrayGetVartype can fail for an array that carries no type information; the dimension
    // and the element size of four bytes then have to be enough. When it succeeds, an array of
    // VT_R4, which is also four bytes wide, is refused.
    if (SafeArrayGetDim(Data) != 1 || SafeArrayGetElemsize(Data) != sizeof(std::int32_t) ||
        (SUCCEEDED(SafeArrayGetVartype(Data, &type)) && type != VT_I4 && type != VT_INT))
      throw SpectrelError(invalid);
    std::vector<std::int32_t> counts(static_cast<std::size_t>(count));
    {
      // The inner scope ends the access object's life before the members change.
      spectrel::ArrayAccess access(Data, invalid);
      // A plain byte copy is valid because the element size was checked above and counts was sized
      // from the array's own bounds.
      std::memcpy(counts.data(), access.as<std::int32_t>(), counts.size() * sizeof(std::int32_t));
    }
    m_Spectrum.Counts = std::move(counts);
    forgetCalculusChain();
    m_Spectrum.LowBe = LowBe;
    m_Spectrum.DBe = DBe;
    m_NScans = NScans;
    m_DwellMs = DwellMs;
    m_Spectrum.History = com::view(History);
    m_GroupID = 0;
    // A resolution outside 1 to 5 is stored as 0 and not refused: 3 stays 3, 6 becomes 0.
    m_Resolution = Resolution >= 1 && Resolution <= 5 ? Resolution : 0;
    return S_OK;
  });
}

// Orders by recipe first and end time second. Datasets without a recipe come before those with
// one, even an empty one, since the optional keeps the two cases apart. The end time decides only
// when both lack a recipe or both have the same.
bool TSpectrumDatasetImpl::sortsBefore(const TSpectrumDatasetImpl& other) const {
  if (m_Recipe.has_value() != other.m_Recipe.has_value()) return !m_Recipe.has_value();
  // Both sides have a recipe or neither has one at this point, so testing this one is enough
  // before reading the other.
  if (m_Recipe && *m_Recipe != *other.m_Recipe) return *m_Recipe < *other.m_Recipe;
  return m_EndTime < other.m_EndTime;
}

// Members computed by the fitting units; the arithmetic is in DatasetArithmetic.cpp.

HRESULT TSpectrumDatasetImpl::AddAreaPeak(LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex,
                                          LONG NumEndPointsToAverage, EnumBackgroundType BackgroundType,
                                          VARIANT_BOOL MultFlag, IPeak** Value) {
  // The spectrel:: qualifier is needed: inside this method the plain name would find the member
  // and not the free function. The same holds for the other forwarders that share a name with
  // their target.
  return spectrel::AddAreaPeak(*this, LowBEIndex, MidBEIndex, HighBEIndex, NumEndPointsToAverage, BackgroundType,
                               MultFlag, Value);
}

HRESULT TSpectrumDatasetImpl::EditPeakFit(LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex,
                                          LONG NumEndPointsToAverage, EnumBackgroundType BackgroundType,
                                          VARIANT_BOOL MultFlag, LONG DisplayLowbeIndex, LONG DisplayHighbeIndex,
                                          LONG DisplayLowCounts, LONG DisplayHighCounts, ICompositionGroup** Value) {
  return spectrel::EditPeakFit(*this, LowBEIndex, MidBEIndex, HighBEIndex, NumEndPointsToAverage, BackgroundType,
                               MultFlag, DisplayLowbeIndex, DisplayHighbeIndex, DisplayLowCounts, DisplayHighCounts,
                               Value);
}

HRESULT TSpectrumDatasetImpl::PerformPeakFit(LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex,
                                             LONG NumEndPointsToAverage, EnumBackgroundType BackgroundType,
                                             VARIANT_BOOL MultFlag, LONG DisplayLowbeIndex, LONG DisplayHighbeIndex,
                                             LONG DisplayLowCounts, LONG DisplayHighCounts, ICompositionGroup** Value) {
  // The forwarders add no check of their own and return the target's result unchanged, so the
  // rules for indexes and background types have to be looked up in the free functions.
  return spectrel::PerformPeakFit(*this, LowBEIndex, MidBEIndex, HighBEIndex, NumEndPointsToAverage, BackgroundType,
                                  MultFlag, DisplayLowbeIndex, DisplayHighbeIndex, DisplayLowCounts,
                                  DisplayHighCounts, Value);
}

HRESULT TSpectrumDatasetImpl::RemovePeak(IPeak* Value) { return spectrel::RemovePeak(*this, Value); }

HRESULT TSpectrumDatasetImpl::SearchForPeaks(LONG LowBeOffset, LONG HighBeOffset, VARIANT_BOOL FindMultiplets,
                                             IPeakDescriptorCollection** Results) {
  return spectrel::SearchForPeaks(*this, LowBeOffset, HighBeOffset, FindMultiplets, Results);
}

HRESULT TSpectrumDatasetImpl::PeakFitFromDescriptors(IPeakDescriptorCollection* PeakDescriptors,
                                                     ICompositionGroup** Value) {
  return spectrel::PeakFitFromDescriptors(*this, PeakDescriptors, Value);
}

HRESULT TSpectrumDatasetImpl::PeakFitNonInteractive(LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex,
                                                    LONG NumEndPointsToAverage, EnumBackgroundType BackgroundType,
                                                    VARIANT_BOOL MultFlag, ICompositionGroup** Value) {
  // The target has a different name here. Unlike PerformPeakFit(), this call takes no display
  // limits.
  return spectrel::RunNonInteractiveFit(*this, LowBEIndex, MidBEIndex, HighBEIndex, NumEndPointsToAverage,
                                        BackgroundType, MultFlag, Value);
}

// Persistence belongs to the clients.

HRESULT TSpectrumDatasetImpl::ReadRS(IUnknown*, LONG*) { return E_NOTIMPL; }

HRESULT TSpectrumDatasetImpl::WriteRS(IUnknown*, LONG*) { return E_NOTIMPL; }

// Children, owner and client references.

HRESULT TSpectrumDatasetImpl::get_Annotations(IAnnotationCollection** pVal) {
  // The error code given to the helper is E_INVALIDARG for the three children but E_POINTER in
  // get_ObjectRef(). Clients can see the difference, so keep each code as it is.
  return spectrel::handOutChild(pVal, m_Annotations, E_INVALIDARG);
}

HRESULT TSpectrumDatasetImpl::get_CompositionGroups(ICompositionGroupCollection** pVal) {
  return spectrel::handOutChild(pVal, m_CGCollection, E_INVALIDARG);
}

HRESULT TSpectrumDatasetImpl::get_Properties(IPropertyList** pVal) {
  return spectrel::handOutChild(pVal, m_PropList, E_INVALIDARG);
}

HRESULT TSpectrumDatasetImpl::get_Parent(IEDoc** pVal) {
  return guardedDataset([&]() -> HRESULT {
    if (!pVal) return E_POINTER;
    *pVal = nullptr;
    // The result is not tested on purpose of the contract: without an owner, or with one that does
    // not offer IEDoc, the caller gets a null pointer and S_OK. On success QueryInterface has
    // added the reference that the caller must release.
    if (m_Owner) m_Owner->QueryInterface(IID_IEDoc, reinterpret_cast<void**>(pVal));
    return S_OK;
  });
}

HRESULT TSpectrumDatasetImpl::get_ObjectRef(IDispatch** pVal) {
  return guardedDataset([&] { return spectrel::handOutChild(pVal, m_ObjectRef, E_POINTER); });
}

HRESULT TSpectrumDatasetImpl::put_ObjectRef(IDispatch* newVal) {
  return guardedDataset([&]() -> HRESULT {
    checkUnlocked();
    // The old object is let go only after the member holds the new one. Its release can run
    // foreign code that calls back into this dataset, and that code then finds the new reference.
    com::ComPtr<IDispatch> previous = std::exchange(m_ObjectRef, com::ComPtr<IDispatch>(newVal));
    return S_OK;
  });
}

HRESULT TSpectrumDatasetImpl::get_Tag(VARIANT* pVal) {
  return guardedDataset([&]() -> HRESULT {
    if (!pVal) return E_POINTER;
    return m_Tag.copyTo(pVal);
  });
}

HRESULT TSpectrumDatasetImpl::put_Tag(VARIANT newVal) {
  return guardedDataset([&]() -> HRESULT {
    checkUnlocked();
    spectrel::putTag(m_Tag, newVal);
    return S_OK;
  });
}

// Counts.

HRESULT TSpectrumDatasetImpl::get_Data(VARIANT* pVal) {
  return guardedDataset([&]() -> HRESULT {
    if (!pVal) return E_INVALIDARG;
    spectrel::StoreLongsInVariant(m_Spectrum.Counts, pVal);
    return S_OK;
  });
}

// Has to follow each replacement or edit of the counts; otherwise an undo could bring back data
// that belongs to an earlier spectrum.
void TSpectrumDatasetImpl::forgetCalculusChain() {
  m_UndoIntegrate.clear();
  m_UndoDifferentiate.clear();
}

HRESULT TSpectrumDatasetImpl::put_Data(VARIANT newVal) {
  return guardedDataset([&]() -> HRESULT {
    checkUnlocked();
    // The array also decides the number of points, which put_Npts() refuses to set. If unpacking
    // throws, the assignment does not take place, and the old counts and their undo data both
    // remain.
    m_Spectrum.Counts = spectrel::UnloadSafeArrayLongsInVariant(newVal);
    forgetCalculusChain();
    return S_OK;
  });
}

HRESULT TSpectrumDatasetImpl::get_DataType(EnumDataTypes* pVal) {
  // The answer is a constant, in step with put_DataType(), which accepts no other type.
  EnumDataTypes type = dtLong;
  return spectrel::getValue(pVal, type, E_POINTER);
}

HRESULT TSpectrumDatasetImpl::put_DataType(EnumDataTypes newVal) {
  return guardedDataset([&]() -> HRESULT {
    if (newVal != dtLong) throw SpectrelError("Long is the only data type supported at present");
    return S_OK;
  });
}

HRESULT TSpectrumDatasetImpl::get_DPoint(LONG Index, LONG* pVal) {
  return guardedDataset([&]() -> HRESULT {
    if (!pVal) return E_POINTER;
    *pVal = m_Spectrum.Counts[checkedIndex(Index)];
    return S_OK;
  });
}

HRESULT TSpectrumDatasetImpl::put_DPoint(LONG Index, LONG newVal) {
  return guardedDataset([&]() -> HRESULT {
    checkUnlocked();
    // A bad index throws before the write, so the counts and the undo data stay untouched. Even a
    // single changed point makes the undo data stale.
    m_Spectrum.Counts[checkedIndex(Index)] = newVal;
    forgetCalculusChain();
    return S_OK;
  });
}

// Returns what TDPoint() computes for the index, whereas get_DPoint() returns the stored count
// itself.
HRESULT TSpectrumDatasetImpl::get_TDPoint(LONG Index, LONG* pVal) {
  return guardedDataset([&]() -> HRESULT {
    if (!pVal) return E_POINTER;
    *pVal = m_Spectrum.TDPoint(checkedIndex(Index));
    return S_OK;
  });
}

// The background goes only to the caller and is not stored in the dataset, so the lock is not
// tested. Drawing it or subtracting it is left to the caller.
HRESULT TSpectrumDatasetImpl::CalculateBackground(LONG LowBEIndex, LONG MidBEIndex, LONG HighBEIndex,
                                                  LONG NumEndPointsToAverage, LONG BackgroundType, VARIANT* Value) {
  return guardedDataset([&]() -> HRESULT {
    if (!Value) return E_POINTER;
    std::vector<std::int32_t> background = spectrel::CalculateBackground(
        m_Spectrum.Counts, LowBEIndex, MidBEIndex, HighBEIndex, NumEndPointsToAverage, BackgroundType);
    spectrel::StoreLongsInVariant(background, Value);
    return S_OK;
  });
}

// The energy axis.

HRESULT TSpectrumDatasetImpl::get_Npts(LONG* pVal) { return spectrel::getValue(pVal, m_Spectrum.Npts(), E_POINTER); }

HRESULT TSpectrumDatasetImpl::put_Npts(LONG) {
  // The explicit return type is needed because a lambda that only throws would otherwise be
  // deduced to return void.
  return guardedDataset([]() -> HRESULT { throw SpectrelError("Set the number of points by changing the Data property"); });
}

HRESULT TSpectrumDatasetImpl::get_DBe(double* pVal) { return spectrel::getValue(pVal, m_Spectrum.DBe, E_POINTER); }

HRESULT TSpectrumDatasetImpl::put_DBe(double newVal) {
  return guardedDataset([&]() -> HRESULT {
    checkUnlocked();
    // The negated comparison catches NaN along with zero and negative steps, and isfinite()
    // refuses infinity.
    if (!(newVal > 0) || !std::isfinite(newVal)) throw SpectrelError("Spectrum stepsize must be positive");
    m_Spectrum.DBe = newVal;
    return S_OK;
  });
}

HRESULT TSpectrumDatasetImpl::get_LowBe(double* pVal) { return spectrel::getValue(pVal, m_Spectrum.LowBe, E_POINTER); }
HRESULT TSpectrumDatasetImpl::put_LowBe(double newVal) { return write(m_Spectrum.LowBe, newVal); }

HRESULT TSpectrumDatasetImpl::get_WindowWidth(double* pVal) {
  // The width counts one step for each point and not one for each gap: 100 points with a step of
  // 0.5 give 50, although the first and last points lie 49.5 apart.
  return spectrel::getValue(pVal, std::fabs(m_Spectrum.DBe) * m_Spectrum.Npts(), E_POINTER);
}

HRESULT TSpectrumDatasetImpl::put_WindowWidth(double) {
  return guardedDataset([]() -> HRESULT { throw SpectrelError("Window Width is a derived property. Set Npts or Dbe"); });
}

// No range check is made here, so an index outside the counts is passed on as well. TBEofIndex()
// and SBEofIndex() refuse such an index.
HRESULT TSpectrumDatasetImpl::BEofIndex(LONG Index, double* BindingEnergy) {
  return spectrel::getValue(BindingEnergy, m_Spectrum.BeOfIndex(Index), E_POINTER);
}

HRESULT TSpectrumDatasetImpl::IndexofBE(double BindingEnergy, LONG* Index) {
  return guardedDataset([&]() -> HRESULT {
    if (!Index) return E_POINTER;
    // NaN must be refused before the conversion, since clamping sees only the integer that comes
    // out of it.
    if (std::isnan(BindingEnergy)) invalidArgument();
    // An energy outside the spectrum selects the nearest end: with 100 points, index -5 becomes 0
    // and 250 becomes 99. The explicit 64-bit type lets the bounds, which have other integer
    // types, share one call and keeps a far-off index from being cut before it is clamped.
    std::int64_t index = std::clamp<std::int64_t>(m_Spectrum.IndexOfBe(BindingEnergy), 0, m_Spectrum.Npts() - 1);
    *Index = static_cast<LONG>(index);
    return S_OK;
  });
}

HRESULT TSpectrumDatasetImpl::TBEofIndex(LONG Index, double* Value) {
  return guardedDataset([&]() -> HRESULT {
    // A null pointer gives E_INVALIDARG here and in SBEofIndex(), but E_POINTER in TIndexofBE()
    // and SIndexofBE().
    if (!Value) return E_INVALIDARG;
    *Value = m_Spectrum.TBEofIndex(static_cast<std::int64_t>(checkedIndex(Index)));
    return S_OK;
  });
}

// Unlike IndexofBE(), this can return an index outside the counts, such as -3, so a caller has to
// check it before passing it to get_DPoint() or TBEofIndex(). An energy is refused only when it is
// NaN or its index does not fit a LONG.
HRESULT TSpectrumDatasetImpl::TIndexofBE(double Be, LONG* Value) {
  return guardedDataset([&]() -> HRESULT {
    if (!Value) return E_POINTER;
    *Value = unclampedIndex(Be, m_Spectrum.TIndexofBE(Be));
    return S_OK;
  });
}

HRESULT TSpectrumDatasetImpl::SBEofIndex(LONG Index, double* Value) {
  return guardedDataset([&]() -> HRESULT {
    if (!Value) return E_INVALIDARG;
    *Value = m_Spectrum.SBEofIndex(static_cast<std::int64_t>(checkedIndex(Index)));
    return S_OK;
  });
}

// Follows the same rule as TIndexofBE(): the result is not clamped to the counts.
HRESULT TSpectrumDatasetImpl::SIndexofBE(double Be, LONG* Value) {
  return guardedDataset([&]() -> HRESULT {
    if (!Value) return E_POINTER;
    *Value = unclampedIndex(Be, m_Spectrum.SIndexofBE(Be));
    return S_OK;
  });
}

HRESULT TSpectrumDatasetImpl::get_BEShift(double* pVal) {
  return spectrel::getValue(pVal, m_Spectrum.BEShift, E_POINTER);
}
// The shift, offset and scale setters change only their parameter. The stored counts are not
// rewritten, so the undo data stays valid and need not be cleared.
HRESULT TSpectrumDatasetImpl::put_BEShift(double newVal) { return write(m_Spectrum.BEShift, newVal); }
HRESULT TSpectrumDatasetImpl::get_XShift(double* pVal) {
  return spectrel::getValue(pVal, m_Spectrum.XShift, E_POINTER);
}
HRESULT TSpectrumDatasetImpl::put_XShift(double newVal) { return write(m_Spectrum.XShift, newVal); }
HRESULT TSpectrumDatasetImpl::get_YOffset(double* pVal) {
  return spectrel::getValue(pVal, m_Spectrum.YOffset, E_POINTER);
}
HRESULT TSpectrumDatasetImpl::put_YOffset(double newVal) { return write(m_Spectrum.YOffset, newVal); }
HRESULT TSpectrumDatasetImpl::get_YScale(double* pVal) {
  return spectrel::getValue(pVal, m_Spectrum.YScale, E_POINTER);
}
HRESULT TSpectrumDatasetImpl::put_YScale(double newVal) { return write(m_Spectrum.YScale, newVal); }

// Fields stored for the clients.

HRESULT TSpectrumDatasetImpl::get_CenterBE(double* pVal) { return spectrel::getValue(pVal, m_CenterBE, E_POINTER); }
HRESULT TSpectrumDatasetImpl::put_CenterBE(double newVal) { return write(m_CenterBE, newVal); }
HRESULT TSpectrumDatasetImpl::get_Comment(BSTR* pVal) { return readText(m_Comment, pVal); }
HRESULT TSpectrumDatasetImpl::put_Comment(BSTR newVal) { return writeText(m_Comment, newVal); }
HRESULT TSpectrumDatasetImpl::get_Dither(VARIANT_BOOL* pVal) { return spectrel::getFlag(pVal, m_Dither, E_POINTER); }
HRESULT TSpectrumDatasetImpl::put_Dither(VARIANT_BOOL newVal) { return writeFlag(m_Dither, newVal); }
HRESULT TSpectrumDatasetImpl::get_DwellMs(LONG* pVal) { return spectrel::getValue(pVal, m_DwellMs, E_INVALIDARG); }
// BindToData() sets this field too, along with the scan count and the resolution, so values stored
// before binding are lost.
HRESULT TSpectrumDatasetImpl::put_DwellMs(LONG newVal) { return write(m_DwellMs, newVal); }
HRESULT TSpectrumDatasetImpl::get_EndTime(DATE* pVal) { return spectrel::getValue(pVal, m_EndTime, E_POINTER); }
// The end time is the last key in sortsBefore(), so a change here can move the dataset the next
// time datasets are ordered.
HRESULT TSpectrumDatasetImpl::put_EndTime(DATE newVal) { return write(m_EndTime, newVal); }
HRESULT TSpectrumDatasetImpl::get_ExperimentName(BSTR* pVal) { return readText(m_ExperimentName, pVal); }
HRESULT TSpectrumDatasetImpl::put_ExperimentName(BSTR newVal) { return writeText(m_ExperimentName, newVal); }
HRESULT TSpectrumDatasetImpl::get_GroupID(LONG* pVal) { return spectrel::getValue(pVal, m_GroupID, E_INVALIDARG); }
// BindToData() puts this back to 0, so a client that wants a group number has to set it after
// binding.
HRESULT TSpectrumDatasetImpl::put_GroupID(LONG newVal) { return write(m_GroupID, newVal); }
HRESULT TSpectrumDatasetImpl::get_History(BSTR* pVal) { return readText(m_Spectrum.History, pVal); }
// Replaces the whole text: a client that wants to add a line must read the history, extend it and
// write it back. BindToData() replaces it as well.
HRESULT TSpectrumDatasetImpl::put_History(BSTR newVal) { return writeText(m_Spectrum.History, newVal); }
HRESULT TSpectrumDatasetImpl::get_Hlin(VARIANT_BOOL* pVal) { return spectrel::getFlag(pVal, m_Hlin, E_POINTER); }
HRESULT TSpectrumDatasetImpl::put_Hlin(VARIANT_BOOL newVal) { return writeFlag(m_Hlin, newVal); }
HRESULT TSpectrumDatasetImpl::get_ID(LONG* pVal) { return spectrel::getValue(pVal, m_ID, E_INVALIDARG); }
// Overwrites the serial number given at construction. The counter behind nextSerial() does not
// learn of it, so code must not assume that IDs set by clients are unique.
HRESULT TSpectrumDatasetImpl::put_ID(LONG newVal) { return write(m_ID, newVal); }
HRESULT TSpectrumDatasetImpl::get_IsTemp(VARIANT_BOOL* pVal) { return spectrel::getFlag(pVal, m_IsTemp, E_POINTER); }
HRESULT TSpectrumDatasetImpl::put_IsTemp(VARIANT_BOOL newVal) { return writeFlag(m_IsTemp, newVal); }
HRESULT TSpectrumDatasetImpl::get_Method(BSTR* pVal) { return readText(m_Method, pVal); }
HRESULT TSpectrumDatasetImpl::put_Method(BSTR newVal) { return writeText(m_Method, newVal); }
HRESULT TSpectrumDatasetImpl::get_Name(BSTR* pVal) { return readText(m_Name, pVal); }
HRESULT TSpectrumDatasetImpl::put_Name(BSTR newVal) { return writeText(m_Name, newVal); }
HRESULT TSpectrumDatasetImpl::get_NScans(LONG* pVal) { return spectrel::getValue(pVal, m_NScans, E_INVALIDARG); }
HRESULT TSpectrumDatasetImpl::put_NScans(LONG newVal) { return write(m_NScans, newVal); }
HRESULT TSpectrumDatasetImpl::get_ProjectName(BSTR* pVal) { return readText(m_ProjectName, pVal); }
HRESULT TSpectrumDatasetImpl::put_ProjectName(BSTR newVal) { return writeText(m_ProjectName, newVal); }
HRESULT TSpectrumDatasetImpl::get_Resolution(LONG* pVal) {
  return spectrel::getValue(pVal, m_Resolution, E_INVALIDARG);
}
// Stores the value as given; turning values outside 1 to 5 into 0 happens only in BindToData().
HRESULT TSpectrumDatasetImpl::put_Resolution(LONG newVal) { return write(m_Resolution, newVal); }
HRESULT TSpectrumDatasetImpl::get_ScriptLineNumber(LONG* pVal) {
  return spectrel::getValue(pVal, m_ScriptLineNumber, E_POINTER);
}
HRESULT TSpectrumDatasetImpl::put_ScriptLineNumber(LONG newVal) { return write(m_ScriptLineNumber, newVal); }
HRESULT TSpectrumDatasetImpl::get_Sig(VARIANT_BOOL* pVal) { return spectrel::getFlag(pVal, m_Sig, E_POINTER); }
HRESULT TSpectrumDatasetImpl::put_Sig(VARIANT_BOOL newVal) { return writeFlag(m_Sig, newVal); }
HRESULT TSpectrumDatasetImpl::get_SpotSize(LONG* pVal) { return spectrel::getValue(pVal, m_SpotSize, E_POINTER); }
HRESULT TSpectrumDatasetImpl::put_SpotSize(LONG newVal) { return write(m_SpotSize, newVal); }
HRESULT TSpectrumDatasetImpl::get_StartTime(DATE* pVal) { return spectrel::getValue(pVal, m_StartTime, E_POINTER); }
HRESULT TSpectrumDatasetImpl::put_StartTime(DATE newVal) { return write(m_StartTime, newVal); }
HRESULT TSpectrumDatasetImpl::get_Template(BSTR* pVal) { return readText(m_Template, pVal); }
HRESULT TSpectrumDatasetImpl::put_Template(BSTR newVal) { return writeText(m_Template, newVal); }
HRESULT TSpectrumDatasetImpl::get_Xray(LONG* pVal) { return spectrel::getValue(pVal, m_Xray, E_POINTER); }
HRESULT TSpectrumDatasetImpl::put_Xray(LONG newVal) { return write(m_Xray, newVal); }
HRESULT TSpectrumDatasetImpl::get_IsScanned(VARIANT_BOOL* pVal) {
  return spectrel::getFlag(pVal, m_IsScanned, E_POINTER);
}
HRESULT TSpectrumDatasetImpl::put_IsScanned(VARIANT_BOOL newVal) { return writeFlag(m_IsScanned, newVal); }
HRESULT TSpectrumDatasetImpl::get_FGeV(double* pVal) { return spectrel::getValue(pVal, m_FGeV, E_POINTER); }
HRESULT TSpectrumDatasetImpl::put_FGeV(double newVal) { return write(m_FGeV, newVal); }
// Unlike the flags that use getFlag(), this one is kept as a VARIANT_BOOL and not as a bool, so
// the client's exact value is stored: a 1 stays 1 and is not reduced to true.
HRESULT TSpectrumDatasetImpl::get_Visible(VARIANT_BOOL* pVal) { return spectrel::getValue(pVal, m_Visible, E_POINTER); }
HRESULT TSpectrumDatasetImpl::put_Visible(VARIANT_BOOL newVal) { return write(m_Visible, newVal); }
HRESULT TSpectrumDatasetImpl::get_DetWidth(double* pVal) { return spectrel::getValue(pVal, m_DetWidth, E_POINTER); }
HRESULT TSpectrumDatasetImpl::put_DetWidth(double newVal) { return write(m_DetWidth, newVal); }
HRESULT TSpectrumDatasetImpl::get_SensFactorExp(double* pVal) {
  return spectrel::getValue(pVal, m_SensFactorExp, E_POINTER);
}
HRESULT TSpectrumDatasetImpl::put_SensFactorExp(double newVal) { return write(m_SensFactorExp, newVal); }

// A recipe that was never set reads as an empty string, so a client cannot tell the two apart
// although sortsBefore() does. The temporary made by value_or() lives until readText() has
// returned, which is as long as its reference is used.
HRESULT TSpectrumDatasetImpl::get_Recipe(BSTR* pVal) { return readText(m_Recipe.value_or(std::string()), pVal); }

// writeText() does not fit because the member is an optional string. Writing empty text still
// makes the recipe present, so the dataset then sorts after those that never had one.
HRESULT TSpectrumDatasetImpl::put_Recipe(BSTR newVal) {
  return guardedDataset([&]() -> HRESULT {
    checkUnlocked();
    m_Recipe = std::string(com::view(newVal));
    return S_OK;
  });
}

HRESULT TSpectrumDatasetImpl::get_SFunction(BSTR* pVal) { return readText(m_SFunction, pVal); }
HRESULT TSpectrumDatasetImpl::put_SFunction(BSTR newVal) { return writeText(m_SFunction, newVal); }
HRESULT TSpectrumDatasetImpl::get_SOperator(BSTR* pVal) { return readText(m_SOperator, pVal); }
HRESULT TSpectrumDatasetImpl::put_SOperator(BSTR newVal) { return writeText(m_SOperator, newVal); }
HRESULT TSpectrumDatasetImpl::get_XRayType(BSTR* pVal) { return readText(m_XRayType, pVal); }
HRESULT TSpectrumDatasetImpl::put_XRayType(BSTR newVal) { return writeText(m_XRayType, newVal); }
HRESULT TSpectrumDatasetImpl::get_Region(BSTR* pVal) { return readText(m_Region, pVal); }
HRESULT TSpectrumDatasetImpl::put_Region(BSTR newVal) { return writeText(m_Region, newVal); }
HRESULT TSpectrumDatasetImpl::get_Cycle(LONG* pVal) { return spectrel::getValue(pVal, m_Cycle, E_POINTER); }
HRESULT TSpectrumDatasetImpl::put_Cycle(LONG newVal) { return write(m_Cycle, newVal); }

// Fields that the lock does not cover.

HRESULT TSpectrumDatasetImpl::get_Locked(VARIANT_BOOL* pVal) { return spectrel::getFlag(pVal, m_Locked, E_POINTER); }
// The lock has to be ignored here, or a locked dataset could never be unlocked through this
// property.
HRESULT TSpectrumDatasetImpl::put_Locked(VARIANT_BOOL newVal) { return writeFlag(m_Locked, newVal, Lock::Ignored); }
HRESULT TSpectrumDatasetImpl::get_DStatus(VARIANT_BOOL* pVal) { return spectrel::getFlag(pVal, m_DStatus, E_POINTER); }
HRESULT TSpectrumDatasetImpl::put_DStatus(VARIANT_BOOL newVal) { return writeFlag(m_DStatus, newVal, Lock::Ignored); }
HRESULT TSpectrumDatasetImpl::get_DRow(LONG* pVal) { return spectrel::getValue(pVal, m_DRow, E_POINTER); }
HRESULT TSpectrumDatasetImpl::put_DRow(LONG newVal) { return write(m_DRow, newVal, Lock::Ignored); }

HRESULT TSpectrumDatasetImpl::get_SatelliteSubtracted(VARIANT_BOOL* pVal) {
  return spectrel::getFlag(pVal, m_SatelliteSubtracted, E_POINTER);
}

HRESULT TSpectrumDatasetImpl::put_SatelliteSubtracted(VARIANT_BOOL newVal) {
  // Only records the state; the counts are not changed here.
  return writeFlag(m_SatelliteSubtracted, newVal, Lock::Ignored);
}

HRESULT TSpectrumDatasetImpl::get_SpotType(LONG* pVal) { return spectrel::getValue(pVal, m_SpotType, E_POINTER); }
// The lock does not cover the spot type, although it does cover the spot size set by
// put_SpotSize().
HRESULT TSpectrumDatasetImpl::put_SpotType(LONG newVal) { return write(m_SpotType, newVal, Lock::Ignored); }
