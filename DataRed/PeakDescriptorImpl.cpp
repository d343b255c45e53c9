/*
 * Exposes one peak-search record as COM properties, with each getter and setter working directly
 * on the single m_Record. Setters take a double even where the field is an integer or a flag, so
 * conversion happens on the way in; the height is the exception, stored whole and converted on the
 * way out. Getters go through the shared accessor helpers with E_POINTER as their error code.
 * Assign moves a whole record from one object of this class to another.
 */
#include "PeakDescriptorImpl.h"

#include "Accessors.h"
#include "CountConversion.h"
#include "SpectrelModule.h"

namespace {

spectrel::ClassRegistration<TPeakDescriptorImpl> registration(CLSID_PeakDescriptor, spectrel::ClassKind::Plain);

// Converts at write time, so the record holds the integer and a fraction passed in cannot be read
// back.
HRESULT putIndex(std::int32_t& field, double value) {
  field = spectrel::TruncateToCount(value);
  return S_OK;
}

}  // namespace

HRESULT TPeakDescriptorImpl::get_Mean(double* pVal) { return spectrel::getValue(pVal, m_Record.Mean, E_POINTER); }

HRESULT TPeakDescriptorImpl::put_Mean(double newVal) {
  m_Record.Mean = newVal;
  return S_OK;
}

HRESULT TPeakDescriptorImpl::get_Fwhm(double* pVal) { return spectrel::getValue(pVal, m_Record.Fwhm, E_POINTER); }

HRESULT TPeakDescriptorImpl::put_Fwhm(double newVal) {
  m_Record.Fwhm = newVal;
  return S_OK;
}

HRESULT TPeakDescriptorImpl::get_Height(LONG* pVal) {
  // Only the value handed out is converted; the record keeps the double, so users of Record()
  // still see the fraction.
  return spectrel::getValue(pVal, spectrel::TruncateToCount(m_Record.Height), E_POINTER);
}

HRESULT TPeakDescriptorImpl::put_Height(double newVal) {
  m_Record.Height = newVal;
  return S_OK;
}

HRESULT TPeakDescriptorImpl::get_Background(double* pVal) {
  return spectrel::getValue(pVal, m_Record.Background, E_POINTER);
}

HRESULT TPeakDescriptorImpl::put_Background(double newVal) {
  m_Record.Background = newVal;
  return S_OK;
}

HRESULT TPeakDescriptorImpl::get_Area(double* pVal) { return spectrel::getValue(pVal, m_Record.Area, E_POINTER); }

HRESULT TPeakDescriptorImpl::put_Area(double newVal) {
  m_Record.Area = newVal;
  return S_OK;
}

HRESULT TPeakDescriptorImpl::get_LowIndex(LONG* pVal) { return spectrel::getValue(pVal, m_Record.LowIndex, E_POINTER); }

HRESULT TPeakDescriptorImpl::put_LowIndex(double newVal) { return putIndex(m_Record.LowIndex, newVal); }

HRESULT TPeakDescriptorImpl::get_MidIndex(LONG* pVal) { return spectrel::getValue(pVal, m_Record.MidIndex, E_POINTER); }

HRESULT TPeakDescriptorImpl::put_MidIndex(double newVal) { return putIndex(m_Record.MidIndex, newVal); }

HRESULT TPeakDescriptorImpl::get_HighIndex(LONG* pVal) {
  return spectrel::getValue(pVal, m_Record.HighIndex, E_POINTER);
}

HRESULT TPeakDescriptorImpl::put_HighIndex(double newVal) { return putIndex(m_Record.HighIndex, newVal); }

HRESULT TPeakDescriptorImpl::get_IndexofMaximum(LONG* pVal) {
  return spectrel::getValue(pVal, m_Record.IndexofMaximum, E_POINTER);
}

HRESULT TPeakDescriptorImpl::put_IndexofMaximum(double newVal) { return putIndex(m_Record.IndexofMaximum, newVal); }

HRESULT TPeakDescriptorImpl::get_BackgroundType(LONG* pVal) {
  return spectrel::getValue(pVal, m_Record.BackgroundType, E_POINTER);
}

HRESULT TPeakDescriptorImpl::put_BackgroundType(double newVal) { return putIndex(m_Record.BackgroundType, newVal); }

HRESULT TPeakDescriptorImpl::get_IsMultiplet(VARIANT_BOOL* pVal) {
  return spectrel::getFlag(pVal, m_Record.IsMultiplet, E_POINTER);
}

HRESULT TPeakDescriptorImpl::put_IsMultiplet(double newVal) {
  // Any non-zero number sets the flag: 0.5 and -1 both give true, and only zero gives false.
  m_Record.IsMultiplet = newVal != 0.0;
  return S_OK;
}

HRESULT TPeakDescriptorImpl::Assign(IPeakDescriptor* Value) {
  // A null source counts as success and leaves the current record as it was.
  if (!Value) return S_OK;
  // The record is not reachable through the interface, so the pointer must resolve to this very
  // class; otherwise nothing is copied.
  TPeakDescriptorImpl* source = com::implementationOf<TPeakDescriptorImpl>(Value);
  if (!source) return E_INVALIDARG;
  // Copying the struct keeps the height's fraction, which a get_Height and put_Height round trip
  // would lose.
  m_Record = source->m_Record;
  return S_OK;
}
