#include "PeakDescriptorImpl.h"

#include "CountConversion.h"
#include "SpectrelModule.h"

namespace {

spectrel::ClassRegistration<TPeakDescriptorImpl> registration(CLSID_PeakDescriptor, spectrel::ClassKind::Plain);

template <class T>
HRESULT getField(T* pVal, const T& value) {
  if (!pVal) return E_POINTER;
  *pVal = value;
  return S_OK;
}

HRESULT putIndex(std::int32_t& field, double value) {
  field = spectrel::TruncateToCount(value);
  return S_OK;
}

}  // namespace

HRESULT TPeakDescriptorImpl::get_Mean(double* pVal) { return getField(pVal, m_Record.Mean); }

HRESULT TPeakDescriptorImpl::put_Mean(double newVal) {
  m_Record.Mean = newVal;
  return S_OK;
}

HRESULT TPeakDescriptorImpl::get_Fwhm(double* pVal) { return getField(pVal, m_Record.Fwhm); }

HRESULT TPeakDescriptorImpl::put_Fwhm(double newVal) {
  m_Record.Fwhm = newVal;
  return S_OK;
}

HRESULT TPeakDescriptorImpl::get_Height(LONG* pVal) { return getField(pVal, spectrel::TruncateToCount(m_Record.Height)); }

HRESULT TPeakDescriptorImpl::put_Height(double newVal) {
  m_Record.Height = newVal;
  return S_OK;
}

HRESULT TPeakDescriptorImpl::get_Background(double* pVal) { return getField(pVal, m_Record.Background); }

HRESULT TPeakDescriptorImpl::put_Background(double newVal) {
  m_Record.Background = newVal;
  return S_OK;
}

HRESULT TPeakDescriptorImpl::get_Area(double* pVal) { return getField(pVal, m_Record.Area); }

HRESULT TPeakDescriptorImpl::put_Area(double newVal) {
  m_Record.Area = newVal;
  return S_OK;
}

HRESULT TPeakDescriptorImpl::get_LowIndex(LONG* pVal) { return getField(pVal, m_Record.LowIndex); }

HRESULT TPeakDescriptorImpl::put_LowIndex(double newVal) { return putIndex(m_Record.LowIndex, newVal); }

HRESULT TPeakDescriptorImpl::get_MidIndex(LONG* pVal) { return getField(pVal, m_Record.MidIndex); }

HRESULT TPeakDescriptorImpl::put_MidIndex(double newVal) { return putIndex(m_Record.MidIndex, newVal); }

HRESULT TPeakDescriptorImpl::get_HighIndex(LONG* pVal) { return getField(pVal, m_Record.HighIndex); }

HRESULT TPeakDescriptorImpl::put_HighIndex(double newVal) { return putIndex(m_Record.HighIndex, newVal); }

HRESULT TPeakDescriptorImpl::get_IndexofMaximum(LONG* pVal) { return getField(pVal, m_Record.IndexofMaximum); }

HRESULT TPeakDescriptorImpl::put_IndexofMaximum(double newVal) { return putIndex(m_Record.IndexofMaximum, newVal); }

HRESULT TPeakDescriptorImpl::get_BackgroundType(LONG* pVal) { return getField(pVal, m_Record.BackgroundType); }

HRESULT TPeakDescriptorImpl::put_BackgroundType(double newVal) { return putIndex(m_Record.BackgroundType, newVal); }

HRESULT TPeakDescriptorImpl::get_IsMultiplet(VARIANT_BOOL* pVal) {
  return getField(pVal, m_Record.IsMultiplet ? VARIANT_TRUE : VARIANT_FALSE);
}

HRESULT TPeakDescriptorImpl::put_IsMultiplet(double newVal) {
  m_Record.IsMultiplet = newVal != 0.0;
  return S_OK;
}

HRESULT TPeakDescriptorImpl::Assign(IPeakDescriptor* Value) {
  if (!Value) return S_OK;
  TPeakDescriptorImpl* source = com::implementationOf<TPeakDescriptorImpl>(Value);
  if (!source) return E_INVALIDARG;
  m_Record = source->m_Record;
  return S_OK;
}
