/*
 * Holds one region of a spectrum as a COM object: an index interval, the measured area and
 * background, the peaks and the results of a fit. Initialize measures a new region, SetInterval
 * ties an existing one to a dataset, and SetFitArrays with SetEnergyAxis supplies fitted curves.
 * The point count is shared by the background, the composite and the computed energy axis, so
 * whatever changes it affects all three. The fitted flag decides which results can be read. Peaks
 * live in an owned list, and their holders' references are counted on the group while it owns
 * them.
 */
#include "CompositionGroupImpl.h"

#include <algorithm>
#include <utility>

#include "Accessors.h"
#include "AreaGroup.h"
#include "SerialNumbers.h"
#include "SpectrelModule.h"
#include "SpectrumDatasetImpl.h"

namespace {

spectrel::ClassRegistration<TCompositionGroupImpl> registration(CLSID_CompositionGroup, spectrel::ClassKind::Owned);

template <class Body>
HRESULT guardedGroup(Body&& body) {
  return spectrel::guarded(IID_ICompositionGroup, CLSID_CompositionGroup, std::forward<Body>(body));
}

// Both arguments must deduce the same T, which is why the flag setters convert with != 0 before
// calling. A plain assignment of these types cannot throw, so no guard is needed.
template <class T>
HRESULT putField(T& field, const T& value) {
  field = value;
  return S_OK;
}

// Checks the type but stores nothing, since the matching getters answer dtLong regardless.
HRESULT putDataType(EnumDataTypes type) {
  return guardedGroup([&]() -> HRESULT {
    if (type != dtLong) throw SpectrelError("Long is the only data type supported at present");
    return S_OK;
  });
}

// At most n of the stored values: the point count may have moved since they were stored.
std::span<const LONG> firstValues(const std::vector<LONG>& values, LONG n) {
  // A negative n is raised to 0 before the cast, as it would otherwise become a huge unsigned
  // size. With 5 stored values, n = 3 gives 3, n = 8 gives 5 and n = -1 gives none.
  return std::span(values).first(std::min(values.size(), static_cast<std::size_t>(std::max<LONG>(n, 0))));
}

// The position of the largest value, the first one on ties.
LONG firstMaximumOffset(std::span<const std::int32_t> values) {
  // The position counts from the start of the span: {4, 9, 9} gives 1. An empty span gives 0,
  // which is then no valid index, so callers must not pass one and read the element.
  return static_cast<LONG>(std::max_element(values.begin(), values.end()) - values.begin());
}

}  // namespace

TCompositionGroupImpl::TCompositionGroupImpl()
    : m_ID(spectrel::nextSerial(spectrel::SerialKind::CompositionGroup)) {}

// Creates the two child objects with the group's identity and current reference count, so that
// they start out owned by it. FinalRelease is handed over as the cleanup for a construction that
// does not complete.
HRESULT TCompositionGroupImpl::FinalConstruct() {
  auto makeChildren = [&] {
    m_PropList = spectrel::createOwnedChild<TPropertyListImpl>(identity(), refCount());
    m_PeakList = spectrel::createOwnedChild<TPeakListImpl>(identity(), refCount());
    // Names the group as the list's parent, so it must follow the line that creates the list.
    m_PeakList->MakeRestricted(this);
  };
  return spectrel::constructChildren(makeChildren, [&] { FinalRelease(); });
}

// Drops everything the group holds, including objects that callers supplied through the tag and
// the object reference. FinalConstruct also uses it as cleanup, so it has to cope with children
// that were not yet created.
void TCompositionGroupImpl::FinalRelease() {
  m_background_array.reset();
  m_composite_array.reset();
  spectrel::releaseOwnedChild(m_PropList);
  spectrel::releaseOwnedChild(m_PeakList);
  m_Tag.clear();
  m_ObjectRef.reset();
}

HRESULT TCompositionGroupImpl::get_ID(LONG* pVal) { return spectrel::getValue(pVal, m_ID, E_POINTER); }
HRESULT TCompositionGroupImpl::put_ID(LONG newVal) { return putField(m_ID, newVal); }
HRESULT TCompositionGroupImpl::get_Area(double* pVal) { return spectrel::getValue(pVal, m_Area, E_INVALIDARG); }
HRESULT TCompositionGroupImpl::put_Area(double newVal) { return putField(m_Area, newVal); }

HRESULT TCompositionGroupImpl::get_BackgroundDataType(EnumDataTypes* pVal) {
  return spectrel::getValue(pVal, dtLong, E_INVALIDARG);
}

HRESULT TCompositionGroupImpl::put_BackgroundDataType(EnumDataTypes newVal) { return putDataType(newVal); }

HRESULT TCompositionGroupImpl::get_BackgroundType(EnumBackgroundType* pVal) {
  return spectrel::getValue(pVal, m_BackgroundType, E_POINTER);
}

HRESULT TCompositionGroupImpl::put_BackgroundType(EnumBackgroundType newVal) {
  return putField(m_BackgroundType, newVal);
}

HRESULT TCompositionGroupImpl::get_BackgroundXValues(VARIANT* pVal) {
  return guardedGroup([&]() -> HRESULT {
    // Tested before the pointer, so a group without a background reports that even when pVal is
    // null.
    if (!HasBackgroundArrays()) throw SpectrelError("TCompositionGroupImpl::get_BackgroundXValues not initialized");
    if (!pVal) return E_INVALIDARG;
    std::vector<double> energies(static_cast<std::size_t>(m_npts));
    // The axis is computed, not stored. It starts at the high-energy end and falls with the index:
    // a start of 290.0, a step of 0.5 and 3 points give 290.0, 289.5 and 289.0.
    double energy = m_StartBe;
    for (double& e : energies) {
      e = energy;
      energy -= m_StepSize;
    }
    // Built before the caller's variant is cleared, so an exception here leaves that variant
    // intact. VariantClear in turn needs a variant the caller has initialised.
    com::SafeArray array = com::SafeArray::of(VT_R8, energies);
    VariantClear(pVal);
    pVal->vt = VT_ARRAY | VT_R8;
    // Detach passes the array to the variant, so the caller frees it by clearing the variant.
    pVal->parray = array.Detach();
    return S_OK;
  });
}

HRESULT TCompositionGroupImpl::put_BackgroundXValues(VARIANT) {
  return guardedGroup([]() -> HRESULT { throw SpectrelError("TCompositionGroupImpl: XValues are calculated"); });
}

HRESULT TCompositionGroupImpl::get_BackgroundYValues(VARIANT* pVal) {
  return guardedGroup([&]() -> HRESULT {
    if (!pVal) return E_POINTER;
    if (!m_background_array) throw SpectrelError("TCompositionGroupImpl::get_BackgroundYValues not initialized");
    // The stored array can be longer or shorter than m_npts after SetInterval, hence the trimming.
    spectrel::StoreLongsInVariant(firstValues(*m_background_array, m_npts), pVal);
    return S_OK;
  });
}

HRESULT TCompositionGroupImpl::put_BackgroundYValues(VARIANT newVal) {
  return guardedGroup([&]() -> HRESULT {
    m_background_array = spectrel::UnloadSafeArrayLongsInVariant(newVal);
    // The new background sets the point count without regard to the index interval. Storing 50
    // values makes it 50, which also shortens the computed energies and a longer composite on
    // reading.
    m_npts = static_cast<LONG>(m_background_array->size());
    return S_OK;
  });
}

HRESULT TCompositionGroupImpl::get_Chisquare(double* pVal) {
  return guardedGroup([&]() -> HRESULT {
    if (!pVal) return E_POINTER;
    // Storing a chi-square does not mark the group as fitted; until put_WasFitted does, the value
    // cannot be read back.
    if (!m_WasFitted) throw SpectrelError("TCompositionGroupImpl: No chisquare. Not fitted");
    *pVal = m_Chisquare;
    return S_OK;
  });
}

HRESULT TCompositionGroupImpl::put_Chisquare(double newVal) { return putField(m_Chisquare, newVal); }

HRESULT TCompositionGroupImpl::get_CompositeArray(VARIANT* pVal) {
  return guardedGroup([&]() -> HRESULT {
    if (!pVal) return E_POINTER;
    // The flag and the array are set separately, so both are tested: loading a composite does not
    // by itself make it readable.
    if (!m_WasFitted || !m_composite_array || m_npts < 1)
      throw SpectrelError("TCompositionGroupImpl::get_CompositeArray: not fitted or data not loaded");
    spectrel::StoreLongsInVariant(firstValues(*m_composite_array, m_npts), pVal);
    return S_OK;
  });
}

HRESULT TCompositionGroupImpl::put_CompositeArray(VARIANT newVal) {
  return guardedGroup([&]() -> HRESULT {
    m_composite_array = spectrel::UnloadSafeArrayLongsInVariant(newVal);
    const auto count = static_cast<LONG>(m_composite_array->size());
    // With a background present, the composite must match the current point count: 49 values
    // against 50 are refused, and the group is left with no composite, not the previous one.
    // Without a background, any length is accepted and becomes the count, so a caller setting both
    // should set the background first.
    if (m_background_array && count != m_npts) {
      m_composite_array.reset();
      throw SpectrelError("TCompositionGroupImpl::CompositeArray: Incorrect number of points");
    }
    m_npts = count;
    return S_OK;
  });
}

HRESULT TCompositionGroupImpl::get_CompositeDataType(EnumDataTypes* pVal) {
  return spectrel::getValue(pVal, dtLong, E_POINTER);
}
HRESULT TCompositionGroupImpl::put_CompositeDataType(EnumDataTypes newVal) { return putDataType(newVal); }
HRESULT TCompositionGroupImpl::get_HighBEIndex(LONG* pVal) {
  return spectrel::getValue(pVal, m_HighBEIndex, E_POINTER);
}
HRESULT TCompositionGroupImpl::put_HighBEIndex(LONG newVal) { return putField(m_HighBEIndex, newVal); }
HRESULT TCompositionGroupImpl::get_LowBEIndex(LONG* pVal) { return spectrel::getValue(pVal, m_LowBEIndex, E_POINTER); }
HRESULT TCompositionGroupImpl::put_LowBEIndex(LONG newVal) { return putField(m_LowBEIndex, newVal); }
HRESULT TCompositionGroupImpl::get_MidBEIndex(LONG* pVal) { return spectrel::getValue(pVal, m_MidBEIndex, E_POINTER); }
HRESULT TCompositionGroupImpl::put_MidBEIndex(LONG newVal) { return putField(m_MidBEIndex, newVal); }
HRESULT TCompositionGroupImpl::get_MultFlag(VARIANT_BOOL* pVal) {
  return spectrel::getFlag(pVal, m_MultFlag, E_POINTER);
}
// Any nonzero value counts as true, so both 1 and VARIANT_TRUE set the flag.
HRESULT TCompositionGroupImpl::put_MultFlag(VARIANT_BOOL newVal) { return putField(m_MultFlag, newVal != 0); }

HRESULT TCompositionGroupImpl::get_NumIterations(LONG* pVal) {
  return guardedGroup([&]() -> HRESULT {
    if (!pVal) return E_POINTER;
    if (!m_WasFitted) throw SpectrelError("TCompositionGroupImpl::get_NumIterations: not fitted");
    *pVal = m_NumIterations;
    return S_OK;
  });
}

HRESULT TCompositionGroupImpl::put_NumIterations(LONG newVal) { return putField(m_NumIterations, newVal); }

HRESULT TCompositionGroupImpl::get_Parent(ISpectrumDataset** pVal) {
  return guardedGroup([&]() -> HRESULT {
    // The caller's pointer must be null on entry; a non-null one is refused with E_POINTER rather
    // than overwritten. A group without an owner then returns S_OK and leaves it null.
    if (!pVal || *pVal) return E_POINTER;
    if (!m_Owner) return S_OK;
    return m_Owner->QueryInterface(IID_ISpectrumDataset, reinterpret_cast<void**>(pVal));
  });
}

HRESULT TCompositionGroupImpl::get_Peaks(IPeakList** pVal) {
  return spectrel::handOutChild(pVal, m_PeakList, E_INVALIDARG);
}

HRESULT TCompositionGroupImpl::get_Properties(IPropertyList** pVal) {
  return spectrel::handOutChild(pVal, m_PropList, E_INVALIDARG);
}

HRESULT TCompositionGroupImpl::ReadRS(IUnknown*, LONG*) { return E_NOTIMPL; }
HRESULT TCompositionGroupImpl::WriteRS(IUnknown*, LONG*) { return E_NOTIMPL; }

HRESULT TCompositionGroupImpl::get_Tag(VARIANT* pVal) {
  return guardedGroup([&] { return spectrel::getTag(pVal, m_Tag); });
}

HRESULT TCompositionGroupImpl::put_Tag(VARIANT newVal) {
  return guardedGroup([&] { return spectrel::putTag(m_Tag, newVal); });
}

HRESULT TCompositionGroupImpl::get_WasFitted(VARIANT_BOOL* pVal) {
  return spectrel::getFlag(pVal, m_WasFitted, E_POINTER);
}
// Switches which results are available: true opens the chi-square, iteration count and composite
// and closes get_Be and get_Fwhm, false does the reverse. The stored numbers themselves are kept
// either way.
HRESULT TCompositionGroupImpl::put_WasFitted(VARIANT_BOOL newVal) { return putField(m_WasFitted, newVal != 0); }
HRESULT TCompositionGroupImpl::get_Npts(LONG* pVal) { return spectrel::getValue(pVal, m_npts, E_POINTER); }
HRESULT TCompositionGroupImpl::get_Visible(VARIANT_BOOL* pVal) {
  return spectrel::getValue(pVal, m_Visible, E_POINTER);
}
HRESULT TCompositionGroupImpl::put_Visible(VARIANT_BOOL newVal) { return putField(m_Visible, newVal); }

HRESULT TCompositionGroupImpl::get_ObjectRef(IDispatch** pVal) {
  return guardedGroup([&] { return spectrel::handOutChild(pVal, m_ObjectRef, E_POINTER); });
}

HRESULT TCompositionGroupImpl::put_ObjectRef(IDispatch* newVal) {
  // The old reference is released only when previous goes out of scope. By then the member already
  // holds the new object, so code run by that release sees a consistent group.
  com::ComPtr<IDispatch> previous = std::exchange(m_ObjectRef, com::ComPtr<IDispatch>(newVal));
  return S_OK;
}

HRESULT TCompositionGroupImpl::get_Maximum(LONG* pVal) { return spectrel::getValue(pVal, m_Maximum, E_POINTER); }
HRESULT TCompositionGroupImpl::put_Maximum(LONG newVal) { return putField(m_Maximum, newVal); }
HRESULT TCompositionGroupImpl::get_MaxOffset(LONG* pVal) { return spectrel::getValue(pVal, m_MaxOffset, E_POINTER); }
HRESULT TCompositionGroupImpl::put_MaxOffset(LONG newVal) { return putField(m_MaxOffset, newVal); }
HRESULT TCompositionGroupImpl::get_NumEndPtsAveraged(LONG* pVal) {
  return spectrel::getValue(pVal, m_NumEndPtsAveraged, E_POINTER);
}
HRESULT TCompositionGroupImpl::put_NumEndPtsAveraged(LONG newVal) { return putField(m_NumEndPtsAveraged, newVal); }

HRESULT TCompositionGroupImpl::get_Be(double* pVal) {
  return guardedGroup([&]() -> HRESULT {
    if (!pVal) return E_POINTER;
    // A fitted region can hold several overlapping peaks, so one position for the whole group
    // would mislead. Before a fit, the value is the one from Initialize or from the last accepted
    // peak.
    if (m_WasFitted) throw SpectrelError("TCompositionGroupImpl: use individual peaks for fitted region");
    *pVal = m_Be;
    return S_OK;
  });
}

HRESULT TCompositionGroupImpl::get_Fwhm(double* pVal) {
  return guardedGroup([&]() -> HRESULT {
    if (!pVal) return E_POINTER;
    if (m_WasFitted) throw SpectrelError("TCompositionGroupImpl: use individual peaks for fitted region");
    *pVal = m_Fwhm;
    return S_OK;
  });
}

HRESULT TCompositionGroupImpl::Initialize(const spectrel::SpectrumData& spectrum, LONG resolution, LONG LowBEIndex,
                                          LONG MidBEIndex, LONG HighBEIndex, LONG NumEndPtsAveraged,
                                          LONG BackgroundType, bool MultFlag) {
  return guardedGroup([&]() -> HRESULT {
    // Everything is measured before the first member is assigned, so a rejected interval leaves
    // the group as it was.
    const spectrel::AreaMeasurement measured = spectrel::MeasureArea(
        spectrum, resolution, {LowBEIndex, MidBEIndex, HighBEIndex, NumEndPtsAveraged, BackgroundType});
    m_NumEndPtsAveraged = NumEndPtsAveraged;
    m_MultFlag = MultFlag;
    m_LowBEIndex = LowBEIndex;
    m_MidBEIndex = MidBEIndex;
    m_HighBEIndex = HighBEIndex;
    m_BackgroundType = static_cast<EnumBackgroundType>(BackgroundType);
    // Indices run from high to low energy, so HighBEIndex is the smaller one and both ends are
    // included: 40 to 120 gives 81 points.
    m_npts = LowBEIndex - HighBEIndex + 1;
    m_StartBe = spectrum.BeOfIndex(HighBEIndex);
    m_StepSize = spectrum.DBe;
    m_Area = measured.area;
    // Replaces any earlier background; a composite and the fitted flag are left alone, which suits
    // a group being set up for the first time.
    m_background_array.emplace(measured.background.begin(), measured.background.end());
    m_Be = measured.be;
    m_Fwhm = measured.fwhm;
    m_Maximum = measured.maximum;
    m_MaxOffset = measured.maxOffset;
    return S_OK;
  });
}

// Brings the point count, energy axis and maximum in line with the dataset the group joins. Area,
// background and peak values stay as they are.
void TCompositionGroupImpl::SetInterval(const TSpectrumDatasetImpl& dataset) {
  const spectrel::SpectrumData& spectrum = dataset.spectrum();
  // Checked before any assignment, so the exception leaves the group unchanged, and the interval
  // read below has at least one point. With 100 points, 40 to 99 passes and 40 to 100 does not.
  if (!(0 <= m_HighBEIndex && m_HighBEIndex <= m_LowBEIndex && m_LowBEIndex < spectrum.Npts()))
    throw SpectrelArgumentError("Composition group interval lies outside the spectrum");
  m_npts = m_LowBEIndex - m_HighBEIndex + 1;
  m_StartBe = spectrum.BeOfIndex(m_HighBEIndex);
  m_StepSize = spectrum.DBe;
  const auto interval =
      std::span<const std::int32_t>(spectrum.Counts).subspan(static_cast<std::size_t>(m_HighBEIndex),
                                                              static_cast<std::size_t>(m_npts));
  // Relative to the interval, not the spectrum: with HighBEIndex 40, an offset of 12 means
  // spectrum index 52.
  m_MaxOffset = firstMaximumOffset(interval);
  m_Maximum = interval[static_cast<std::size_t>(m_MaxOffset)];
}

// Both values are read into locals first, so they replace the group's own together. The group thus
// shows the position and width of the peak accepted last, and only then takes over ownership.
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
  // One of the peak's references belongs to the list and the rest are mirrored on the group. With
  // 3 references the group gives up 2, so it needs at least 4 to keep 2 and survive the loop.
  SPECTREL_CHECK(refCount() >= references + 1);
  for (ULONG i = 1; i < references; ++i) Release();
  // The owner link is cleared before the list drops its entry, since that may be the peak's last
  // reference.
  peak->setOwner(nullptr);
  m_PeakList->RemovePeakEntry(Value);
  return S_OK;
}

void TCompositionGroupImpl::SetFitArrays(std::span<const std::int32_t> background,
                                         std::span<const std::int32_t> composite) {
  // Both curves share m_npts, so they must have equal lengths. The fitted flag is not set here;
  // the composite stays unreadable until put_WasFitted sets it.
  SPECTREL_CHECK(background.size() == composite.size());
  m_background_array.emplace(background.begin(), background.end());
  m_composite_array.emplace(composite.begin(), composite.end());
  m_npts = static_cast<LONG>(background.size());
}

// startBe is the energy of the first point and stepSize is subtracted for each further one, so a
// positive step gives a falling axis.
void TCompositionGroupImpl::SetEnergyAxis(double startBe, double stepSize) {
  m_StartBe = startBe;
  m_StepSize = stepSize;
}

// The count is tested too, because storing an empty background leaves an array that has no points.
bool TCompositionGroupImpl::HasBackgroundArrays() const { return m_background_array.has_value() && m_npts >= 1; }
