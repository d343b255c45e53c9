/*
 * Holds one index interval of a spectrum with its energy axis, background, area, peaks and fit
 * results. Initialize measures a new interval, while SetInterval rebinds an existing one to the
 * dataset that has just accepted the group. Fits are stored through SetFitArrays and the property
 * setters, and the fit getters refuse until WasFitted is set. m_npts is shared by the array
 * getters and rewritten by each route that stores an array or an interval, so it decides how many
 * values they return. Peaks and properties are owned children, created in FinalConstruct and let
 * go in FinalRelease.
 */
#include "CompositionGroupImpl.h"

#include <algorithm>
#include <utility>

#include "Accessors.h"
#include "spectrelcore/AreaGroup.h"
#include "SerialNumbers.h"
#include "SpectrumDatasetImpl.h"

namespace {

spectrel::ClassRegistration<TCompositionGroupImpl> registration(CLSID_CompositionGroup, spectrel::ClassKind::Owned);

// The data type properties store nothing: the setters only check the value, and the getters answer
// dtLong.
void checkDataType(EnumDataTypes type) {
  if (type != dtLong) throw SpectrelError("Long is the only data type supported at present");
}

// At most n of the stored values: the point count may have moved since they were stored.
std::span<const LONG> firstValues(const std::vector<LONG>& values, LONG n) {
  // Raising n to at least 0 matters because a negative LONG would turn into a huge size_t. With 5
  // stored values, n = 8 gives 5 of them, n = 3 gives 3 and n = -1 gives none.
  return std::span(values).first(std::min(values.size(), static_cast<std::size_t>(std::max<LONG>(n, 0))));
}

// The position of the largest value, the first one on ties.
LONG firstMaximumOffset(std::span<const std::int32_t> values) {
  return static_cast<LONG>(std::max_element(values.begin(), values.end()) - values.begin());
}

}  // namespace

// The serial number is only a starting ID; setID can replace it with a value another group already
// has.
TCompositionGroupImpl::TCompositionGroupImpl() : m_ID(spectrel::nextSerial(spectrel::SerialKind::CompositionGroup)) {}

// Both children are tied to this object's identity and current reference count, and the peak list
// is also told which group it serves. FinalRelease is handed over as the clean-up step, so it has
// to cope with a child that was not made yet.
HRESULT TCompositionGroupImpl::FinalConstruct() {
  auto makeChildren = [&] {
    m_PropList = spectrel::createOwnedChild<TPropertyListImpl>(identity(), refCount());
    m_PeakList = spectrel::createOwnedChild<TPeakListImpl>(identity(), refCount());
    m_PeakList->MakeRestricted(this);
  };
  return spectrel::constructChildren(makeChildren, [&] { FinalRelease(); });
}

void TCompositionGroupImpl::FinalRelease() {
  m_background_array.reset();
  m_composite_array.reset();
  spectrel::releaseOwnedChild(m_PropList);
  spectrel::releaseOwnedChild(m_PeakList);
  m_Tag.clear();
  m_ObjectRef.reset();
}

LONG TCompositionGroupImpl::id() { return m_ID; }
void TCompositionGroupImpl::setID(LONG newVal) { m_ID = newVal; }
double TCompositionGroupImpl::area() { return m_Area; }
void TCompositionGroupImpl::setArea(double newVal) { m_Area = newVal; }
EnumDataTypes TCompositionGroupImpl::backgroundDataType() { return dtLong; }
void TCompositionGroupImpl::setBackgroundDataType(EnumDataTypes newVal) { checkDataType(newVal); }
EnumBackgroundType TCompositionGroupImpl::backgroundType() { return m_BackgroundType; }
void TCompositionGroupImpl::setBackgroundType(EnumBackgroundType newVal) { m_BackgroundType = newVal; }

// Energies fall as the index rises: the first point lies at m_StartBe and each later one
// m_StepSize lower. A start of 100 with a step of 0.5 and three points gives 100, 99.5 and 99. The
// check above the allocation also ensures that m_npts is at least 1 before it is cast to a size.
com::Variant TCompositionGroupImpl::backgroundXValues() {
  if (!HasBackgroundArrays()) throw SpectrelError("TCompositionGroupImpl::get_BackgroundXValues not initialized");
  std::vector<double> energies(static_cast<std::size_t>(m_npts));
  double energy = m_StartBe;
  for (double& e : energies) {
    e = energy;
    energy -= m_StepSize;
  }
  return com::Variant::fromArray(com::SafeArray::of(VT_R8, energies).Detach());
}

void TCompositionGroupImpl::setBackgroundXValues(const VARIANT&) {
  throw SpectrelError("TCompositionGroupImpl: XValues are calculated");
}

com::Variant TCompositionGroupImpl::backgroundYValues() {
  if (!m_background_array) throw SpectrelError("TCompositionGroupImpl::get_BackgroundYValues not initialized");
  com::Variant values;
  spectrel::StoreLongsInVariant(firstValues(*m_background_array, m_npts), &values);
  return values;
}

// Storing a background redefines the point count, which then governs the length of the energy axis
// and the size a later composite must have.
void TCompositionGroupImpl::setBackgroundYValues(const VARIANT& newVal) {
  m_background_array = spectrel::UnloadSafeArrayLongsInVariant(newVal);
  m_npts = static_cast<LONG>(m_background_array->size());
}

// The setter works at any time, but the value can be read only once WasFitted is true.
double TCompositionGroupImpl::chisquare() {
  if (!m_WasFitted) throw SpectrelError("TCompositionGroupImpl: No chisquare. Not fitted");
  return m_Chisquare;
}

void TCompositionGroupImpl::setChisquare(double newVal) { m_Chisquare = newVal; }

com::Variant TCompositionGroupImpl::compositeArray() {
  if (!m_WasFitted || !m_composite_array || m_npts < 1)
    throw SpectrelError("TCompositionGroupImpl::get_CompositeArray: not fitted or data not loaded");
  com::Variant values;
  spectrel::StoreLongsInVariant(firstValues(*m_composite_array, m_npts), &values);
  return values;
}

// A composite must match the point count of a background that is already there; without one it
// sets the count itself. The new values are stored before the test, so a mismatch, such as 49
// values against 50, leaves the group with no composite and m_npts as it was.
void TCompositionGroupImpl::setCompositeArray(const VARIANT& newVal) {
  m_composite_array = spectrel::UnloadSafeArrayLongsInVariant(newVal);
  const auto count = static_cast<LONG>(m_composite_array->size());
  if (m_background_array && count != m_npts) {
    m_composite_array.reset();
    throw SpectrelError("TCompositionGroupImpl::CompositeArray: Incorrect number of points");
  }
  m_npts = count;
}

EnumDataTypes TCompositionGroupImpl::compositeDataType() { return dtLong; }
void TCompositionGroupImpl::setCompositeDataType(EnumDataTypes newVal) { checkDataType(newVal); }
LONG TCompositionGroupImpl::highBEIndex() { return m_HighBEIndex; }
void TCompositionGroupImpl::setHighBEIndex(LONG newVal) { m_HighBEIndex = newVal; }
LONG TCompositionGroupImpl::lowBEIndex() { return m_LowBEIndex; }
void TCompositionGroupImpl::setLowBEIndex(LONG newVal) { m_LowBEIndex = newVal; }
LONG TCompositionGroupImpl::midBEIndex() { return m_MidBEIndex; }
void TCompositionGroupImpl::setMidBEIndex(LONG newVal) { m_MidBEIndex = newVal; }
bool TCompositionGroupImpl::multFlag() { return m_MultFlag; }
void TCompositionGroupImpl::setMultFlag(bool newVal) { m_MultFlag = newVal; }

LONG TCompositionGroupImpl::numIterations() {
  if (!m_WasFitted) throw SpectrelError("TCompositionGroupImpl::get_NumIterations: not fitted");
  return m_NumIterations;
}

void TCompositionGroupImpl::setNumIterations(LONG newVal) { m_NumIterations = newVal; }

com::ComPtr<ISpectrumDataset> TCompositionGroupImpl::parent() {
  // A group without an owner answers null rather than an error; an owner that does not offer
  // ISpectrumDataset fails with the result of its own QueryInterface.
  com::ComPtr<ISpectrumDataset> dataset;
  if (!m_Owner) return dataset;
  if (HRESULT hr = m_Owner->QueryInterface(IID_ISpectrumDataset, dataset.outVoid()); FAILED(hr)) com::fail(hr);
  return dataset;
}

com::ComPtr<IPeakList> TCompositionGroupImpl::peaks() { return m_PeakList; }
com::ComPtr<IPropertyList> TCompositionGroupImpl::properties() { return m_PropList; }
LONG TCompositionGroupImpl::readRS(IUnknown*) { com::fail(E_NOTIMPL); }
LONG TCompositionGroupImpl::writeRS(IUnknown*) { com::fail(E_NOTIMPL); }
com::Variant TCompositionGroupImpl::tag() { return m_Tag; }
void TCompositionGroupImpl::setTag(const VARIANT& newVal) { spectrel::putTag(m_Tag, newVal); }
bool TCompositionGroupImpl::wasFitted() { return m_WasFitted; }
void TCompositionGroupImpl::setWasFitted(bool newVal) { m_WasFitted = newVal; }
LONG TCompositionGroupImpl::npts() { return m_npts; }
VARIANT_BOOL TCompositionGroupImpl::visible() { return m_Visible; }
void TCompositionGroupImpl::setVisible(VARIANT_BOOL newVal) { m_Visible = newVal; }
com::ComPtr<IDispatch> TCompositionGroupImpl::objectRef() { return m_ObjectRef; }

void TCompositionGroupImpl::setObjectRef(IDispatch* newVal) {
  // The old reference is kept in a local until the function ends, so m_ObjectRef already holds the
  // new object if releasing the old one runs code that calls back into this group.
  com::ComPtr<IDispatch> previous = std::exchange(m_ObjectRef, com::ComPtr<IDispatch>(newVal));
}

LONG TCompositionGroupImpl::maximum() { return m_Maximum; }
void TCompositionGroupImpl::setMaximum(LONG newVal) { m_Maximum = newVal; }
LONG TCompositionGroupImpl::maxOffset() { return m_MaxOffset; }
void TCompositionGroupImpl::setMaxOffset(LONG newVal) { m_MaxOffset = newVal; }
LONG TCompositionGroupImpl::numEndPtsAveraged() { return m_NumEndPtsAveraged; }
void TCompositionGroupImpl::setNumEndPtsAveraged(LONG newVal) { m_NumEndPtsAveraged = newVal; }

HRESULT TCompositionGroupImpl::get_Be(double* pVal) {
  return errorBoundary(IID_ICompositionGroup, [&]() -> HRESULT {
    if (!pVal) return E_POINTER;
    // m_Be and m_Fwhm describe the group as a single peak, as measured by Initialize or taken from
    // the peak accepted last. After a fit the caller has to ask the individual peaks.
    if (m_WasFitted) throw SpectrelError("TCompositionGroupImpl: use individual peaks for fitted region");
    *pVal = m_Be;
    return S_OK;
  });
}

HRESULT TCompositionGroupImpl::get_Fwhm(double* pVal) {
  return errorBoundary(IID_ICompositionGroup, [&]() -> HRESULT {
    if (!pVal) return E_POINTER;
    if (m_WasFitted) throw SpectrelError("TCompositionGroupImpl: use individual peaks for fitted region");
    *pVal = m_Fwhm;
    return S_OK;
  });
}

HRESULT TCompositionGroupImpl::Initialize(const spectrel::SpectrumData& spectrum, LONG resolution, LONG LowBEIndex,
                                          LONG MidBEIndex, LONG HighBEIndex, LONG NumEndPtsAveraged,
                                          LONG BackgroundType, bool MultFlag) {
  return errorBoundary(IID_ICompositionGroup, [&]() -> HRESULT {
    // The measurement runs before any member is assigned, so an interval it refuses leaves the
    // group as it was.
    const spectrel::AreaMeasurement measured = spectrel::MeasureArea(
        spectrum, resolution, {LowBEIndex, MidBEIndex, HighBEIndex, NumEndPtsAveraged, BackgroundType});
    m_NumEndPtsAveraged = NumEndPtsAveraged;
    m_MultFlag = MultFlag;
    m_LowBEIndex = LowBEIndex;
    m_MidBEIndex = MidBEIndex;
    m_HighBEIndex = HighBEIndex;
    m_BackgroundType = static_cast<EnumBackgroundType>(BackgroundType);
    // Both ends count, and the high energy end has the smaller index: HighBEIndex 10 and
    // LowBEIndex 40 make 31 points. The energy axis therefore starts at HighBEIndex.
    m_npts = LowBEIndex - HighBEIndex + 1;
    m_StartBe = spectrum.BeOfIndex(HighBEIndex);
    m_StepSize = spectrum.DBe;
    m_Area = measured.area;
    m_background_array.emplace(measured.background.begin(), measured.background.end());
    m_Be = measured.be;
    m_Fwhm = measured.fwhm;
    m_Maximum = measured.maximum;
    m_MaxOffset = measured.maxOffset;
    return S_OK;
  });
}

// Runs once the collection has accepted the group. It recomputes the point count, the energy axis
// and the maximum from the dataset's counts, and leaves area, background, position and width
// alone.
void TCompositionGroupImpl::SetInterval(const TSpectrumDatasetImpl& dataset) {
  const spectrel::SpectrumData& spectrum = dataset.spectrum();
  // With 100 counts, indexes 10 to 99 pass and 10 to 100 are refused. An empty spectrum always
  // fails here, so the code below can rely on at least one point, and nothing has been changed
  // when it throws.
  if (!(0 <= m_HighBEIndex && m_HighBEIndex <= m_LowBEIndex && m_LowBEIndex < spectrum.Npts()))
    throw SpectrelArgumentError("Composition group interval lies outside the spectrum");
  m_npts = m_LowBEIndex - m_HighBEIndex + 1;
  m_StartBe = spectrum.BeOfIndex(m_HighBEIndex);
  m_StepSize = spectrum.DBe;
  const auto interval = std::span<const std::int32_t>(spectrum.Counts)
                            .subspan(static_cast<std::size_t>(m_HighBEIndex), static_cast<std::size_t>(m_npts));
  // The offset counts from HighBEIndex, not from the start of the spectrum: interval counts of 3,
  // 8, 8 give offset 1 and maximum 8.
  m_MaxOffset = firstMaximumOffset(interval);
  m_Maximum = interval[static_cast<std::size_t>(m_MaxOffset)];
}

// The group takes on the position and width of each peak it accepts, so with several peaks the
// latest one decides what get_Be and get_Fwhm answer until the group is fitted.
void TCompositionGroupImpl::AcceptPeak(IPeak* peak, ULONG childRefCount) {
  double be = 0.0;
  double fwhm = 0.0;
  SPECTREL_CHECK_HR(peak->get_Be(&be));
  SPECTREL_CHECK_HR(peak->get_Fwhm(&fwhm));
  m_Be = be;
  m_Fwhm = fwhm;
  spectrel::AcceptChild(identity(), peak, childRefCount);
}

void TCompositionGroupImpl::DetachPeak(IPeak* peak, ULONG childRefCount) {
  spectrel::DetachChild(identity(), peak, childRefCount);
}

void TCompositionGroupImpl::AddPeakToList(IPeak* peak) { m_PeakList->AppendPeak(peak); }

HRESULT TCompositionGroupImpl::InternalRemovePeak(IPeak* Value) {
  spectrel::OwnedObjectBase* peak = spectrel::ownedObjectOf(Value);
  if (!peak) return E_INVALIDARG;
  SPECTREL_CHECK(peak->owner() == identity());
  const ULONG references = peak->ownRefCount();
  // The group holds one reference for each holder of the peak beyond the peak list. With a peak
  // count of 3 the loop releases the group twice; the checked minimum of 4 leaves two references,
  // so the group outlives the loop.
  SPECTREL_CHECK(refCount() >= references + 1);
  for (ULONG i = 1; i < references; ++i) Release();
  // The owner is cleared while the list still holds the peak, since dropping the list entry may
  // release the last reference to it.
  peak->setOwner(nullptr);
  m_PeakList->RemovePeakEntry(Value);
  return S_OK;
}

// Background and composite must have equal lengths because one m_npts serves both. WasFitted is
// not set here, so compositeArray goes on refusing until setWasFitted has been called.
void TCompositionGroupImpl::SetFitArrays(std::span<const std::int32_t> background,
                                         std::span<const std::int32_t> composite) {
  SPECTREL_CHECK(background.size() == composite.size());
  m_background_array.emplace(background.begin(), background.end());
  m_composite_array.emplace(composite.begin(), composite.end());
  m_npts = static_cast<LONG>(background.size());
}

void TCompositionGroupImpl::SetEnergyAxis(double startBe, double stepSize) {
  m_StartBe = startBe;
  m_StepSize = stepSize;
}

// A stored but empty background does not count, since m_npts is then 0.
bool TCompositionGroupImpl::HasBackgroundArrays() const { return m_background_array.has_value() && m_npts >= 1; }
