/*
 * Declares the COM object around one TPeakSearch::PeakDescriptor. Clients use the property pairs,
 * whose setters all take double while the integer getters return LONG. C++ code can instead move
 * the whole record with Record and SetRecord, which convert nothing.
 */
#pragma once
// One peak found by the peak search, as a plain record that clients read and fill.
#include "PeakSearch.h"
#include "com/Com.h"
#include "interfaces/Spectrel.h"

class TPeakDescriptorImpl : public com::Object<com::Dual<IPeakDescriptor>, com::SupportsErrorInfo<IPeakDescriptor>> {
 public:
  HRESULT get_Mean(double* pVal) override;
  HRESULT put_Mean(double newVal) override;
  HRESULT get_Fwhm(double* pVal) override;
  HRESULT put_Fwhm(double newVal) override;
  HRESULT get_Height(LONG* pVal) override;
  HRESULT put_Height(double newVal) override;
  HRESULT get_Background(double* pVal) override;
  HRESULT put_Background(double newVal) override;
  HRESULT get_Area(double* pVal) override;
  HRESULT put_Area(double newVal) override;
  HRESULT get_LowIndex(LONG* pVal) override;
  HRESULT put_LowIndex(double newVal) override;
  HRESULT get_MidIndex(LONG* pVal) override;
  HRESULT put_MidIndex(double newVal) override;
  HRESULT get_HighIndex(LONG* pVal) override;
  HRESULT put_HighIndex(double newVal) override;
  HRESULT get_IndexofMaximum(LONG* pVal) override;
  HRESULT put_IndexofMaximum(double newVal) override;
  HRESULT get_BackgroundType(LONG* pVal) override;
  HRESULT put_BackgroundType(double newVal) override;
  HRESULT get_IsMultiplet(VARIANT_BOOL* pVal) override;
  HRESULT put_IsMultiplet(double newVal) override;
  HRESULT Assign(IPeakDescriptor* Value) override;

  // Refers into this object, so it is valid only while the object lives, and it shows later
  // changes made by the setters.
  const TPeakSearch::PeakDescriptor& Record() const { return m_Record; }
  // Overwrites all fields in one step, including those a client has set.
  void SetRecord(const TPeakSearch::PeakDescriptor& record) { m_Record = record; }

 private:
  TPeakSearch::PeakDescriptor m_Record;
};
