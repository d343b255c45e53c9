/*
 * Implements a peak as a set of stored values plus three child objects for properties, annotations
 * and constraints. The children are created in FinalConstruct and given up in FinalRelease, while
 * InitPeak fills in the measured values later and may be called again. Most accessors read or
 * write one field without checking it. The envelope is the exception: reading it depends on the
 * fitted flag, on the owner and on an earlier setEnvelopeArray. The owner is asked for its
 * composition group interface at each use, not cached.
 */
#include "PeakImpl.h"

#include <algorithm>
#include <span>

#include "Accessors.h"
#include "DataReductionEngineImpl.h"
#include "SerialNumbers.h"

namespace {

spectrel::ClassRegistration<TPeakImpl> registration(CLSID_Peak, spectrel::ClassKind::Owned);

}  // namespace

// The shared pointer owns a small cell holding this address, not the peak itself, so weak
// references to it expire once FinalRelease resets it. Taking a serial here gives an ID even to a
// peak that never goes through InitPeak.
TPeakImpl::TPeakImpl()
    : m_Self(std::make_shared<IPeak* const>(this)), m_ID(spectrel::nextSerial(spectrel::SerialKind::Peak)) {}

HRESULT TPeakImpl::FinalConstruct() {
  auto makeChildren = [&] {
    m_PropList = spectrel::createOwnedChild<TPropertyListImpl>(identity(), refCount());
    m_Annotations = spectrel::createOwnedChild<TAnnotationCollectionImpl>(identity(), refCount());
    m_Constraints = spectrel::createOwnedChild<TPeakFitConstraintCollectionImpl>(identity(), refCount());
  };
  // FinalRelease is handed over as the cleanup step, so it has to cope with a peak that has just
  // some of its children.
  return spectrel::constructChildren(makeChildren, [&] { FinalRelease(); });
}

void TPeakImpl::FinalRelease() {
  // Goes first, so that weak references already read as empty while the children and the envelope
  // are being torn down.
  m_Self.reset();
  m_EnvelopeArray.clear();
  m_HasEnvelope = false;
  spectrel::releaseOwnedChild(m_PropList);
  spectrel::releaseOwnedChild(m_Annotations);
  spectrel::releaseOwnedChild(m_Constraints);
  m_Tag.clear();
  m_ObjectRef.reset();
}

HRESULT TPeakImpl::InitPeak(double be, double fwhm, double height, double gaussPct, double asymmPct, bool isFitted,
                            double sensFactorExp, ICompositionGroup* group) {
  // The area is fetched before any field is written, so a null group or a failed get_Area leaves
  // the peak as it was. A fitted peak never touches the group, which may then be null.
  double area = m_Area;
  if (!isFitted) {
    if (!group) return E_INVALIDARG;
    if (HRESULT hr = group->get_Area(&area); FAILED(hr)) return hr;
  }
  // Each successful call takes a new serial, so an ID read before it no longer belongs to this
  // peak.
  m_ID = spectrel::nextSerial(spectrel::SerialKind::Peak);
  m_Be = be;
  m_Fwhm = fwhm;
  m_Height = height;
  m_GaussPct = gaussPct;
  m_AsymmPct = asymmPct;
  m_IsFitted = isFitted;
  m_SensFactorExp = sensFactorExp;
  // The source energy is not a parameter: it is the reference energy at the time of the call, and
  // setSrcEnergy can replace it later.
  m_SrcEnergy = spectrel::GetReferenceEnergy();
  m_SpreadsheetRow = 0;
  m_SpreadsheetID = 0;
  // A fitted peak keeps its present area and whatever envelope was stored.
  if (!isFitted) {
    m_Area = area;
    m_EnvelopeArray.clear();
    m_HasEnvelope = false;
  }
  return S_OK;
}

com::ComPtr<IPeakFitConstraint> TPeakImpl::addConstraint(EnumPkConstraintTypes, EnumPkParamTypes, IPeak*,
                                                         EnumPkParamTypes, double) {
  com::fail(E_NOTIMPL);
}

com::ComPtr<IAnnotationCollection> TPeakImpl::annotations() { return m_Annotations; }
double TPeakImpl::area() { return m_Area; }
void TPeakImpl::setArea(double newVal) { m_Area = newVal; }
double TPeakImpl::asymmPct() { return m_AsymmPct; }
void TPeakImpl::setAsymmPct(double newVal) { m_AsymmPct = newVal; }
double TPeakImpl::be() { return m_Be; }
void TPeakImpl::setBe(double newVal) { m_Be = newVal; }
com::Bstr TPeakImpl::chemicalID() { return m_ChemicalID; }
void TPeakImpl::setChemicalID(std::string_view newVal) { m_ChemicalID = newVal; }
com::ComPtr<IPeakFitConstraintCollection> TPeakImpl::constraints() { return m_Constraints; }
com::Bstr TPeakImpl::displayName() { return m_DisplayName; }
void TPeakImpl::setDisplayName(std::string_view newVal) { m_DisplayName = newVal; }
EnumDataTypes TPeakImpl::envDataType() { return dtLong; }

void TPeakImpl::setEnvDataType(EnumDataTypes newVal) {
  // Nothing is stored, since envDataType answers dtLong in any case; the setter just refuses other
  // types.
  if (newVal != dtLong) throw SpectrelError("Long is only data type supported at present");
}

com::Variant TPeakImpl::envelopeArray() {
  // A peak must be fitted and have an owner before the stored envelope is even looked at.
  if (!m_IsFitted || !owner()) throw SpectrelError("There is no envelope for a non-fitted peak");
  if (!m_HasEnvelope) throw SpectrelError("Peak not connected to parent doesn't have valid envelope");
  com::ComPtr<ICompositionGroup> group;
  SPECTREL_CHECK_HR(owner()->QueryInterface(IID_ICompositionGroup, group.outVoid()));
  // Stays 0 when there is no group, which gives an empty envelope. With 100 values stored, a group
  // of 80 points gets the first 80 and a group of 120 gets all 100. A negative count is raised to
  // 0 before the cast, which would otherwise make it a huge unsigned size.
  LONG npts = 0;
  if (group) SPECTREL_CHECK_HR(group->get_Npts(&npts));
  // Never more than was stored, whatever the group's size.
  const std::size_t n = std::min(static_cast<std::size_t>(std::max<LONG>(npts, 0)), m_EnvelopeArray.size());
  com::Variant envelope;
  spectrel::StoreLongsInVariant(std::span(m_EnvelopeArray).first(n), &envelope);
  return envelope;
}

void TPeakImpl::setEnvelopeArray(const VARIANT& newVal) {
  // If the conversion throws, the old envelope and its flag both stay. The length is not compared
  // with the group here, because envelopeArray trims on reading.
  m_EnvelopeArray = spectrel::UnloadSafeArrayLongsInVariant(newVal);
  m_HasEnvelope = true;
}

double TPeakImpl::fwhm() { return m_Fwhm; }
void TPeakImpl::setFwhm(double newVal) { m_Fwhm = newVal; }
double TPeakImpl::gaussPct() { return m_GaussPct; }
void TPeakImpl::setGaussPct(double newVal) { m_GaussPct = newVal; }
double TPeakImpl::height() { return m_Height; }
void TPeakImpl::setHeight(double newVal) { m_Height = newVal; }
LONG TPeakImpl::id() { return m_ID; }
void TPeakImpl::setID(LONG newVal) { m_ID = newVal; }
bool TPeakImpl::isFitted() { return m_IsFitted; }
// Changes the flag alone: clearing it hides the envelope without dropping it, so setting it again
// brings the stored one back.
void TPeakImpl::setIsFitted(bool newVal) { m_IsFitted = newVal; }

com::ComPtr<ICompositionGroup> TPeakImpl::parent() {
  com::ComPtr<ICompositionGroup> group;
  // Having no owner is a normal state and gives an empty pointer; an owner without the group
  // interface raises the query's error.
  if (!owner()) return group;
  if (HRESULT hr = owner()->QueryInterface(IID_ICompositionGroup, group.outVoid()); FAILED(hr)) com::fail(hr);
  return group;
}

LONG TPeakImpl::peakGroupID() { return m_PeakGroupID; }
void TPeakImpl::setPeakGroupID(LONG newVal) { m_PeakGroupID = newVal; }
com::ComPtr<IPropertyList> TPeakImpl::properties() { return m_PropList; }
LONG TPeakImpl::readRS(IUnknown*) { com::fail(E_NOTIMPL); }
double TPeakImpl::sensitivityFactor() { return m_SensitivityFactor; }
void TPeakImpl::setSensitivityFactor(double newVal) { m_SensitivityFactor = newVal; }
LONG TPeakImpl::spreadsheetID() { return m_SpreadsheetID; }
void TPeakImpl::setSpreadsheetID(LONG newVal) { m_SpreadsheetID = newVal; }
LONG TPeakImpl::spreadsheetRow() { return m_SpreadsheetRow; }
void TPeakImpl::setSpreadsheetRow(LONG newVal) { m_SpreadsheetRow = newVal; }
double TPeakImpl::srcEnergy() { return m_SrcEnergy; }
void TPeakImpl::setSrcEnergy(double newVal) { m_SrcEnergy = newVal; }
LONG TPeakImpl::writeRS(IUnknown*) { com::fail(E_NOTIMPL); }
double TPeakImpl::sensFactorExp() { return m_SensFactorExp; }
void TPeakImpl::setSensFactorExp(double newVal) { m_SensFactorExp = newVal; }
com::Variant TPeakImpl::tag() { return m_Tag; }
void TPeakImpl::setTag(const VARIANT& newVal) { spectrel::putTag(m_Tag, newVal); }
VARIANT_BOOL TPeakImpl::visible() { return m_Visible; }
void TPeakImpl::setVisible(VARIANT_BOOL newVal) { m_Visible = newVal; }
com::ComPtr<IDispatch> TPeakImpl::objectRef() { return m_ObjectRef; }
void TPeakImpl::setObjectRef(IDispatch* newVal) { m_ObjectRef = newVal; }
VARIANT_BOOL TPeakImpl::isIncluded() { return m_IsIncluded; }
void TPeakImpl::setIsIncluded(VARIANT_BOOL newVal) { m_IsIncluded = newVal; }
