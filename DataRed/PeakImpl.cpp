/*
 * Implements the peak as a COM object: scalar properties kept as given, three child objects made
 * in FinalConstruct, and an envelope of longs supplied from outside. InitPeak sets the measured
 * values in one go, while each setter changes its own field and recalculates nothing, so height,
 * width and area agree only if the caller keeps them so. The composition group is reached by
 * asking owner() for ICompositionGroup. FinalRelease drops the children and the envelope and also
 * ends the weak references that constraints hold to this peak.
 */
#include "PeakImpl.h"

#include <algorithm>
#include <span>

#include "Accessors.h"
#include "DataReductionEngineImpl.h"
#include "SerialNumbers.h"
#include "SpectrelModule.h"

namespace {

spectrel::ClassRegistration<TPeakImpl> registration(CLSID_Peak, spectrel::ClassKind::Owned);

template <class Body>
HRESULT guardedPeak(Body&& body) {
  return spectrel::guarded(IID_IPeak, CLSID_Peak, std::forward<Body>(body));
}

}  // namespace

// m_Self owns a small cell with this peak's address, not the peak itself, so it adds nothing to
// the COM count. Constraints watch the cell weakly, and its destruction is what tells them the
// peak is gone.
TPeakImpl::TPeakImpl()
    : m_Self(std::make_shared<IPeak* const>(this)), m_ID(spectrel::nextSerial(spectrel::SerialKind::Peak)) {}

HRESULT TPeakImpl::FinalConstruct() {
  // Each child receives the peak's identity and reference count, which make the peak its owner.
  // The constraint collection relies on this when it passes owner() on to its members.
  auto makeChildren = [&] {
    m_PropList = spectrel::createOwnedChild<TPropertyListImpl>(identity(), refCount());
    m_Annotations = spectrel::createOwnedChild<TAnnotationCollectionImpl>(identity(), refCount());
    m_Constraints = spectrel::createOwnedChild<TPeakFitConstraintCollectionImpl>(identity(), refCount());
  };
  // FinalRelease is handed over as the clean-up step, so it has to cope with children that were
  // never created.
  return spectrel::constructChildren(makeChildren, [&] { FinalRelease(); });
}

void TPeakImpl::FinalRelease() {
  // Goes first, so that a constraint asking for its master while the rest is torn down gets none
  // instead of a half-released peak.
  m_Self.reset();
  m_EnvelopeArray.clear();
  m_HasEnvelope = false;
  // Counterpart of createOwnedChild; the three children must be let go this way and not by a plain
  // reset like m_ObjectRef, which is no child.
  spectrel::releaseOwnedChild(m_PropList);
  spectrel::releaseOwnedChild(m_Annotations);
  spectrel::releaseOwnedChild(m_Constraints);
  m_Tag.clear();
  m_ObjectRef.reset();
}

HRESULT TPeakImpl::InitPeak(double be, double fwhm, double height, double gaussPct, double asymmPct, bool isFitted,
                            double sensFactorExp, ICompositionGroup* group) {
  // The group's area is read into a local before any field changes, so a missing group or a
  // failing get_Area leaves the peak untouched. A fitted peak needs no group and keeps the area it
  // has.
  double area = m_Area;
  if (!isFitted) {
    if (!group) return E_INVALIDARG;
    if (HRESULT hr = group->get_Area(&area); FAILED(hr)) return hr;
  }
  // Replaces the serial drawn in the constructor, so an ID noted before this call no longer finds
  // the peak.
  m_ID = spectrel::nextSerial(spectrel::SerialKind::Peak);
  m_Be = be;
  m_Fwhm = fwhm;
  m_Height = height;
  m_GaussPct = gaussPct;
  m_AsymmPct = asymmPct;
  m_IsFitted = isFitted;
  m_SensFactorExp = sensFactorExp;
  // Copied at this moment; a later change of the reference energy does not reach peaks already set
  // up.
  m_SrcEnergy = spectrel::GetReferenceEnergy();
  m_SpreadsheetRow = 0;
  m_SpreadsheetID = 0;
  // A fitted peak skips this block, so an envelope stored before InitPeak survives it.
  if (!isFitted) {
    m_Area = area;
    m_EnvelopeArray.clear();
    m_HasEnvelope = false;
  }
  return S_OK;
}

HRESULT TPeakImpl::AddConstraint(EnumPkConstraintTypes, EnumPkParamTypes, IPeak*, EnumPkParamTypes, double,
                                 IPeakFitConstraint**) {
  // Constraints are attached through get_Constraints and the Add method of that collection
  // instead.
  return E_NOTIMPL;
}

HRESULT TPeakImpl::get_Annotations(IAnnotationCollection** pVal) {
  return spectrel::handOutChild(pVal, m_Annotations, E_INVALIDARG);
}

HRESULT TPeakImpl::get_Area(double* pVal) { return spectrel::getValue(pVal, m_Area, E_INVALIDARG); }

HRESULT TPeakImpl::put_Area(double newVal) {
  m_Area = newVal;
  return S_OK;
}

HRESULT TPeakImpl::get_AsymmPct(double* pVal) { return spectrel::getValue(pVal, m_AsymmPct, E_INVALIDARG); }

HRESULT TPeakImpl::put_AsymmPct(double newVal) {
  m_AsymmPct = newVal;
  return S_OK;
}

HRESULT TPeakImpl::get_Be(double* pVal) { return spectrel::getValue(pVal, m_Be, E_INVALIDARG); }

HRESULT TPeakImpl::put_Be(double newVal) {
  m_Be = newVal;
  return S_OK;
}

HRESULT TPeakImpl::get_ChemicalID(BSTR* pVal) { return spectrel::getTextIntoEmpty(pVal, m_ChemicalID, E_INVALIDARG); }

HRESULT TPeakImpl::put_ChemicalID(BSTR newVal) {
  return guardedPeak([&]() -> HRESULT {
    // attach takes over the fresh copy, so the caller's string remains the caller's to free.
    m_ChemicalID = com::Bstr::attach(com::Bstr::copy(newVal));
    return S_OK;
  });
}

HRESULT TPeakImpl::get_Constraints(IPeakFitConstraintCollection** pVal) {
  return spectrel::handOutChild(pVal, m_Constraints, E_POINTER);
}

HRESULT TPeakImpl::get_DisplayName(BSTR* pVal) { return spectrel::getTextIntoEmpty(pVal, m_DisplayName, E_INVALIDARG); }

HRESULT TPeakImpl::put_DisplayName(BSTR newVal) {
  return guardedPeak([&]() -> HRESULT {
    m_DisplayName = com::Bstr::attach(com::Bstr::copy(newVal));
    return S_OK;
  });
}

// No field stands behind this property: envelopes are stored as LONG, so the answer is constant.
HRESULT TPeakImpl::get_EnvDataType(EnumDataTypes* pVal) { return spectrel::getValue(pVal, dtLong, E_INVALIDARG); }

HRESULT TPeakImpl::put_EnvDataType(EnumDataTypes newVal) {
  return guardedPeak([&]() -> HRESULT {
    // Setting dtLong succeeds without changing anything; another type throws.
    if (newVal != dtLong) throw SpectrelError("Long is only data type supported at present");
    return S_OK;
  });
}

HRESULT TPeakImpl::get_EnvelopeArray(VARIANT* pVal) {
  return guardedPeak([&]() -> HRESULT {
    // The state is checked before the out pointer, so a null pVal on a non-fitted peak reports the
    // absent envelope. An owner is required because the length comes from its group.
    if (!m_IsFitted || !owner()) throw SpectrelError("There is no envelope for a non-fitted peak");
    if (!m_HasEnvelope) throw SpectrelError("Peak not connected to parent doesn't have valid envelope");
    if (!pVal) return E_INVALIDARG;
    com::ComPtr<ICompositionGroup> group;
    SPECTREL_CHECK_HR(owner()->QueryInterface(IID_ICompositionGroup, group.outVoid()));
    LONG npts = 0;
    if (group) SPECTREL_CHECK_HR(group->get_Npts(&npts));
    // Never more than was stored, whatever the group's size.
    const std::size_t n = std::min(static_cast<std::size_t>(std::max<LONG>(npts, 0)), m_EnvelopeArray.size());
    // With 100 points in the group and 80 stored, 80 are handed out; with 60 in the group, the
    // first 60 are. A negative point count is treated as 0.
    spectrel::StoreLongsInVariant(std::span(m_EnvelopeArray).first(n), pVal);
    return S_OK;
  });
}

HRESULT TPeakImpl::put_EnvelopeArray(VARIANT newVal) {
  return guardedPeak([&]() -> HRESULT {
    // Unloading comes before the flag, so if it throws, a peak without an envelope is not marked
    // as having one. m_IsFitted is not consulted here, only on reading, so envelope and flag may
    // be set in either order.
    m_EnvelopeArray = spectrel::UnloadSafeArrayLongsInVariant(newVal);
    m_HasEnvelope = true;
    return S_OK;
  });
}

HRESULT TPeakImpl::get_Fwhm(double* pVal) { return spectrel::getValue(pVal, m_Fwhm, E_INVALIDARG); }

HRESULT TPeakImpl::put_Fwhm(double newVal) {
  m_Fwhm = newVal;
  return S_OK;
}

HRESULT TPeakImpl::get_GaussPct(double* pVal) { return spectrel::getValue(pVal, m_GaussPct, E_INVALIDARG); }

HRESULT TPeakImpl::put_GaussPct(double newVal) {
  m_GaussPct = newVal;
  return S_OK;
}

HRESULT TPeakImpl::get_Height(double* pVal) { return spectrel::getValue(pVal, m_Height, E_INVALIDARG); }

HRESULT TPeakImpl::put_Height(double newVal) {
  m_Height = newVal;
  return S_OK;
}

HRESULT TPeakImpl::get_ID(LONG* pVal) { return spectrel::getValue(pVal, m_ID, E_INVALIDARG); }

HRESULT TPeakImpl::put_ID(LONG newVal) {
  // Not checked against other peaks, although peak lists search by this value.
  m_ID = newVal;
  return S_OK;
}

HRESULT TPeakImpl::get_IsFitted(VARIANT_BOOL* pVal) { return spectrel::getFlag(pVal, m_IsFitted, E_INVALIDARG); }

HRESULT TPeakImpl::put_IsFitted(VARIANT_BOOL newVal) {
  // Clearing the flag hides a stored envelope from get_EnvelopeArray without erasing it; setting
  // it again makes the envelope readable once more.
  m_IsFitted = newVal != 0;
  return S_OK;
}

HRESULT TPeakImpl::get_Parent(ICompositionGroup** pVal) {
  return guardedPeak([&]() -> HRESULT {
    // The slot must be null on entry; a filled one is refused, whereas get_Parent of a constraint
    // releases the old object.
    if (!pVal || *pVal) return E_INVALIDARG;
    // A peak outside any group is no error: the call succeeds and the slot stays null.
    if (!owner()) return S_OK;
    return owner()->QueryInterface(IID_ICompositionGroup, reinterpret_cast<void**>(pVal));
  });
}

HRESULT TPeakImpl::get_PeakGroupID(LONG* pVal) { return spectrel::getValue(pVal, m_PeakGroupID, E_POINTER); }

HRESULT TPeakImpl::put_PeakGroupID(LONG newVal) {
  m_PeakGroupID = newVal;
  return S_OK;
}

HRESULT TPeakImpl::get_Properties(IPropertyList** pVal) {
  return spectrel::handOutChild(pVal, m_PropList, E_INVALIDARG);
}

HRESULT TPeakImpl::ReadRS(IUnknown*, LONG*) { return E_NOTIMPL; }

HRESULT TPeakImpl::get_SensitivityFactor(double* pVal) {
  return spectrel::getValue(pVal, m_SensitivityFactor, E_INVALIDARG);
}

HRESULT TPeakImpl::put_SensitivityFactor(double newVal) {
  m_SensitivityFactor = newVal;
  return S_OK;
}

HRESULT TPeakImpl::get_SpreadsheetID(LONG* pVal) { return spectrel::getValue(pVal, m_SpreadsheetID, E_INVALIDARG); }

HRESULT TPeakImpl::put_SpreadsheetID(LONG newVal) {
  m_SpreadsheetID = newVal;
  return S_OK;
}

HRESULT TPeakImpl::get_SpreadsheetRow(LONG* pVal) { return spectrel::getValue(pVal, m_SpreadsheetRow, E_INVALIDARG); }

HRESULT TPeakImpl::put_SpreadsheetRow(LONG newVal) {
  m_SpreadsheetRow = newVal;
  return S_OK;
}

HRESULT TPeakImpl::get_SrcEnergy(double* pVal) { return spectrel::getValue(pVal, m_SrcEnergy, E_INVALIDARG); }

HRESULT TPeakImpl::put_SrcEnergy(double newVal) {
  m_SrcEnergy = newVal;
  return S_OK;
}

HRESULT TPeakImpl::WriteRS(IUnknown*, LONG*) { return E_NOTIMPL; }

HRESULT TPeakImpl::get_SensFactorExp(double* pVal) { return spectrel::getValue(pVal, m_SensFactorExp, E_POINTER); }

HRESULT TPeakImpl::put_SensFactorExp(double newVal) {
  m_SensFactorExp = newVal;
  return S_OK;
}

HRESULT TPeakImpl::get_Tag(VARIANT* pVal) {
  return guardedPeak([&] { return spectrel::getTag(pVal, m_Tag); });
}

HRESULT TPeakImpl::put_Tag(VARIANT newVal) {
  return guardedPeak([&] { return spectrel::putTag(m_Tag, newVal); });
}

HRESULT TPeakImpl::get_Visible(VARIANT_BOOL* pVal) { return spectrel::getValue(pVal, m_Visible, E_POINTER); }

HRESULT TPeakImpl::put_Visible(VARIANT_BOOL newVal) {
  // Kept exactly as passed, so 1 stays 1; put_IsFitted, by contrast, reduces its argument to a
  // bool.
  m_Visible = newVal;
  return S_OK;
}

HRESULT TPeakImpl::get_ObjectRef(IDispatch** pVal) {
  return guardedPeak([&] { return spectrel::handOutChild(pVal, m_ObjectRef, E_POINTER); });
}

HRESULT TPeakImpl::put_ObjectRef(IDispatch* newVal) {
  m_ObjectRef = newVal;
  return S_OK;
}

HRESULT TPeakImpl::get_IsIncluded(VARIANT_BOOL* pVal) { return spectrel::getValue(pVal, m_IsIncluded, E_POINTER); }

HRESULT TPeakImpl::put_IsIncluded(VARIANT_BOOL newVal) {
  m_IsIncluded = newVal;
  return S_OK;
}
